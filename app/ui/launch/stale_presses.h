#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QPointerEvent;

namespace app {

// What one pointer of a packet did.
enum class PointerChange { down, up, cancel, remove, move, hover, add, scroll, other };

// One pointer's datum of a packet: the device it came from and the pointer's id.
struct PointerDatum {
    qint64 device = 0;
    qint64 pointer = 0;
    PointerChange change = PointerChange::other;
};

// The platform can lose the release of a button or a touch: the press went down and its up never
// arrived, so the pointer handling still holds the old press and taps, drags and hovers misbehave.
// StalePresses notices such a press when the same device goes down again with another pointer
// and cancels the old pointer before the new press is delivered.
//
// Installed once on the application (before any window exists), it looks at every pointer
// event before the window does: for each stale pointer it delivers a touch cancel of that
// device to the window first, then lets the event go on unchanged. UI thread only.
class StalePresses : public QObject {
    Q_OBJECT

public:
    // What the filter does to cancel one stale pointer of a device in a window; the default sends
    // the window a touch cancel of the device, which ends every grab that device still holds.
    using Canceller = std::function<void(QObject* window, const QPointerEvent& event, qint64 pointer)>;

    explicit StalePresses(QObject* parent = nullptr);

    // Puts the filter in front of the application's event delivery; the answer puts it back out.
    static std::function<void()> install(QObject& application, Canceller cancel = {});

    // The stale presses of one packet, in order, keeping the map of pressed pointers up to date.
    QList<qint64> staleIn(const QList<PointerDatum>& packet);

    // The packet of a pointer event, one datum per point.
    static QList<PointerDatum> packetOf(const QPointerEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QHash<qint64, qint64> down_; // device -> the pointer pressed there
    Canceller cancel_;
    bool cancelling_ = false;
};

} // namespace app
