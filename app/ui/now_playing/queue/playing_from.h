#pragma once

#include "app/playback/queue_entry.h"

#include <QList>
#include <QString>

#include <optional>

namespace app {

class PlayerService;

// The footer of the queue: what the queue plays from, and how many tracks of it are queued and
// for how long.
struct PlayingFrom {
    QString caption; // "PLAYING FROM" or "PLAYING FROM RADIO"
    QString label;   // the context's label, "Queue" when it has none
    QString summary; // "<n> track(s) · <length>", empty when no track is of the context

    static constexpr const char* everything = "Everything";

    // None without a current entry, and for the "Everything" mix.
    static std::optional<PlayingFrom> of(const PlayerService& player);
    // The same from the parts of the player it reads.
    static std::optional<PlayingFrom> of(const QList<QueueEntryPtr>& entries, bool hasCurrent, const QString& contextLabel,
                                         const std::optional<QString>& radioLabel);

    friend bool operator==(const PlayingFrom&, const PlayingFrom&) = default;
};

} // namespace app
