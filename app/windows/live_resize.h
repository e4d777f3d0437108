#pragma once

#include "ks_core/base/method_channel.h"

#include <QObject>
#include <QSizeF>
#include <QVariant>

#include <optional>

namespace ks {
class ChannelMessenger;
}

namespace app {

// The app's side of a window drag: while the user drags an edge of the main window, the host
// grows the engine's view in large steps and says, on "kestrand/live_resize", which part of it is
// visible; the content is laid out in that part (LiveResizeBox) until the host says the drag is
// over. UI thread only.
class LiveResize : public QObject {
    Q_OBJECT
    // A drag is under way and the visible part is known.
    Q_PROPERTY(bool dragging READ dragging NOTIFY visibleChanged)
    // The visible part in physical pixels; empty when not dragging.
    Q_PROPERTY(QSizeF visible READ visibleOrEmpty NOTIFY visibleChanged)

public:
    static const QString channelName; // "kestrand/live_resize"

    explicit LiveResize(ks::ChannelMessenger* messenger, QObject* parent = nullptr);

    // Installs the handler of the channel; once, by the composition root.
    void start();

    // The visible size in physical pixels, or none while the view has the window's size.
    std::optional<QSizeF> visible() const { return visible_; }
    bool dragging() const { return visible_.has_value(); }
    QSizeF visibleOrEmpty() const { return visible_.value_or(QSizeF()); }

    // The visible part in logical pixels of a view with this pixel ratio; none when not dragging.
    static std::optional<QSizeF> logicalVisible(std::optional<QSizeF> physical, qreal devicePixelRatio);
    Q_INVOKABLE QSizeF logicalSize(qreal devicePixelRatio) const;

    // A call of the host: "visible" with [width, height] or null; answers an error for any other
    // argument and leaves the size as it was. Other methods are answered with an empty success.
    void handle(const ks::MethodCall& call, ks::MethodResult result);

Q_SIGNALS:
    void visibleChanged();

private:
    ks::MethodChannel channel_;
    std::optional<QSizeF> visible_;
};

} // namespace app
