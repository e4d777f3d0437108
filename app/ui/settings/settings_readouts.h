#pragma once

#include "app/playback/loudness_settings.h"
#include "app/ui/now_playing/bar/levelling_card.h"
#include "ks_core/models/stream_codec.h"

#include <QList>
#include <QString>

namespace aulo {
class ExclusiveOutput;
}

namespace app {

// The live texts of the Audio and Library pages, each a plain function of what it reads.

// What exclusive output does to the playing track: "Off", "Nothing playing", "Bit-perfect" or
// "Not bit-perfect · " and the reasons. `volume` is the player's (the speaker's while casting).
QString exclusiveNow(const aulo::ExclusiveOutput* output, double volume);

// What levelling does to the playing track, under the player's levelling settings.
QString levellingNow(const LevellingCard::Reading& reading, const LoudnessSettings& player);

// A gain as the readouts write it: "+3.5 dB", "−2.0 dB", "0.0 dB" (no sign within 0.05 dB of 0).
QString signedDb(double db);

// A connected server as the quality rows see it.
struct ConnectedServer {
    QString name;                    // its display name
    QList<ks::StreamCodec> codecs;   // the codecs it can transcode to
    QString where;                   // "on your computer", "on your network" or "remote"
};

// The codecs the connected servers offer, each once, in the order first met.
QList<ks::StreamCodec> offeredCodecs(const QList<ConnectedServer>& servers);
// The fact shown instead of the codec choice when fewer than two codecs are on offer.
QString fixedCodecFact(const QList<ConnectedServer>& servers);
// Each connected server's name and where it is reached, or "Not connected".
QString connectionsText(const QList<ConnectedServer>& servers);

// Where a server is reached from: its host is this computer, or the source says its connection
// is on the local network, or neither.
QString serverPlace(const QString& host, bool localConnection);

// The count of plays a scrobbler could not deliver yet: "1 play", "<n> plays".
QString playsWaiting(int count);

// The help on online artwork search, naming Spotify when it is searched too.
QString findArtworkOnlineHelp(bool spotifyToo);

} // namespace app
