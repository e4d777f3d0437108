/*
 * Works out the levelling card's figures and words from the player's gains and the loudness
 * settings. `readingOf` takes a snapshot of the player, `of` turns it into a Now, and `figure` and
 * `text` word that; these are static and keep no state. The model stores the latest Now and redoes
 * it in `refresh` whenever the player or the settings report a change. Its two setters only store
 * new settings, and the card follows through the settings' signal.
 */
#include "app/ui/now_playing/bar/levelling_card.h"

#include "app/playback/player_service.h"
#include "app/state/app_settings.h"
#include "ks_core/base/detached_task.h"

#include <cmath>

namespace app {
namespace {

constexpr double reference = -18; // LUFS that a gain of 0 dB brings a track to
constexpr double shown = 0.05;    // differences below this do not show

} // namespace

// The order of the checks decides the state: no track is idle even with levelling off, and off
// wins over any measurement.
LevellingCard::Now LevellingCard::of(const Reading& reading, const LoudnessSettings& settings) {
    Now now;
    if (!reading.track) return now;
    if (!settings.on) {
        now.state = State::off;
        return now;
    }
    const ks::Track& track = *reading.track;
    const std::optional<double> wanted = settings.gainDbFor(track);
    // An analysis of some other album may be running, so progress is kept only for the playing
    // track's album, and only when levelling by album.
    if (settings.byAlbum && reading.album && track.albumId && reading.album->albumId == *track.albumId)
        now.album = reading.album;
    if (!reading.applied || !reading.level || !wanted) {
        // With a figure missing, the state is measuring if this track or its album is being
        // analysed, and unmeasured otherwise.
        now.state = reading.measuringThis || now.album ? State::measuring : State::unmeasured;
        return now;
    }
    now.state = State::levelled;
    now.applied = *reading.applied;
    now.wanted = *wanted;
    // Each mode falls back on the other gain: by album without an album gain names the track gain,
    // and by track without a track gain names the album gain.
    const bool albumSource = settings.byAlbum ? track.albumGain.has_value() : !track.gain.has_value();
    now.source = albumSource ? QStringLiteral("album gain") : QStringLiteral("track gain");
    // The gain shrinks in two steps, wanted to level to applied, and only the first loss is named.
    // Wanted 6, level 4 and applied 1 blame the peak; wanted 4, level 4 and applied 1 blame the
    // volume.
    if (now.wanted - *reading.level >= shown)
        now.note = QStringLiteral("capped by its peak");
    else if (*reading.level - now.applied >= shown)
        now.note = QStringLiteral("capped by the volume");
    const std::optional<double> gain = albumSource ? track.albumGain : track.gain;
    // A gain of -6 dB means the music was measured at -18 + 6 = -12 LUFS. A preamp of 2 dB moves
    // the target to -16.
    if (gain) now.measured = reference - *gain;
    now.target = settings.preampDb + reference;
    return now;
}

LevellingCard::Reading LevellingCard::readingOf(const PlayerService& player) {
    Reading reading;
    const std::optional<ks::Track> track = player.current();
    if (!track) return reading;
    reading.track = player.levelTrack(*track);
    reading.applied = player.currentGainDb();
    reading.level = player.currentLevelDb();
    reading.measuringThis = player.measuringId() == track->id;
    if (const std::optional<PlayerService::AlbumProgress> album = player.albumProgress())
        reading.album = AlbumProgress{album->albumId, album->done, album->total};
    return reading;
}

std::optional<QString> LevellingCard::albumLine(const Now& now) {
    // A total of 0 must stop here, as it is the divisor below. 3 of 8 gives 37.5, which rounds to
    // "38% Analyzing".
    if (!now.album || now.album->total <= 0) return std::nullopt;
    return QStringLiteral("%1% Analyzing").arg(std::lround(now.album->done * 100.0 / now.album->total));
}

QString LevellingCard::db(double value) {
    // The sign appears from 0.05 on, where one decimal stops rounding to zero: 0.04 shows as "0.0"
    // and -0.06 as "−0.1".
    const QString sign = value >= shown ? QStringLiteral("+") : value <= -shown ? QStringLiteral("\u2212") : QString();
    return sign + QString::number(std::abs(value), 'f', 1);
}

QString LevellingCard::lufs(double value) {
    return (value < 0 ? QStringLiteral("\u2212") : QString()) + QString::number(std::abs(value), 'f', 1);
}

QString LevellingCard::figure(const Now& now) {
    switch (now.state) {
    case State::off: return QStringLiteral("Off");
    case State::levelled: return db(now.applied);
    case State::idle:
    case State::measuring:
    case State::unmeasured: break;
    }
    return QStringLiteral("\u2014");
}

QString LevellingCard::text(const Now& now) {
    switch (now.state) {
    case State::idle: return QStringLiteral("Nothing playing");
    case State::off: return QStringLiteral("Every track plays as it is");
    case State::measuring: return albumLine(now).value_or(QStringLiteral("Measuring its loudness\u2026"));
    case State::unmeasured: return QStringLiteral("No loudness analysis for this track");
    case State::levelled: break;
    }
    // While the album's analysis runs, its progress takes the place of the gain's source; a cap,
    // if any, follows on a second line.
    const QString first = albumLine(now).value_or(now.source);
    return now.note.isEmpty() ? first : first + QLatin1Char('\n') + now.note;
}

LevellingCardModel::LevellingCardModel(QObject* parent) : QObject(parent) {}

QObject* LevellingCardModel::service() const { return player_.data(); }

void LevellingCardModel::setService(QObject* service) {
    auto* player = qobject_cast<PlayerService*>(service);
    // Setting the same player again must stop here, or a second connection would run refresh twice
    // for each change.
    if (player == player_) return;
    if (player_) disconnect(player_, nullptr, this, nullptr);
    player_ = player;
    if (player_) connect(player_, &PlayerService::changed, this, &LevellingCardModel::refresh);
    refresh();
}

QObject* LevellingCardModel::settings() const { return settings_.data(); }

void LevellingCardModel::setSettings(QObject* settings) {
    auto* given = qobject_cast<AppSettings*>(settings);
    if (given == settings_) return;
    if (settings_) disconnect(settings_, nullptr, this, nullptr);
    settings_ = given;
    if (settings_) connect(settings_, &AppSettings::changed, this, &LevellingCardModel::refresh);
    refresh();
}

bool LevellingCardModel::on() const { return settings_ && settings_->loudness().on; }
bool LevellingCardModel::byAlbum() const { return settings_ && settings_->loudness().byAlbum; }

void LevellingCardModel::refresh() {
    // Without settings the default LoudnessSettings apply; without a player the card is idle.
    const LoudnessSettings loudness = settings_ ? settings_->loudness() : LoudnessSettings{};
    now_ = player_ ? LevellingCard::of(LevellingCard::readingOf(*player_), loudness) : LevellingCard::Now{};
    // Sent even when the figures are unchanged, because `on` and `byAlbum` are read from the
    // settings and may have changed alone.
    Q_EMIT changed();
}

void LevellingCardModel::setOn(bool on) {
    if (!settings_) return;
    // The current settings are copied and one field is changed, so storing them keeps the other
    // loudness choices.
    LoudnessSettings loudness = settings_->loudness();
    loudness.on = on;
    ks::runDetached(settings_->setLoudness(loudness), QStringLiteral("levelling: "));
}

void LevellingCardModel::setByAlbum(bool byAlbum) {
    if (!settings_) return;
    LoudnessSettings loudness = settings_->loudness();
    loudness.byAlbum = byAlbum;
    ks::runDetached(settings_->setLoudness(loudness), QStringLiteral("levelling: "));
}

} // namespace app
