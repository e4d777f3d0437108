#include "app/app_entry.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "platform/termination_requests.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(KestrandPlugin)

int main(int argc, char* argv[]) {
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Kestrand"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Kestrand"));

    QObject::connect(platform::TerminationRequests::install(), &platform::TerminationRequests::requested,
                     &application, &QGuiApplication::quit);

    QQmlApplicationEngine engine;
    try {
        app::startUi(engine);
    } catch (const std::exception& failure) {
        ks::debugLog(QStringLiteral("start failed: ") + ks::messageOf(failure));
        return 1;
    }
    return application.exec();
}
