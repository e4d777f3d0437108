/*
 * Prepares what an opener needs to show the people panel: its title, its texts, the QML page to
 * load and the properties to give it.
 */
#include "app/ui/settings/ks/ks_screens.h"

#include "app/backends/ksserver/ks_server_backend.h"

#include <QUrl>

namespace app {

QString KsScreens::peopleTitle(QObject* server) const {
    // The cast gives null for a null pointer as well as for another type, so both lead to an empty
    // title.
    auto* backend = qobject_cast<KsServerBackend*>(server);
    return backend ? QStringLiteral("People on ") + backend->displayName() : QString();
}

QVariantMap KsScreens::peopleSubpage(QObject* server) const {
    // The server travels as a QObject pointer in the nested properties map, under the name
    // "server".
    return {
        {QStringLiteral("title"), peopleTitle(server)},
        {QStringLiteral("back"), QStringLiteral("Sources")},
        {QStringLiteral("desc"), QStringLiteral("Everyone with an account, and the codes you made for people to join.")},
        {QStringLiteral("source"), QUrl(QStringLiteral("qrc:/Kestrand/ui/settings/ks/KsServerPeople.qml"))},
        {QStringLiteral("properties"), QVariantMap{{QStringLiteral("server"), QVariant::fromValue(server)}}},
    };
}

} // namespace app
