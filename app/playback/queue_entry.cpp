/*
 * Hands out queue entry ids, builds playlist context ids and translates repeat modes to and from
 * their names and to the player's loop modes.
 */
#include "app/playback/queue_entry.h"

#include "ks_core/models/enum_names.h"

#include <atomic>

namespace app {

namespace {

constexpr ks::EnumNameTable<RepeatMode, 3> repeatNames{{
    {RepeatMode::off, "off"},
    {RepeatMode::all, "all"},
    {RepeatMode::one, "one"},
}};

} // namespace

qint64 QueueEntry::takeId() {
    // Atomic, so calls from several threads get different ids; starting at 1 keeps them apart from
    // the default id 0.
    static std::atomic<qint64> counter{1};
    return counter.fetch_add(1);
}

QString playlistContextId(const QString& playlistId) { return QStringLiteral("playlist:") + playlistId; }

QString toString(RepeatMode mode) { return ks::nameIn(repeatNames, mode); }

std::optional<RepeatMode> repeatModeFromString(const QString& name) { return ks::valueIn(repeatNames, name); }

ks::LoopMode loopModeOf(RepeatMode mode) {
    switch (mode) {
    case RepeatMode::all: return ks::LoopMode::All;
    case RepeatMode::one: return ks::LoopMode::One;
    case RepeatMode::off: break;
    }
    return ks::LoopMode::Off;
}

} // namespace app
