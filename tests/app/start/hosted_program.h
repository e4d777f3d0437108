#pragma once

#include "ks_core/base/channel_messenger.h"
#include "tests/support/temp_app_support.h"

#include <QByteArray>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>

#include <memory>

namespace app {
class Composition;
class StoreTree;
} // namespace app

namespace kstest {

// The program as its host runs it, in the test's process: a main window with a view the app's
// content fills, the host's end of the channels, and the app started in it over a profile of its
// own, with no session bus and its players on libmpv's null output. It ends as the host ends it:
// the view with the app's content first, then the engine with the composition root.
class HostedProgram {
public:
    // Writes the profile's preferences (crash reports off, the intro played) when there are none.
    explicit HostedProgram(const TempAppSupport& profile, QSize size = QSize(1280, 800));
    ~HostedProgram();
    HostedProgram(const HostedProgram&) = delete;
    HostedProgram& operator=(const HostedProgram&) = delete;

    QQuickWindow& window() { return *window_; }
    QQmlEngine& engine() { return *engine_; }
    app::Composition& composition() const { return *composition_; }
    // The store tree once the app view reads it; none before.
    app::StoreTree* stores() const;
    // The first item of the app's content by object name, visible or not.
    QQuickItem* item(const QString& objectName) const;

    // Closes the window as the user does; true once the quit steps ran and the window state ended.
    bool quit();
    // Lets the engine collect what no script holds any more, and deletes what waits for deletion.
    void collectGarbage();

private:
    QByteArray oldBus_;
    std::unique_ptr<QQuickWindow> window_;
    std::unique_ptr<QQmlEngine> engine_;
    QQuickItem* view_ = nullptr;
    ks::ChannelMessenger messenger_;
    app::Composition* composition_ = nullptr;
};

} // namespace kstest
