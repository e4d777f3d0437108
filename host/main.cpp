#include "app/start/app_entry.h"
#include "host/host_entry.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(KestrandPlugin)

int main(int argc, char* argv[]) {
    return host::runHost(argc, argv, [](QQmlEngine& engine, QQuickItem& view, const QStringList& arguments,
                                        ks::ChannelMessenger& messenger, ks::TextureRegistry& textures) {
        app::startUi(app::HostEmbedding{&engine, &view, arguments, &messenger, &textures});
    });
}
