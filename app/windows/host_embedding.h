#pragma once

#include <QStringList>

class QQmlEngine;
class QQuickItem;

namespace ks {
class ChannelMessenger;
}

namespace app {

// What the host program hands the app when it starts it: the engine to run in, the view that the
// app's content fills (its window is the main window, created hidden), every command-line
// argument as the host got it, and the messenger of the channels "kestrand/links",
// "kestrand/live_resize", "kestrand/tray" and "kestrand/taskbar", on which the app is the
// ChannelMessenger::End::app end.
struct HostEmbedding {
    QQmlEngine* engine = nullptr;
    QQuickItem* view = nullptr;
    QStringList arguments;
    ks::ChannelMessenger* messenger = nullptr;
};

} // namespace app
