/*
 * Chooses the card's face from the host's view, the user's pick and the audiobook state. face()
 * also updates that memory, and a flip() shows only at the next face() call.
 */
#include "app/ui/now_playing/queue/queue_faces.h"

namespace app {

QString toString(QueueView view) { return view == QueueView::history ? QStringLiteral("history") : QStringLiteral("queue"); }

std::optional<QueueView> queueViewFromString(const QString& name) {
    if (name == QLatin1String("queue")) return QueueView::queue;
    if (name == QLatin1String("history")) return QueueView::history;
    return std::nullopt;
}

QString toString(QueueFace face) {
    switch (face) {
    case QueueFace::queue: return QStringLiteral("queue");
    case QueueFace::history: return QStringLiteral("history");
    case QueueFace::bookshelf: return QStringLiteral("bookshelf");
    }
    return QStringLiteral("queue");
}

QueueFace QueueFaces::face(QueueView view, bool bookshelfAvailable, bool bookPlaying) {
    // Returns before the memory is touched, so a book that starts and stops behind the history
    // leaves the pick alone.
    if (view == QueueView::history) return QueueFace::history;
    // bookPlayed_ starts empty, so the first queue build counts as a change.
    if (bookPlayed_ != bookPlaying) {
        bookPlayed_ = bookPlaying;
        picked_.reset();
    }
    if (!bookshelfAvailable) {
        picked_.reset();
        return QueueFace::queue;
    }
    if (picked_) return *picked_;
    return bookPlaying ? QueueFace::bookshelf : QueueFace::queue;
}

void QueueFaces::flip(QueueFace shown) {
    picked_ = shown == QueueFace::bookshelf ? QueueFace::queue : QueueFace::bookshelf;
}

} // namespace app
