/*
 * Gives the playback enums their text forms, builds queue entries from addresses and holds the
 * process-wide player implementation that install() sets and installed() reads.
 */
#include "ks_core/playback/media_player.h"

namespace ks {
namespace {

// Not owned: install() overwrites the pointer without deleting the earlier object, so whoever
// installs an implementation must keep it alive while it can still be fetched.
MediaPlayerImplementation* current = nullptr;

} // namespace

QString toString(ProcessingState state) {
    switch (state) {
    case ProcessingState::Idle: return QStringLiteral("idle");
    case ProcessingState::Loading: return QStringLiteral("loading");
    case ProcessingState::Buffering: return QStringLiteral("buffering");
    case ProcessingState::Ready: return QStringLiteral("ready");
    case ProcessingState::Completed: return QStringLiteral("completed");
    }
    // Reached only by a value outside the enumerators. Without a default label in the switch,
    // compilers can warn when a new state is not handled.
    return QStringLiteral("idle");
}

QString toString(LoopMode mode) {
    switch (mode) {
    case LoopMode::Off: return QStringLiteral("off");
    case LoopMode::One: return QStringLiteral("one");
    case LoopMode::All: return QStringLiteral("all");
    }
    return QStringLiteral("off");
}

QString toString(ShuffleMode mode) {
    return mode == ShuffleMode::All ? QStringLiteral("all") : QStringLiteral("none");
}

QString toString(AudioSource::Kind kind) {
    switch (kind) {
    case AudioSource::Kind::Progressive: return QStringLiteral("Progressive");
    case AudioSource::Kind::Hls: return QStringLiteral("HLS");
    case AudioSource::Kind::Dash: return QStringLiteral("DASH");
    case AudioSource::Kind::Silence: return QStringLiteral("Silence");
    }
    return QStringLiteral("Progressive");
}

AudioSource AudioSource::fromUri(const QString& uri, QList<QPair<QByteArray, QByteArray>> headers, QVariant tag) {
    AudioSource source;
    // The query is cut off and the case lowered for the suffix test only: "/live.M3U8?next=b.mpd"
    // becomes "/live.m3u8" and gives Hls. The stored uri keeps its query and case, which a server
    // may depend on.
    const QString path = uri.section(QLatin1Char('?'), 0, 0).toLower();
    if (path.endsWith(QLatin1String(".mpd")))
        source.kind = Kind::Dash;
    else if (path.endsWith(QLatin1String(".m3u8")))
        source.kind = Kind::Hls;
    source.uri = uri;
    source.headers = std::move(headers);
    source.tag = std::move(tag);
    return source;
}

MediaPlayerImplementation* MediaPlayerImplementation::installed() { return current; }

void MediaPlayerImplementation::install(MediaPlayerImplementation* implementation) { current = implementation; }

} // namespace ks
