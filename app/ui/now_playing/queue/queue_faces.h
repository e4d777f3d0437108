#pragma once

#include <QString>

#include <optional>

namespace app {

// Which face the host asks the queue card for.
enum class QueueView { queue, history };
QString toString(QueueView view); // "queue", "history"
std::optional<QueueView> queueViewFromString(const QString& name);

// Which face the queue card shows.
enum class QueueFace { queue, history, bookshelf };
QString toString(QueueFace face); // "queue", "history", "bookshelf"

// The queue card's memory of its face: the face the user picked with the face switch (none,
// the queue or the bookshelf) and whether an audiobook played at the last build. The user's pick
// is forgotten when an audiobook starts or stops and while the bookshelf is not available; with
// no pick the bookshelf shows exactly while an audiobook plays.
class QueueFaces {
public:
    // The face of this build; the host's history wins.
    QueueFace face(QueueView view, bool bookshelfAvailable, bool bookPlaying);
    // The face switch: the other of the queue and the bookshelf than the one shown.
    void flip(QueueFace shown);
    std::optional<QueueFace> picked() const { return picked_; }

private:
    std::optional<QueueFace> picked_;
    std::optional<bool> bookPlayed_;
};

} // namespace app
