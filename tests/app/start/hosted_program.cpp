#include "tests/app/start/hosted_program.h"

#include "app/start/app_entry.h"
#include "app/start/composition.h"
#include "app/start/store_tree.h"
#include "app/windows/window_state.h"
#include "aulo_mevik/aulo_mevik.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QQmlContext>

#include <stdexcept>

namespace kstest {

using namespace std::chrono_literals;

HostedProgram::HostedProgram(const TempAppSupport& profile, QSize size) : oldBus_(qgetenv("DBUS_SESSION_BUS_ADDRESS")) {
    // Nothing of the test reaches the desktop's secret service or media controls.
    qputenv("DBUS_SESSION_BUS_ADDRESS", QFile::encodeName(QStringLiteral("unix:path=") + profile.root() + QStringLiteral("/no-bus")));
    // Crash reports off: the test process keeps its own handlers of fatal signals. The intro has
    // played before, so that its sound does not play on this machine's speakers.
    QFile preferences(QDir(profile.configDir()).filePath(QStringLiteral("preferences.json")));
    if (!preferences.exists()) {
        if (!preferences.open(QIODevice::WriteOnly)) throw std::runtime_error("the preferences could not be written");
        preferences.write(R"({"telemetry.crashReports": false, "intro.played": "2026-01-01T00:00:00.000"})");
        preferences.close();
    }
    window_ = std::make_unique<QQuickWindow>();
    window_->resize(size);
    engine_ = std::make_unique<QQmlEngine>();
    view_ = new QQuickItem(window_->contentItem());
    view_->setSize(window_->size());
    // Like the host's, the view follows the window's size.
    QQuickWindow* window = window_.get();
    QQuickItem* view = view_;
    QObject::connect(window, &QWindow::widthChanged, view, [window, view] { view->setSize(window->size()); });
    QObject::connect(window, &QWindow::heightChanged, view, [window, view] { view->setSize(window->size()); });
    for (const char* channel : {"kestrand/links", "kestrand/tray", "kestrand/taskbar", "kestrand/live_resize"})
        messenger_.setHandler(QString::fromLatin1(channel), ks::ChannelMessenger::End::host,
                              [](const ks::MethodCall&, ks::MethodResult result) { result.success(); });
    app::startUi(app::HostEmbedding{engine_.get(), view_, {}, &messenger_});
    composition_ = engine_->findChild<app::Composition*>();
    if (!composition_) throw std::runtime_error("the start made no composition root");
    // The playback bridge's settings are in once the start's first step ran: the players, made
    // when something first plays, write to no device.
    if (!runUntil([this] { return !composition_->stepsDone().isEmpty(); }, 30s))
        throw std::runtime_error("the start did not begin");
    aulo::AuloMevik::settings().mpvProperties.emplace_back(QStringLiteral("ao"), QStringLiteral("null"));
}

HostedProgram::~HostedProgram() {
    delete std::exchange(view_, nullptr);
    engine_.reset();
    window_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    qputenv("DBUS_SESSION_BUS_ADDRESS", oldBus_);
}

app::StoreTree* HostedProgram::stores() const {
    return qobject_cast<app::StoreTree*>(engine_->rootContext()->contextProperty(QStringLiteral("stores")).value<QObject*>());
}

QQuickItem* HostedProgram::item(const QString& objectName) const { return kstest::itemNamed(window_->contentItem(), objectName); }

bool HostedProgram::quit() {
    app::WindowState* state = composition_->windowState();
    if (!state) return false;
    QCloseEvent close;
    QCoreApplication::sendEvent(window_.get(), &close);
    return runUntil([state] { return state->hasEnded(); }, 30s);
}

void HostedProgram::collectGarbage() {
    engine_->collectGarbage();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace kstest
