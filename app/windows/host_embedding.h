#pragma once

#include <QStringList>

class QQmlEngine;
class QQuickItem;

namespace ks {
class ChannelMessenger;
class TextureRegistry;
}

namespace app {

// What the host program hands the app when it starts it: the engine to run in, the view that the
// app's content fills (its window is the main window, created hidden), every command-line
// argument as the host got it, and the messenger of the channels "kestrand/links",
// "kestrand/live_resize", "kestrand/tray" and "kestrand/taskbar", on which the app is the
// ChannelMessenger::End::app end (and of "scopeview", answered by the visualizer plug-in), and the
// registry of the plug-ins' textures.
struct HostEmbedding {
    QQmlEngine* engine = nullptr;
    QQuickItem* view = nullptr;
    QStringList arguments;
    ks::ChannelMessenger* messenger = nullptr;
    ks::TextureRegistry* textures = nullptr;
};

} // namespace app
