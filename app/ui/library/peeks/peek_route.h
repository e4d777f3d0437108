#pragma once

#include "ks_core/base/clock.h"

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace app {

// Where a peek card stands in a window: beside the control it was opened from (the anchor, in
// window coordinates), on the side with more room (above when the rooms are equal), held 8 px
// inside the window, with its arrow under the anchor's centre but never nearer than 23 px to the
// card's corners.
struct PeekPlacement {
    double left = 0;
    // The card's top when below the anchor; its bottom when above it.
    double top = 0;
    double bottom = 0;
    double width = 0;
    // The card is at most this tall: the room on its side.
    double maxHeight = 0;
    bool above = false;
    // The arrow's position along the card's edge.
    double arrowAt = 0;

    QVariantMap toMap() const;
};

// The route of one open peek: where it goes, and the memory of the peek a press outside closed
// last, so that the press that closed a peek on its own control does not open it again at once.
struct PeekRoute {
    static constexpr double cardWidth = 380;
    static constexpr double margin = 8;
    // Between the anchor and the card: a 4 px gap and the 9 px arrow.
    static constexpr double gap = 13;
    static constexpr double arrowInset = 23;
    static constexpr qint64 reopenAfterMs = 600;

    static PeekPlacement place(const QRectF& anchor, const QSizeF& window, double width = cardWidth);
};

// The last peek a press outside closed: its key and when (one record for the whole program).
class PeekMemory {
public:
    static PeekMemory& shared();

    // A press outside the peek of that key closed it now.
    void closedByPress(const QString& key);
    // Whether a peek of that key may open now; forgets the last closed peek either way.
    bool mayOpen(const QString& key);

    // The clock the times are read from (the system's unless a test sets one); a new clock
    // forgets the last closed peek, whose time was read from the old one.
    void setClock(ks::Clock* clock) {
        clock_ = clock;
        last_.reset();
    }
    ks::Clock& clock() const { return clock_ ? *clock_ : ks::Clock::system(); }

private:
    struct Closed {
        QString key;
        qint64 atMs = 0;
    };
    std::optional<Closed> last_;
    ks::Clock* clock_ = nullptr;
};

} // namespace app
