#include "host/host_entry.h"

#include "host/frame_turns.h"
#include "host/hand_over.h"
#include "host/hover_targets_reset.h"
#include "host/launch_arguments.h"
#include "host/launch_options.h"
#include "platform/profile_lock.h"
#include "platform/termination_requests.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QIcon>
#include <QMessageBox>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QStandardPaths>
#include <QThread>

#include <cstdio>

namespace host {
namespace {

using namespace std::chrono_literals;

// How long a launch that holds no lock keeps trying to hand over or to take the lock: an instance
// that has just started may not hear launches yet, and one that quits frees the profile at its end.
constexpr std::chrono::milliseconds startingWait = 5s;
constexpr std::chrono::milliseconds quittingWait = 30s;
constexpr unsigned long retryMs = 100;

// Hands the launch to a running instance; whether one took it. `quitting` tells whether an
// instance that runs is quitting.
bool handOver(const QStringList& arguments, bool& quitting) {
    const QStringList audio = filterAudioArguments(arguments, QDir::currentPath());
    const auto instance = findRunningInstance(&quitting);
    if (!instance) return false;
    // Files go alone: a link beside them is not sent, whether the batch was taken or not.
    if (!audio.isEmpty()) return forwardFileBatch(audio, *instance);
    std::optional<QString> link = linkFromArguments(arguments);
    // A link too long to open still reaches the running instance, which says why it is not opened.
    if (!link) link = overlongLinkFromArguments(arguments);
    return forwardLink(link ? link->toUtf8() : openRequest, *instance);
}

enum class Launch { handedOver, runsHere, profileInUse };

// Hands the launch over or takes the profile's lock, whichever comes first within the waits.
Launch settle(const QStringList& arguments, const QString& profile, std::unique_ptr<platform::ProfileLock>& lock) {
    QDeadlineTimer deadline(startingWait);
    bool waitsForQuit = false;
    for (;;) {
        bool quitting = false;
        if (handOver(arguments, quitting)) return Launch::handedOver;
        switch (platform::ProfileLock::tryTake(profile, lock)) {
        case platform::ProfileLock::Outcome::taken:
            return Launch::runsHere;
        case platform::ProfileLock::Outcome::unusable:
            // The app meets the same folder and says what is wrong with it.
            std::fprintf(stderr, "The profile folder %s cannot be locked; Kestrand runs without its lock.\n",
                         qPrintable(QDir::toNativeSeparators(profile)));
            return Launch::runsHere;
        case platform::ProfileLock::Outcome::heldByAnother:
            break;
        }
        if (quitting && !waitsForQuit) {
            waitsForQuit = true;
            deadline = QDeadlineTimer(quittingWait);
        }
        if (deadline.hasExpired()) return Launch::profileInUse;
        QThread::msleep(retryMs);
    }
}

// Says in a window, and on standard error, that another copy has the profile, until the window
// is closed or the session asks the program to end.
void sayProfileInUse(const QString& profile) {
    // Heard before anything is said: a request that comes while the window opens closes it too.
    platform::TerminationRequests* ending = platform::TerminationRequests::install();
    const QString sentence =
        QStringLiteral("Kestrand is already running with this profile (%1) in another copy that cannot take this "
                       "start. Quit that copy, then start Kestrand again.")
            .arg(QDir::toNativeSeparators(profile));
    std::fprintf(stderr, "%s\n", sentence.toUtf8().constData());
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Kestrand"), sentence, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    QObject::connect(ending, &platform::TerminationRequests::requested, &box, &QMessageBox::reject);
    box.exec();
}

// Mesa's software rasterisers can crash when several windows finish their frames at once, as the
// main window and the live drawings' own windows do, each on a render thread of its own. On
// those, the windows take turns at drawing. Before the first window.
void takeTurnsWithSoftwareOpenGl() {
    if (qEnvironmentVariableIsSet("QSG_RHI_BACKEND")) return;
    // Only where the live drawings can have windows of their own.
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("xcb") && platform != QLatin1String("windows")) return;
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!context.create() || !context.makeCurrent(&surface)) return;
    const auto* renderer = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    const QByteArray name = QByteArray(renderer ? renderer : "").toLower();
    context.doneCurrent();
    if (name.contains("llvmpipe") || name.contains("softpipe") || name.contains("swrast")) FrameTurns::install();
}

} // namespace

int runHost(int argc, char** argv, const AppStarter& startApp, const QString& version) {
    // Before anything starts or is written.
    if (const auto answer = answerOptions(commandLineArguments(argc, argv), version, QDir::currentPath())) {
        std::fputs(answer->text.toUtf8().constData(), answer->toStandardError ? stderr : stdout);
        return answer->exitCode;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrand"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kestrand"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/host/icons/kestrand.svg")));
    // The window's end ends the program, not the last window closed: the app may hide its window
    // in the tray or keep second windows.
    QApplication::setQuitOnLastWindowClosed(false);

    // Without Qt's own options, which the application took.
    const QStringList arguments = commandLineArguments(argc, argv);
    // The folder the app keeps its data in.
    const QString profile = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    std::unique_ptr<platform::ProfileLock> lock;
    switch (settle(arguments, profile, lock)) {
    case Launch::handedOver:
        return 0;
    case Launch::profileInUse:
        sayProfileInUse(profile);
        return 1;
    case Launch::runsHere:
        break;
    }

    QObject::connect(platform::TerminationRequests::install(), &platform::TerminationRequests::requested, &application,
                     &QApplication::quit);
    takeTurnsWithSoftwareOpenGl();
    HoverTargetsReset::install();

    HostWindow window(startApp, arguments);
    window.setStartHidden(true);
    if (!window.openWindow(mainWindowTitle, QPoint(10, 10), QSize(1280, 720))) return 1;
    window.setQuitWhenClosed(true);
    application.exec();
    window.teardown();
    return 0;
}

} // namespace host
