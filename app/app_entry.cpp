#include "app/app_entry.h"

#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "ks_core/base/method_channel.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace app {

QUrl mainWindowUrl() { return QUrl(QStringLiteral("qrc:/Kestrand/ui/Main.qml")); }

void startUi(const HostEmbedding& host) {
    if (!host.engine || !host.view || !host.view->window())
        throw ks::Error(QStringLiteral("The main window could not be created."));
    QQmlComponent component(host.engine, mainWindowUrl());
    auto* content = qobject_cast<QQuickItem*>(component.beginCreate(host.engine->rootContext()));
    if (!content) {
        ks::debugLog(QStringLiteral("main window: ") + component.errorString().trimmed());
        throw ks::Error(QStringLiteral("The main window could not be created."));
    }
    content->setParent(host.view);
    content->setParentItem(host.view);
    component.completeCreate();

    QQuickWindow* window = host.view->window();
    QObject::connect(window, &QQuickWindow::frameSwapped, window,
                     [] { ks::debugLog(QStringLiteral("window: first frame drawn")); }, Qt::SingleShotConnection);
    // The host keeps the window hidden until the app shows it. Until the window state takes this
    // over, the window shows at once and the host's fallback is stopped.
    window->show();
    ks::MethodChannel(host.messenger, QStringLiteral("kestrand/links"), ks::ChannelMessenger::End::app)
        .invokeMethod(QStringLiteral("keepHidden"));
}

} // namespace app
