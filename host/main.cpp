#include "app/start/app_entry.h"
#include "app/start/app_info.h"
#include "host/host_entry.h"

#include <QtQml/qqmlextensionplugin.h>

#include <openssl/crypto.h>

Q_IMPORT_QML_PLUGIN(KestrandPlugin)

int main(int argc, char* argv[]) {
    // Qt's network threads may still be talking TLS as the program quits; OpenSSL keeps its state
    // to the end instead of freeing it from an exit handler under them.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    return host::runHost(argc, argv, [](QQmlEngine& engine, QQuickItem& view, const QStringList& arguments,
                                        ks::ChannelMessenger& messenger, ks::TextureRegistry& textures) {
        app::startUi(app::HostEmbedding{&engine, &view, arguments, &messenger, &textures});
    }, app::AppInfo::versionOf(app::AppInfo::ofThisBuild()));
}
