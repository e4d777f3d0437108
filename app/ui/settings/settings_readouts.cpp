/*
 * Turns playback, loudness and server state into the short texts that the settings pages show. The
 * functions keep no state, and each answers from its arguments, apart from serverPlace(), which
 * also asks whether a host is this computer. The playback readouts test the broadest condition
 * first and return at once, so later lines can rely on what was ruled out. The loudness text is
 * put together from signedDb() and albumPercent(), and the codec fact from offeredCodecs().
 */
#include "app/ui/settings/settings_readouts.h"

#include "aulo_mevik/exclusive_output.h"
#include "ks_core/shares/lan_host.h"

#include <cmath>

namespace app {
namespace {

// Half of the last decimal that signedDb() prints: 0.04 would read as 0.0, so it gets no sign
// either.
constexpr double shownDb = 0.05; // gains and differences below this do not show

QString middot() { return QStringLiteral(" \u00B7 "); }

// Gives a figure only when levelling goes by album and the album under analysis is the track's
// own. With 3 of 8 done, 37.5 rounds to "38%".
std::optional<QString> albumPercent(const LevellingCard::Reading& reading, const ks::Track& track, bool byAlbum) {
    if (!byAlbum || !reading.album || !track.albumId || reading.album->albumId != *track.albumId) return std::nullopt;
    // Guards the division below while the total is not known to be above zero.
    if (reading.album->total <= 0) return std::nullopt;
    return QString::number(std::lround(reading.album->done * 100.0 / reading.album->total)) + QLatin1Char('%');
}

} // namespace

QString exclusiveNow(const aulo::ExclusiveOutput* output, double volume) {
    if (!output || output->mode() == aulo::OutputMode::Off) return QStringLiteral("Off");
    const std::optional<aulo::OutputReport> report = output->now();
    if (!report || !report->playing) return QStringLiteral("Nothing playing");
    if (output->bitPerfect()) return QStringLiteral("Bit-perfect");
    return QStringLiteral("Not bit-perfect") + middot() + output->whyNotBitPerfect(volume).join(QLatin1Char(' '));
}

QString signedDb(double db) {
    const QString sign = db >= shownDb ? QStringLiteral("+") : db <= -shownDb ? QStringLiteral("\u2212") : QString();
    // The sign is already chosen, so the absolute value avoids a second minus: -2.04 gives "−2.0
    // dB" and -0.03 gives "0.0 dB".
    return sign + QString::number(std::abs(db), 'f', 1) + QStringLiteral(" dB");
}

QString levellingNow(const LevellingCard::Reading& reading, const LoudnessSettings& player) {
    if (!reading.track) return QStringLiteral("Nothing playing");
    if (!player.on) return QStringLiteral("Leveling is off");
    const ks::Track& track = *reading.track;
    const std::optional<QString> progress = albumPercent(reading, track, player.byAlbum);
    // No gain is in effect yet, so the text says why, with album progress ahead of the measuring
    // of this one track.
    if (!reading.level || !reading.applied) {
        if (progress) return QStringLiteral("Analyzing the album, ") + *progress;
        if (reading.measuringThis) return QStringLiteral("Measuring its loudness\u2026");
        return QStringLiteral("No loudness analysis for this track");
    }
    // Names the gain in use, including the fallback. By album, a track without an album gain
    // counts as "track gain"; by track, one without its own gain counts as "album gain".
    const bool albumSource = player.byAlbum ? track.albumGain.has_value() : !track.gain.has_value();
    QString source = albumSource ? QStringLiteral("album gain") : QStringLiteral("track gain");
    if (!albumSource && progress) source += QStringLiteral(" while the album is analyzed, ") + *progress;
    const double wanted = *reading.level;
    const double applied = *reading.applied;
    // Wanted 6.0 and applied 4.5 gives "+4.5 dB of +6.0 dB". A gap too small to show falls through
    // to the plain text.
    if (wanted - applied >= shownDb)
        return signedDb(applied) + QStringLiteral(" of ") + signedDb(wanted) + middot() + source +
               QStringLiteral(", as far as the volume allows");
    return signedDb(applied) + middot() + source;
}

QList<ks::StreamCodec> offeredCodecs(const QList<ConnectedServer>& servers) {
    QList<ks::StreamCodec> codecs;
    for (const ConnectedServer& server : servers)
        for (ks::StreamCodec codec : server.codecs)
            if (!codecs.contains(codec)) codecs.append(codec);
    return codecs;
}

QString fixedCodecFact(const QList<ConnectedServer>& servers) {
    const QList<ks::StreamCodec> codecs = offeredCodecs(servers);
    if (codecs.isEmpty()) return QStringLiteral("Nothing") + middot() + QStringLiteral("folders play their files as they are");
    // first() is valid here: a codec on offer means that there is at least one server.
    const QString which = servers.size() == 1 ? servers.first().name : QStringLiteral("every server");
    return ks::label(codecs.first()) + middot() + QStringLiteral("the one ") + which + QStringLiteral(" is sure to have");
}

QString connectionsText(const QList<ConnectedServer>& servers) {
    if (servers.isEmpty()) return QStringLiteral("Not connected");
    QStringList parts;
    for (const ConnectedServer& server : servers) parts.append(server.name + QLatin1Char(' ') + server.where);
    return parts.join(QStringLiteral(", "));
}

QString serverPlace(const QString& host, bool localConnection) {
    // Tested first, so a server on this computer is not reported as merely on the network.
    if (!host.isEmpty() && ks::ThisComputer::has(host)) return QStringLiteral("on your computer");
    return localConnection ? QStringLiteral("on your network") : QStringLiteral("remote");
}

QString playsWaiting(int count) {
    return count == 1 ? QStringLiteral("1 play") : QString::number(count) + QStringLiteral(" plays");
}

QString findArtworkOnlineHelp(bool spotifyToo) {
    // Users read here what leaves their computer, so the text has to keep up with what the search
    // sends and to whom. Each ending places its own "and" before the last service.
    return QStringLiteral("Lets Find online\u2026 in Edit metadata search for album covers, artist photos and artist "
                          "backgrounds. Each search sends the artist name, and the album title for a cover, to Apple "
                          "Music, YouTube Music, MusicBrainz, the Cover Art Archive (Internet Archive)") +
           (spotifyToo ? QStringLiteral(", Wikimedia (Wikidata and Commons) and Spotify")
                       : QStringLiteral(" and Wikimedia (Wikidata and Commons)")) +
           QStringLiteral(". Nothing else about you or your library is sent.");
}

} // namespace app
