#include "app/start/app_entry.h"
#include "app/start/app_info.h"
#include "host/host_entry.h"

#include <QtQml/qqmlextensionplugin.h>

#include <openssl/crypto.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

Q_IMPORT_QML_PLUGIN(KestrandPlugin)

int main(int argc, char* argv[]) {
#ifdef __GLIBC__
    // glibc gives each thread that allocates an arena of its own, up to eight a core, and keeps
    // in each what the thread freed. The decoders and workers that come and go with every track
    // would each leave megabytes resident there for good: two arenas serve every thread.
    mallopt(M_ARENA_MAX, 2);
    // Blocks of 128 KB and more come from the system and go back to it when freed. Left to itself,
    // glibc raises that bound up to 32 MB each time such a block is freed, after which the
    // decoders' buffers of every track land inside the arenas, which never shrink past the
    // newest block still held: a shuffle of short tracks kept tens of megabytes resident.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    // Qt's network threads may still be talking TLS as the program quits; OpenSSL keeps its state
    // to the end instead of freeing it from an exit handler under them.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    return host::runHost(argc, argv, [](QQmlEngine& engine, QQuickItem& view, const QStringList& arguments,
                                        ks::ChannelMessenger& messenger, ks::TextureRegistry& textures) {
        app::startUi(app::HostEmbedding{&engine, &view, arguments, &messenger, &textures});
    }, app::AppInfo::versionOf(app::AppInfo::ofThisBuild()));
}
