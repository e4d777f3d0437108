#pragma once

#include "ks_core/base/method_channel.h"
#include "platform/system_theme.h"
#include "platform/taskbar_surface.h"

#include <QImage>
#include <QPoint>
#include <QVariantMap>

#include <array>
#include <memory>
#include <optional>

namespace host {

// A picture of the main window's client area and where that area lies inside the window's frame.
struct WindowSnapshot {
    QImage picture;
    QPoint offset;
};

// What the taskbar buttons need of the main window.
class WindowPictures {
public:
    virtual ~WindowPictures() = default;

    virtual bool isVisible() const = 0;
    virtual bool isMinimised() const = 0;
    // A picture of the window as it looks now; none when none can be made.
    virtual std::optional<WindowSnapshot> takeSnapshot() = 0;
};

// The host's end of the channel "kestrand/taskbar": three playback buttons under the window's
// taskbar thumbnail, drawn by the app, and the app's cover art in place of the thumbnail while it
// sends one.
class TaskbarButtons {
public:
    // Art larger than this on a side, and glyphs larger than this, are refused.
    static constexpr qint64 artSideLimit = 16'384;
    static constexpr qint64 glyphSizeLimit = 512;

    enum Glyph { previous, play, pause, next };

    TaskbarButtons(ks::ChannelMessenger* messenger, std::unique_ptr<platform::TaskbarSurface> surface,
                   platform::SystemTheme& theme, WindowPictures& window);
    ~TaskbarButtons();

    // The buttons as the taskbar is to show them now.
    QList<platform::TaskbarSurface::Button> buttonTable() const;
    QVariantMap styleMap() const;

    // The desktop's colours may have changed.
    void themeChanged();
    // The window is being minimised: its last picture is kept for the peek preview.
    void minimising();
    // The window took a size other than minimised: the kept picture is dropped.
    void restored();

    void setThumbnail(int maxWidth, int maxHeight);
    void setLivePreview();

    bool iconic() const { return iconic_; }
    bool buttonsAdded() const { return buttonsAdded_; }
    const QImage& art() const { return art_; }

private:
    void entryCreated();
    void updateButtons();
    void setArt(const QVariant& arguments);
    void setGlyphs(const QVariant& arguments);
    std::optional<WindowSnapshot> snapshot();
    void handleCall(const ks::MethodCall& call, ks::MethodResult result);

    std::unique_ptr<platform::TaskbarSurface> surface_;
    platform::SystemTheme& theme_;
    WindowPictures& window_;
    bool buttonsReady_ = false;
    bool buttonsAdded_ = false;
    bool light_ = false;
    QImage art_; // null while there is no art
    bool iconic_ = false;
    std::optional<WindowSnapshot> kept_;
    std::array<QImage, 4> glyphs_;
    bool track_ = false;
    bool playable_ = false;
    bool playing_ = false;
    ks::MethodChannel channel_;
};

} // namespace host
