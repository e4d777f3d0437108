/*
 * Works out the heading that says where the music comes from: a caption, a label and a summary of
 * the queued tracks. The overload for a player only collects its state; the other one decides from
 * plain values.
 */
#include "app/ui/now_playing/queue/playing_from.h"

#include "app/playback/player_service.h"
#include "app/playback/radio_mix.h"
#include "app/ui/fx/text/credit_lines.h"
#include "ks_core/base/count_text.h"

#include <QSet>

namespace app {

std::optional<PlayingFrom> PlayingFrom::of(const PlayerService& player) {
    std::optional<QString> radio;
    if (const std::shared_ptr<const RadioMix> mix = player.radio()) radio = mix->label();
    return of(player.entries(), player.queueEntry() != nullptr, player.contextLabel(), radio);
}

std::optional<PlayingFrom> PlayingFrom::of(const QList<QueueEntryPtr>& entries, bool hasCurrent,
                                           const QString& contextLabel, const std::optional<QString>& radioLabel) {
    if (!hasCurrent || contextLabel == QLatin1String(everything)) return std::nullopt;
    PlayingFrom from;
    // A radio mix counts only when its label is the context's own; otherwise the plain caption is
    // used.
    from.caption = radioLabel && *radioLabel == contextLabel ? QStringLiteral("PLAYING FROM RADIO")
                                                             : QStringLiteral("PLAYING FROM");
    from.label = contextLabel.isEmpty() ? QStringLiteral("Queue") : contextLabel;
    QSet<QString> counted;
    ks::Duration length{0};
    for (const QueueEntryPtr& entry : entries) {
        // An entry without an origin matches an empty context label, so it is counted under
        // "Queue". A track queued twice counts once: A (3 min), B (4 min) and A again give 2
        // tracks and 7 minutes.
        if (entry->from.value_or(QString()) != contextLabel || counted.contains(entry->track.id)) continue;
        counted.insert(entry->track.id);
        length += entry->track.duration;
    }
    // When no entry comes from this context the summary is left unset, and the caption and label
    // are still returned.
    if (!counted.isEmpty()) {
        const qsizetype n = counted.size();
        from.summary = ks::countText(n, QStringLiteral("track"), QStringLiteral("tracks")) + QStringLiteral(" · ") +
                       formatLength(length);
    }
    return from;
}

} // namespace app
