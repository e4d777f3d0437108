/*
 * Builds the Audio and Library settings pages as data: rows are made first, then gathered into
 * groups, and the groups go into the returned SettingPageDef. The rows made here carry lambdas or
 * member pointers that read and store settings when called, not while the page is being built.
 * Facts about the run are copied into those lambdas, because the page outlives the
 * SettingsRunFacts it was built from. The levelling rows share one LoudnessSettings value and
 * write it through storeLevelling, while the codec and connection rows ask connectedServers for
 * the servers of the moment.
 */
#include "app/eq/ui/settings/eq_settings.h"
#include "app/playback/player_service.h"
#include "app/sources/app_state.h"
#include "app/ui/settings/rows/platform_wording.h"
#include "app/ui/settings/settings_readouts.h"
#include "app/ui/settings/settings_registry_rows.h"
#include "app/ui/settings/settings_run_facts.h"
#include "aulo_mevik/exclusive_output.h"

#include <QUrl>

namespace app {
namespace {

// The levelling rows store the four "loudness." keys together: a copy of the current value with
// one field changed.
QCoro::Task<void> storeLevelling(AppSettings& settings, const std::function<void(LoudnessSettings&)>& change) {
    // Starts from the stored value so that the fields change leaves alone are written back as they
    // were. Starting from a fresh LoudnessSettings would put the other three back to their
    // defaults whenever one row is changed.
    LoudnessSettings levelling = settings.loudness();
    // There is no co_await here, so this is a plain function and change has run before the task is
    // returned. The temporary function a caller passes by reference is therefore not needed after
    // the call.
    change(levelling);
    return settings.setLoudness(levelling);
}

// The target row adds this when it reads and subtracts it when it writes, so the two must use the
// same number. Changing it would shift the target shown for a preamp that is already stored.
constexpr double levellingReference = -18; // the target, in LUFS, of a preamp of 0 dB

// Lists the sources that have a backend at the time of the call, in the order AppState gives them.
// The rows that need it call it afresh instead of sharing one list, so a server added or dropped
// after the page was built is counted at the next call.
QList<ConnectedServer> connectedServers(const SettingsContext& context) {
    QList<ConnectedServer> list;
    const auto* state = reachService<AppState>(context, "AppState");
    // With no AppState to ask, callers get an empty list, the same as when no server has been
    // added.
    if (!state) return list;
    for (const ServerSource* source : state->servers()) {
        const ks::MusicBackend* backend = source->backend();
        // The codecs and the kind of connection both come from the backend, so a source that has
        // none is left out rather than listed half filled.
        if (!backend) continue;
        // The saved URL is optional, and one that is not set gives an empty host. serverPlace gets
        // two clues: the host of the saved address and whether the backend reports a local
        // connection.
        list.append({source->name(), backend->transcodeCodecs(),
                     serverPlace(QUrl(source->saved.url.value_or(QString())).host(), backend->isLocalConnection())});
    }
    return list;
}

// The choices shared by the home and away rows, so that both offer the same qualities under the
// same names.
QList<OptionOf<ks::StreamQuality>> qualityOptions() {
    QList<OptionOf<ks::StreamQuality>> options;
    // The order written here is the order of the options, from the untouched file down to the
    // smallest copy. A quality added to the enum does not appear in the settings until it is
    // listed here too.
    for (ks::StreamQuality quality :
         {ks::StreamQuality::original, ks::StreamQuality::high, ks::StreamQuality::medium, ks::StreamQuality::low})
        options.append({.value = quality, .label = ks::label(quality)});
    return options;
}

// Returns one switch with the other levelling rows as its children, so the caller adds a single
// row to its group. The children are made first because the switch takes them when it is built.
SettingRowPtr levellingRows() {
    // The stored field is a bool, so the two segments are its two values: false levels by track
    // and true by album.
    SettingRowPtr mode = choiceRow<bool>(
        {.id = QStringLiteral("loudness.mode"), .label = QStringLiteral("Level by"),
         .keywords = searchWords({"album gain", "track gain", "replaygain"})},
        {.kind = RowKind::seg,
         .options = {{.value = false, .label = QStringLiteral("Track"),
                      .desc = QStringLiteral("Every song at the same level, which suits shuffle and playlists.")},
                     {.value = true, .label = QStringLiteral("Album"),
                      .desc = QStringLiteral("Each album turned up or down as one, so a quiet song stays quiet.")}},
         .get = [](const AppSettings& s) { return s.loudness().byAlbum; },
         .set = [](AppSettings& s, bool byAlbum) {
             // byAlbum is captured by value and applied to a fresh copy of the settings. The other
             // setters of this function work the same way, each changing one field.
             return storeLevelling(s, [byAlbum](LoudnessSettings& l) { l.byAlbum = byAlbum; });
         },
         .defaultValue = false});
    // The settings hold a preamp in dB, but the row shows a target in LUFS and converts each way.
    // A target of -14 is stored as -14 - (-18) = 4 dB, and reading it back gives 4 + (-18) = -14.
    // The limits of -30 and -6 therefore allow a preamp from -12 to +12 dB, and the default of -18
    // is a preamp of 0. The limits are in LUFS, so they have to be changed along with the
    // reference level.
    SettingRowPtr target = numberRow(
        {.id = QStringLiteral("loudness.target"), .label = QStringLiteral("Target loudness"),
         .desc = QStringLiteral("How loud leveled tracks play at full volume: \u221214 is Spotify\u2019s level, \u221216 "
                                "Apple Music\u2019s."),
         .keywords = searchWords({"lufs", "target", "preamp", "pre-amp", "headroom", "boost", "offset", "spotify",
                                  "apple music", "sound check"})},
        {.get = [](const AppSettings& s) { return s.loudness().preampDb + levellingReference; },
         .set = [](AppSettings& s, double lufs) {
             return storeLevelling(s, [lufs](LoudnessSettings& l) { l.preampDb = lufs - levellingReference; });
         },
         .defaultValue = -18, .min = -30, .max = -6, .step = 0.5, .unit = QStringLiteral("LUFS"), .decimals = 1});
    // On by default. The target row can ask for a preamp of up to 12 dB, and this is the setting
    // that holds such a boost back.
    SettingRowPtr clip = switchRow(
        {.id = QStringLiteral("loudness.clip"), .label = QStringLiteral("Prevent clipping"),
         .desc = QStringLiteral("Holds back the boost on a quiet track so it never distorts."),
         .keywords = searchWords({"peak", "limiter", "distortion"})},
        {.get = [](const AppSettings& s) { return s.loudness().preventClipping; },
         .set = [](AppSettings& s, bool on) {
             return storeLevelling(s, [on](LoudnessSettings& l) { l.preventClipping = on; });
         },
         .defaultValue = true});
    SettingRowPtr now = factRow(
        {.id = QStringLiteral("loudness.now"), .label = QStringLiteral("Now playing"),
         .desc = QStringLiteral("What leveling is doing to the playing track.")},
        [](const SettingsContext& context) {
            const auto* player = reachService<PlayerService>(context, "PlayerService");
            // Without a player there is no track to describe, so the text is made from an empty
            // reading and default settings instead of reaching through a null pointer.
            if (!player) return levellingNow({}, LoudnessSettings{});
            // The settings come from the player and not from AppSettings, so the text describes
            // the levelling the player itself holds.
            return levellingNow(LevellingCard::readingOf(*player), player->loudness());
        });
    // Casting blocks this switch through the same check that the exclusive mode row uses, so the
    // two give the same reason. The order of children is the order in which the rows are handed
    // on.
    return switchRow(
        {.id = QStringLiteral("loudness.on"), .label = QStringLiteral("Level loudness between tracks"),
         .desc = QStringLiteral("Plays every track at the same perceived level. One with no measurement plays as it is."),
         .keywords = searchWords({"normalize", "normalise", "normalization", "replaygain", "volume", "gain", "lufs",
                                  "leveling"}),
         .children = {mode, target, clip, now},
         .blockedWhen = blockedWhileCasting},
        {.get = [](const AppSettings& s) { return s.loudness().on; },
         .set = [](AppSettings& s, bool on) { return storeLevelling(s, [on](LoudnessSettings& l) { l.on = on; }); },
         .defaultValue = true});
}

// Two stores in one setter, which is why the suggestions row is a switchRow with this function as
// its set and not a settingSwitch, which calls a single setter. settings is used again after the
// first wait, so it has to live until the task is done.
QCoro::Task<void> storeSuggestOnline(AppSettings& settings, bool on) {
    // Either way the in-app offer of suggestions has been answered for good.
    co_await settings.hideSuggestOffer();
    // Reached once the offer has been hidden. If that step throws, the switch itself is not
    // stored.
    co_await settings.setSuggestOnline(on);
}

} // namespace

// The run facts are needed while the page is built, and just one of them is kept: whether
// exclusive output exists. Every row is complete before it goes into a group, and every group
// before it goes into the page.
SettingPageDef audioPage(const SettingsRunFacts& facts) {
    // A copy of the platform's own words, so the general ones appended next do not end up in the
    // shared wording.
    QStringList exclusiveWords = platformWording().exclusiveKeywords;
    exclusiveWords += searchWords({"bit-perfect", "bit perfect", "bitperfect", "dac", "audiophile", "resampling",
                                   "sample rate", "mixer", "output", "device"});
    // Made before the exclusive mode row because it is passed to it as a child. Both services are
    // looked up at each call, so the text follows the present player and output.
    SettingRowPtr exclusiveNowRow = factRow(
        {.id = QStringLiteral("output.now"), .label = QStringLiteral("Now playing"),
         .desc = QStringLiteral("Whether each song reaches your speakers or DAC exactly as the file is.")},
        [](const SettingsContext& context) {
            const auto* player = reachService<PlayerService>(context, "PlayerService");
            // With no player the volume is taken as 1.0, so a missing player is not reported as a
            // lowered volume.
            return exclusiveNow(reachService<aulo::ExclusiveOutput>(context, "ExclusiveOutput"), player ? player->volume() : 1.0);
        });
    SettingRowPtr exclusive = settingSwitch(
        {.id = QStringLiteral("output.exclusive"), .label = QStringLiteral("Exclusive mode"),
         .desc = QStringLiteral("Kestrand takes your speakers or DAC for itself while it plays, and sends each song exactly "
                                "as the file is. Other apps can\u2019t play sound through it until you pause."),
         .keywords = exclusiveWords,
         .children = {exclusiveNowRow},
         .blockedWhen = blockedWhileCasting},
        &AppSettings::exclusiveOutput, &AppSettings::setExclusiveOutput, false);
    SettingGroup output = titledGroup(QStringLiteral("output"), QStringLiteral("Output"), std::nullopt, {exclusive});
    // Copied out of facts so that the lambda holds a bool of its own. Capturing facts by reference
    // would leave it pointing at a local variable of settingsPages once that returns.
    const bool hasExclusive = facts.exclusiveOutput;
    // Hides the whole group, title included, where the run has no exclusive output. It must be set
    // before the page is put together below, because the group is copied into the page and a later
    // change would miss that copy.
    output.shownWhen = [hasExclusive](const SettingsContext&) -> std::optional<bool> { return hasExclusive; };

    // The home and away rows have the same options but separate settings. At home the default is
    // the file as it is; away it is high, one step down.
    SettingRowPtr local = settingChoice<ks::StreamQuality>(
        {.id = QStringLiteral("quality.local"), .label = QStringLiteral("Quality at home"),
         .desc = QStringLiteral("When the server is on your network."),
         .keywords = searchWords({"bitrate", "transcode", "lan"})},
        RowKind::seg, qualityOptions(), &AppSettings::localQuality, &AppSettings::setLocalQuality,
        ks::StreamQuality::original);
    SettingRowPtr remote = settingChoice<ks::StreamQuality>(
        {.id = QStringLiteral("quality.remote"), .label = QStringLiteral("Quality away"),
         .desc = QStringLiteral("When streaming over the internet. Lower is safer on a weak connection."),
         .keywords = searchWords({"bitrate", "transcode", "remote", "mobile", "data"})},
        RowKind::seg, qualityOptions(), &AppSettings::remoteQuality, &AppSettings::setRemoteQuality,
        ks::StreamQuality::high);
    // This row and the fixed codec row below share a label and have opposite conditions: two or
    // more codecs on offer show this choice, one or none shows the plain fact. Keep the two tests
    // in step, or both rows could appear at once, or neither. shownWhen stands before id because
    // designated initializers must follow the order in which the fields are declared.
    SettingRowPtr codec = settingChoice<ks::StreamCodec>(
        {.shownWhen = [](const SettingsContext& context) -> std::optional<bool> {
             return offeredCodecs(connectedServers(context)).size() >= 2;
         },
         .id = QStringLiteral("quality.codec"), .label = QStringLiteral("Transcode to"),
         .keywords = searchWords({"codec", "opus", "mp3", "format", "gapless", "transcode"})},
        RowKind::seg,
        {{.value = ks::StreamCodec::opus, .label = QStringLiteral("Opus"),
          .desc = QStringLiteral("Joins an album\u2019s tracks with no gap between them.")},
         {.value = ks::StreamCodec::mp3, .label = QStringLiteral("MP3"),
          .desc = QStringLiteral("Every server has it, but it pauses for a moment at each change of track.")}},
        &AppSettings::transcodeCodec, &AppSettings::setTranscodeCodec, ks::StreamCodec::opus);
    // Has an id of its own although it takes the place of the choice above, since both rows are in
    // the group at the same time and their conditions decide which one is seen.
    SettingRowPtr codecFixed = factRow(
        {.shownWhen = [](const SettingsContext& context) -> std::optional<bool> {
             return offeredCodecs(connectedServers(context)).size() < 2;
         },
         .id = QStringLiteral("quality.codecFixed"), .label = QStringLiteral("Transcode to"),
         .keywords = searchWords({"codec", "opus", "mp3", "format", "transcode"})},
        [](const SettingsContext& context) { return fixedCodecFact(connectedServers(context)); });
    // The row supplies no text of its own; it names a QML file to load and passes it no
    // properties.
    SettingRowPtr streamNow = controlRow(
        {.id = QStringLiteral("quality.now"), .label = QStringLiteral("Now playing"),
         .desc = QStringLiteral("What the playing track streams as."),
         .keywords = searchWords({"codec", "format", "transcode", "opus", "mp3", "flac"})},
        [](const SettingsContext&) {
            return SettingView{QUrl(QStringLiteral("qrc:/Kestrand/ui/settings/panels/StreamNowControl.qml")), {}};
        });
    // The list of servers is built when the text is asked for, so it reflects the connections at
    // that time.
    SettingRowPtr connection = factRow(
        {.id = QStringLiteral("quality.connection"), .label = QStringLiteral("Connection"),
         .desc = QStringLiteral("A change of quality applies from the next track.")},
        [](const SettingsContext& context) { return connectionsText(connectedServers(context)); });

    return SettingPageDef{
        .page = SettingsPage::audio,
        .title = QStringLiteral("Audio"),
        .icon = QStringLiteral("headphones"),
        .desc = QStringLiteral("How music sounds: the equalizer, the volume evened out from one track to the next, and how it "
                               "streams from your server."),
        .groups = {
            output,
            eqSettingsGroup(),
            titledGroup(QStringLiteral("loudness"), QStringLiteral("Loudness leveling"),
                        QStringLiteral("Uses the loudness your library has measured: Plex\u2019s or Jellyfin\u2019s analysis, "
                                       "or ReplayGain tags."),
                        {levellingRows()}),
            titledGroup(QStringLiteral("quality"), QStringLiteral("Streaming quality"),
                        QStringLiteral("Original sends the file as it is. The others ask the server for a smaller copy."),
                        {local, remote, codec, codecFixed, streamNow, connection}),
        }};
}

// Most rows here tie one switch to one getter and setter of AppSettings through settingSwitch.
// Child rows are made before their parents, as a parent takes its children when it is built.
SettingPageDef libraryPage(const SettingsRunFacts& facts) {
    SettingRowPtr sampleRate = settingSwitch(
        {.id = QStringLiteral("format.sampleRate"), .label = QStringLiteral("Sampling rate"),
         .desc = QStringLiteral("Adds the sample rate, as the 96 in FLAC 24/96."),
         .keywords = searchWords({"khz", "sample rate", "hz", "format tags", "quality"})},
        &AppSettings::showFormatSampleRate, &AppSettings::setShowFormatSampleRate, true);
    SettingRowPtr bitrate = settingSwitch(
        {.id = QStringLiteral("format.bitrate"), .label = QStringLiteral("Bitrate"),
         .desc = QStringLiteral("Adds how much data plays each second, as the 320 in MP3 44.1 \u00B7 320."),
         .keywords = searchWords({"kbps", "bit rate", "format tags", "quality"})},
        &AppSettings::showFormatBitrate, &AppSettings::setShowFormatBitrate, true);
    // A choice between two bool values instead of a switch, so that each side can have a name and
    // a description. True comes first and is the default.
    SettingRowPtr colours = settingChoice<bool>(
        {.id = QStringLiteral("format.colours"), .label = QStringLiteral("Colors"),
         .keywords = searchWords({"color", "colour", "grey", "gray", "greyscale", "grayscale", "codec", "badge",
                                  "format tags", "flac", "mp3"})},
        RowKind::seg,
        {{.value = true, .label = QStringLiteral("Color"),
          .desc = QStringLiteral("Each codec in a color of its own, so FLAC, MP3 and AAC stand apart.")},
         {.value = false, .label = QStringLiteral("Grey"), .desc = QStringLiteral("Every codec in grey. Hi-res still stands out.")}},
        &AppSettings::formatColours, &AppSettings::setFormatColours, true);
    SettingRowPtr show = settingSwitch(
        {.id = QStringLiteral("format.show"), .label = QStringLiteral("Show format tags"),
         .desc = QStringLiteral("The file type, such as FLAC or MP3, on the player bar and in track lists."),
         .keywords = searchWords({"codec", "quality", "badge", "flac", "mp3", "hi-res", "lossless", "format column"}),
         .children = {sampleRate, bitrate, colours}},
        &AppSettings::showFormat, &AppSettings::setShowFormat, true);

    // Taken by value for the lambda below, which can be called after facts is gone.
    const bool browser = facts.chromiumBrowser;
    // On by default although its parent, the online artwork switch, is off by default. Turning on
    // the parent therefore includes Spotify unless this row was turned off.
    SettingRowPtr spotify = settingSwitch(
        {.id = QStringLiteral("artwork.spotify"), .label = QStringLiteral("Search Spotify too"),
         .desc = QStringLiteral("Covers up to 2000 px, and the photos artists put on their own profiles. Spotify is searched "
                                "in a browser no one sees."),
         .keywords = searchWords({"spotify", "cover", "album art", "artist photo", "artist image", "header", "gallery",
                                  "high resolution", "hi-res"}),
         .blockedWhen = [browser](const AppSettings&) -> std::optional<SettingBlock> {
             // An empty result means not blocked. The answer depends on the browser found for this
             // run and not on the settings passed in, so a browser installed later counts once the
             // facts are read again.
             if (browser) return std::nullopt;
             return SettingBlock{QStringLiteral("Needs Chrome, Edge, Brave or Chromium installed."), std::nullopt, {}};
         }},
        &AppSettings::findArtworkOnSpotify, &AppSettings::setFindArtworkOnSpotify, true);
    SettingRowPtr artwork = settingSwitch(
        {.id = QStringLiteral("artwork.online"), .label = QStringLiteral("Find artwork online"),
         .desc = QStringLiteral("Lets Edit metadata look up covers, artist photos and artist backgrounds, sending artist and "
                                "album names to Apple Music, YouTube Music, Spotify, MusicBrainz and Wikimedia."),
         .keywords = searchWords({"cover", "album art", "artist image", "photo", "musicbrainz", "cover art archive",
                                  "wikimedia", "wikipedia", "spotify", "apple", "itunes", "youtube", "background",
                                  "internet", "privacy"}),
         .notices = {internetNotice()},
         .children = {spotify}},
        &AppSettings::findArtworkOnline, &AppSettings::setFindArtworkOnline, false);

    // Reads one setting but stores through storeSuggestOnline, so using the switch in either
    // direction also puts away the offer shown elsewhere in the app.
    SettingRowPtr suggestions = switchRow(
        {.id = QStringLiteral("suggestions.online"), .label = QStringLiteral("Not in your library yet"),
         .desc = QStringLiteral("Ends each playlist with similar artists you don\u2019t have, sending a few of its artists\u2019 "
                                "names to MusicBrainz and ListenBrainz."),
         .keywords = searchWords({"suggestions", "suggest", "music you don't have", "recommend", "recommendations",
                                  "similar artists", "discover", "listenbrainz", "musicbrainz", "playlist", "internet",
                                  "privacy"}),
         .notices = {internetNotice()}},
        {.get = [](const AppSettings& s) { return s.suggestOnline(); }, .set = storeSuggestOnline, .defaultValue = false});
    SettingRowPtr radio = settingSwitch(
        {.id = QStringLiteral("radio.online"), .label = QStringLiteral("Similar artists"),
         .desc = QStringLiteral("Lets a radio play artists you have that are like the one it started from, sending that name "
                                "to MusicBrainz and ListenBrainz."),
         .keywords = searchWords({"radio", "station", "instant mix", "mix", "similar artists", "recommend", "listenbrainz",
                                  "musicbrainz", "internet", "privacy"}),
         .notices = {internetNotice()}},
        &AppSettings::radioOnline, &AppSettings::setRadioOnline, false);
    // Off by default, so deleting files has to be allowed by choice.
    SettingRowPtr deleteFiles = settingSwitch(
        {.id = QStringLiteral("files.delete"), .label = QStringLiteral("Allow deleting files"),
         .desc = QStringLiteral("Adds Delete file to the right-click menu of tracks and selected tracks, for music in folders "
                                "on this computer, on a KS Server you own, and on a Plex server you own that allows media "
                                "deletion."),
         .keywords = searchWords({"remove", "delete", "trash", "erase", "right click", "ks server", "plex"})},
        &AppSettings::deleteFilesOn, &AppSettings::setDeleteFilesOn, false);

    SettingGroup formats = titledGroup(QStringLiteral("format"), QStringLiteral("Format tags"),
                                       QStringLiteral("Small labels that show a file\u2019s quality next to the track."), {show});
    // titledGroup has no parameter for a preview, so it is added afterwards. This has to happen
    // before the group is copied into the page below.
    formats.preview = [](const SettingsContext&) {
        return SettingView{QUrl(QStringLiteral("qrc:/Kestrand/ui/settings/panels/FormatPreview.qml")), {}};
    };
    // A panel with search words of its own, since the label alone would not match terms such as
    // "skip" or "interlude".
    SettingRowPtr turnedOff = panelRow(
        {.id = QStringLiteral("library.turnedOff"), .label = QStringLiteral("Turned off"),
         .keywords = searchWords({"turn off", "turn on", "skip", "exclude", "never play", "don't play", "spoken word",
                                  "interlude", "hide", "disable"})},
        [](const SettingsContext&) {
            return SettingView{QUrl(QStringLiteral("qrc:/Kestrand/ui/settings/panels/TurnedOffPanel.qml")), {}};
        });

    // Groups appear in this order. Artwork, suggestions and radio each have a parent row of their
    // own that is off by default and carries the internet notice.
    return SettingPageDef{
        .page = SettingsPage::library,
        .title = QStringLiteral("Library"),
        .icon = QStringLiteral("library"),
        .desc = QStringLiteral("How your music is labelled and dressed up."),
        .groups = {
            formats,
            titledGroup(QStringLiteral("artwork"), QStringLiteral("Artwork"), std::nullopt, {artwork}),
            titledGroup(QStringLiteral("playlists"), QStringLiteral("Playlists"), std::nullopt, {suggestions}),
            titledGroup(QStringLiteral("radio"), QStringLiteral("Radio"), std::nullopt, {radio}),
            titledGroup(QStringLiteral("files"), QStringLiteral("Music files"),
                        QStringLiteral("What the app may do to the files themselves."), {deleteFiles}),
            titledGroup(QStringLiteral("off"), QStringLiteral("Turned off"),
                        QStringLiteral("Still in your library, but albums, artists, playlists and shuffle skip them. Picked "
                                       "on its own, one still plays."),
                        {turnedOff}),
        }};
}

} // namespace app
