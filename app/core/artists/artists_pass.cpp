/*
 * Keeps the progress of each source tag in a short list ordered by entry and decides which
 * listeners hear of a change. update adds or replaces an entry and finish removes it; both tell
 * the quiet side first when the list itself changes, then the ordinary listeners.
 */
#include "app/core/artists/artists_pass.h"

#include <algorithm>

namespace app {

ArtistsPass::ArtistsPass(const ks::Clock& clock, QObject* parent)
    : QObject(parent), clock_(clock), startMs_(clock.monotonicMs()) {}

std::vector<std::pair<QString, ArtistsPass::Progress>>::iterator ArtistsPass::entryOf(const QString& tag) {
    return std::find_if(entries_.begin(), entries_.end(), [&tag](const auto& entry) { return entry.first == tag; });
}

void ArtistsPass::update(const QString& tag, qint64 done, qint64 total, bool files) {
    const auto previous = entryOf(tag);
    const bool isNew = previous == entries_.end();
    if (!isNew && previous->second.files && !files) return;
    const bool kindChanged = isNew || previous->second.files != files;
    if (isNew) {
        entries_.emplace_back(tag, Progress{done, files, total});
        Q_EMIT quiet_.changed();
    } else {
        previous->second = Progress{done, files, total};
    }
    // Told at 1,000 ms, an update at 1,200 is stored but not announced, and one at 1,250 is. No
    // timer follows up, so a held-back value is heard of only with the next announcement, though
    // of() gives it at once.
    if (!kindChanged && lastToldMs_ && timeSince() - *lastToldMs_ < gapMs) return;
    tell();
}

void ArtistsPass::finish(const QString& tag, bool files) {
    const auto entry = entryOf(tag);
    if (entry == entries_.end() || entry->second.files != files) return;
    entries_.erase(entry);
    Q_EMIT quiet_.changed();
    tell();
}

bool ArtistsPass::readsFiles(const QString& tag) const {
    for (const auto& [each, progress] : entries_)
        if (each == tag) return progress.files;
    return false;
}

QStringList ArtistsPass::tags() const {
    QStringList all;
    for (const auto& entry : entries_) all.append(entry.first);
    return all;
}

std::optional<std::pair<qint64, qint64>> ArtistsPass::of(const QString& tag) const {
    for (const auto& [each, progress] : entries_)
        if (each == tag) return std::pair{progress.done, progress.total};
    return std::nullopt;
}

void ArtistsPass::tell() {
    // Noted before the signal, so that a listener calling update from its slot already falls
    // within the gap.
    lastToldMs_ = timeSince();
    Q_EMIT changed();
}

} // namespace app
