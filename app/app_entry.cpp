#include "app/app_entry.h"

#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>

namespace app {

QUrl mainWindowUrl() { return QUrl(QStringLiteral("qrc:/Kestrand/ui/Main.qml")); }

void startUi(QQmlApplicationEngine& engine) {
    engine.load(mainWindowUrl());
    const auto roots = engine.rootObjects();
    auto* window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
    if (!window) throw ks::Error(QStringLiteral("The main window could not be created."));
    auto* firstFrame = new QMetaObject::Connection;
    *firstFrame = QObject::connect(window, &QQuickWindow::frameSwapped, window, [firstFrame] {
        QObject::disconnect(*firstFrame);
        delete firstFrame;
        ks::debugLog(QStringLiteral("window: first frame drawn"));
    });
}

} // namespace app
