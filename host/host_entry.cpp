#include "host/host_entry.h"

#include "host/hand_over.h"
#include "host/launch_arguments.h"
#include "platform/termination_requests.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

namespace host {
namespace {

// Hands the launch to a running instance; whether one took it.
bool handOver(const QStringList& arguments) {
    const QStringList audio = filterAudioArguments(arguments, QDir::currentPath());
    if (!audio.isEmpty()) {
        // Files go alone: a link beside them is not sent, whether the batch was taken or not.
        const auto instance = findRunningInstance(false);
        return instance && forwardFileBatch(audio, *instance);
    }
    const auto link = linkFromArguments(arguments);
    const auto instance = findRunningInstance(!link.has_value());
    return instance && forwardLink(link ? link->toUtf8() : openRequest, *instance);
}

} // namespace

int runHost(int argc, char** argv, const AppStarter& startApp) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrand"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kestrand"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/host/icons/kestrand.svg")));
    // The window's end ends the program, not the last window closed: the app may hide its window
    // in the tray or keep second windows.
    QApplication::setQuitOnLastWindowClosed(false);

    const QStringList arguments = commandLineArguments(argc, argv);
    if (handOver(arguments)) return 0;

    QObject::connect(platform::TerminationRequests::install(), &platform::TerminationRequests::requested, &application,
                     &QApplication::quit);

    HostWindow window(startApp, arguments);
    window.setStartHidden(true);
    if (!window.openWindow(mainWindowTitle, QPoint(10, 10), QSize(1280, 720))) return 1;
    window.setQuitWhenClosed(true);
    application.exec();
    window.teardown();
    return 0;
}

} // namespace host
