/*
 * Holds the small helpers that the other settings pages build their rows and groups with, and the
 * Sources and Playback pages themselves. The helpers turn plain pieces, such as a pair of member
 * pointers or a list of literals, into the types a page is made of. Rows that depend on a service
 * look it up through the context each time they are called, so they follow accounts being
 * connected, refused or given a queue without the page being built again.
 */
#include "app/scrobble/last_fm_scrobbler.h"
#include "app/scrobble/listen_brainz_scrobbler.h"
#include "app/ui/settings/settings_readouts.h"
#include "app/ui/settings/settings_registry_rows.h"

namespace app {

// Made in one place so that every row that goes online carries the same words and icon. The last
// field is left empty, so the notice has no condition, unlike the one on the crash reports row,
// which passes a test there.
SettingNotice internetNotice() { return SettingNotice{QStringLiteral("Uses the internet"), QStringLiteral("globe"), {}}; }

// The short way to make a switch that maps to one getter and one setter of AppSettings. A row that
// has to do more when it changes, such as storing two settings, uses switchRow and writes its own
// lambdas.
SettingRowPtr settingSwitch(RowBase base, bool (AppSettings::*get)() const, QCoro::Task<void> (AppSettings::*set)(bool),
                            bool byDefault) {
    // The member pointers are captured by value and called on whichever settings object is passed
    // in, so the row is not bound to one instance. The task from the setter goes back to the
    // caller, who can wait for the store to finish.
    return switchRow(std::move(base), {.get = [get](const AppSettings& settings) { return (settings.*get)(); },
                                       .set = [set](AppSettings& settings, bool on) { return (settings.*set)(on); },
                                       .defaultValue = byDefault});
}

// Turns literals into the list that a row's keywords take, keeping their order. The text is read
// as UTF-8, so words with accents come through, and it is copied, so the list need not outlive the
// call.
QStringList searchWords(std::initializer_list<const char*> list) {
    QStringList texts;
    for (const char* word : list) texts.append(QString::fromUtf8(word));
    return texts;
}

// Fills in the four parts that most groups need and leaves the rest at their defaults. A group
// that wants more, such as a condition, a preview, a trailing view or no card, has it set on the
// returned value before that is placed in a page.
SettingGroup titledGroup(QString id, std::optional<QString> title, std::optional<QString> desc, QList<SettingRowPtr> rows) {
    SettingGroup group;
    group.id = std::move(id);
    group.title = std::move(title);
    group.desc = std::move(desc);
    group.rows = std::move(rows);
    return group;
}

// Has the shape blockedWhen expects, so rows can name it directly. An empty result means the row
// can be used; while casting, the block carries the reason to show.
std::optional<SettingBlock> blockedWhileCasting(const AppSettings& settings) {
    if (!settings.castingTo()) return std::nullopt;
    return SettingBlock{QStringLiteral("Not used on a speaker."), std::nullopt, {}};
}

namespace {

// ListenBrainz counts as connected while it holds the user's token and the service has not refused it.
bool listenBrainzConnected(const SettingsContext& context) {
    // The service may be missing, so the pointer is tested before the token and the refusal are
    // read. A missing service counts as not connected.
    const auto* scrobbler = reachService<ListenBrainzScrobbler>(context, "ListenBrainzScrobbler");
    return scrobbler && scrobbler->hasToken() && !scrobbler->refused();
}

// Last.fm: the user's own key with its secret and a session, not refused.
bool lastFmConnected(const SettingsContext& context) {
    // The order of the tests matters: the scrobbler is checked before its key, and the key before
    // the two strings in it, since each test guards the reads that follow. A key with no session
    // yet is not enough, so the send row stays hidden until signing in is complete.
    const auto* scrobbler = reachService<LastFmScrobbler>(context, "LastFmScrobbler");
    return scrobbler && scrobbler->key() && !scrobbler->key()->apiKey.isEmpty() && !scrobbler->key()->secret.isEmpty() &&
           scrobbler->sessionKey() && !scrobbler->refused();
}

// The template argument is the type the service is returned as and the string is the name it is
// looked up by, so a caller has to give a pair that belongs together.
template <typename Scrobbler>
int waitingOf(const SettingsContext& context, const char* type) {
    const auto* scrobbler = reachService<Scrobbler>(context, type);
    // A missing service has nothing waiting and gives 0, which hides the row. The size is cast to
    // int because that is what the count function returns.
    return scrobbler ? int(scrobbler->queue().size()) : 0;
}

// Builds the waiting row for either scrobbling service; the caller supplies the id, the text and a
// way to count.
SettingRowPtr waitingRow(QString id, QString desc, std::function<int(const SettingsContext&)> count) {
    // The same count decides both whether the row shows and what it says. At 0 it is hidden; at 3
    // it appears with the wording playsWaiting gives for 3. It does not ask whether the account is
    // connected, so plays left over after a refusal are still shown.
    return factRow({.shownWhen = [count](const SettingsContext& context) -> std::optional<bool> { return count(context) > 0; },
                    .id = std::move(id),
                    .label = QStringLiteral("Waiting to send"),
                    .desc = std::move(desc),
                    .keywords = searchWords({"offline", "queue", "pending", "scrobble"})},
                   [count](const SettingsContext& context) { return playsWaiting(count(context)); });
}

} // namespace

namespace {

// A view of the Sources page over the app state, the settings and the artists pass of this run.
SettingView sourcesView(const SettingsContext& context, const char* file) {
    // The services are asked for as plain QObjects, so their headers are not needed here and QML
    // can use them through the variants. The property names are the ones the views must declare.
    QVariantMap properties{{QStringLiteral("appState"), QVariant::fromValue(reachService<QObject>(context, "AppState"))},
                           {QStringLiteral("settings"), QVariant::fromValue<QObject*>(context.settings)},
                           {QStringLiteral("artistsPass"), QVariant::fromValue(reachService<QObject>(context, "ArtistsPass"))}};
    // file is the bare name of a QML file in the sources folder, so "FoldersPanel.qml" ends up as
    // the last part of the address.
    return SettingView{QUrl(QStringLiteral("qrc:/Kestrand/ui/settings/sources/") + QString::fromLatin1(file)), properties};
}

} // namespace

// Has no stored switches: its rows are panels, and what they work on reaches them through
// sourcesView. The lists of search words are long because the panels do far more than their labels
// say.
SettingPageDef sourcesPage() {
    SettingRowPtr servers = panelRow(
        {.id = QStringLiteral("sources.server"), .label = QStringLiteral("Servers"),
         .keywords = searchWords({"plex", "navidrome", "subsonic", "jellyfin", "emby", "ks server", "setup code", "account",
                                  "sign in", "sign out", "disconnect", "connect", "add", "remove", "retry", "servers",
                                  "library", "libraries", "rename", "audiobook", "audiobooks", "book", "books", "bookshelf",
                                  "spoken word", "library type", "hide", "turn off", "tags", "read tags", "composer",
                                  "composers", "conductor", "conductors", "bpm", "files", "tags from the files", "metadata"})},
        [](const SettingsContext& context) {
            // Kept in a variable because this panel needs one property more than the other Sources
            // views, added before the view is returned.
            SettingView view = sourcesView(context, "ServerPanel.qml");
            // A KS Server that refuses a sign-out says why as a notice.
            view.properties.insert(QStringLiteral("notices"), QVariant::fromValue(reachService<QObject>(context, "Notices")));
            return view;
        });
    SettingRowPtr folders = panelRow(
        {.id = QStringLiteral("sources.folders"), .label = QStringLiteral("Folders and shares"),
         .keywords = searchWords({"folder", "share", "smb", "nas", "network", "unc", "scan", "rescan", "add", "remove",
                                  "rename", "audiobook", "audiobooks", "book", "books"})},
        [](const SettingsContext& context) { return sourcesView(context, "FoldersPanel.qml"); });
    SettingGroup serverGroup = titledGroup(
        QStringLiteral("server"), QStringLiteral("Media servers"),
        QStringLiteral("A library of audiobooks plays each album as a book: from where you left off, with chapters, speed "
                       "and a sleep timer, beside the queue rather than in it. Albums tagged with the Audiobook genre, and "
                       "m4b files, are books wherever they are."),
        {servers});
    // Turns off the card for this group alone. Like the trailing view below, it has to be set
    // before the groups are copied into the page.
    serverGroup.card = false;
    SettingGroup folderGroup = titledGroup(
        QStringLiteral("folders"), QStringLiteral("Folders and network shares"),
        QStringLiteral("Changes are picked up while Kestrand is open. Rescan finds what changed while it was closed."), {folders});
    // Adds a view beside the rows, built from the same properties as the folders panel so that
    // both work from the same app state.
    folderGroup.trailing = [](const SettingsContext& context) { return sourcesView(context, "FoldersTotal.qml"); };
    return SettingPageDef{
        .page = SettingsPage::sources,
        .title = QStringLiteral("Sources"),
        .icon = QStringLiteral("server"),
        .desc = QStringLiteral("Where Kestrand finds your music. Files are read where they are: nothing is moved or uploaded."),
        .groups = {serverGroup, folderGroup}};
}

// Builds queue, resume, scrobbling and lyrics rows. The two scrobbling services follow one
// pattern: an account panel that stays visible, a send switch that appears once connected, and a
// waiting row that appears while plays are held back.
SettingPageDef playbackPage() {
    SettingRowPtr pinned = settingSwitch(
        {.id = QStringLiteral("queue.pinned"), .label = QStringLiteral("Keep the queue open"),
         .desc = QStringLiteral("Pins it as a column beside the page instead of a panel over it."),
         .keywords = searchWords({"pin", "sidebar", "panel"})},
        &AppSettings::queuePinned, &AppSettings::setQueuePinned, false);
    // Off by default, so playing something adds it at the top of the queue and keeps what was
    // there.
    SettingRowPtr clearOnPlay = settingSwitch(
        {.id = QStringLiteral("queue.clearOnPlay"), .label = QStringLiteral("Clear the queue when playing"),
         .desc = QStringLiteral("Playing an album, a playlist or tracks replaces the queue instead of going to the top of it."),
         .keywords = searchWords({"replace", "keep", "up next", "empty", "top"})},
        &AppSettings::clearQueueOnPlay, &AppSettings::setClearQueueOnPlay, false);

    // Picks where playback starts and nothing more; the place of each track is kept under either
    // choice, so switching to "Where you left off" can use places from before the switch.
    SettingRowPtr tracksFrom = settingChoice<PlayFrom>(
        {.id = QStringLiteral("playback.tracksFrom"), .label = QStringLiteral("Play tracks from"),
         .desc = QStringLiteral("Where a track you stopped or skipped part of the way through starts the next time. Where "
                                "each was left is kept on this computer either way."),
         .keywords = searchWords({"resume", "remember position", "continue", "where i left off", "last position", "progress",
                            "start over"})},
        RowKind::seg,
        {{.value = PlayFrom::start, .label = QStringLiteral("The start")},
         {.value = PlayFrom::lastPlace, .label = QStringLiteral("Where you left off")}},
        &AppSettings::tracksFrom, &AppSettings::setTracksFrom, PlayFrom::start);
    // The same two values as for tracks but the opposite default, since a book is usually
    // continued. In both rows the default is listed first, so the options are in reverse order
    // here.
    SettingRowPtr booksFrom = settingChoice<PlayFrom>(
        {.id = QStringLiteral("books.from"), .label = QStringLiteral("Play books from"),
         .desc = QStringLiteral("Where a book starts when you play it again. Its place is kept either way, on its server "
                                "too where it can be."),
         .keywords = searchWords({"resume", "continue", "where i left off", "last position", "start over", "audiobook", "book"})},
        RowKind::seg,
        {{.value = PlayFrom::lastPlace, .label = QStringLiteral("Where you left off")},
         {.value = PlayFrom::start, .label = QStringLiteral("The start")}},
        &AppSettings::booksFrom, &AppSettings::setBooksFrom, PlayFrom::lastPlace);

    // Has no condition, unlike the send row below, because this panel is where an account gets
    // connected in the first place.
    SettingRowPtr listenBrainzAccount = panelRow(
        {.id = QStringLiteral("listenbrainz.account"), .label = QStringLiteral("ListenBrainz account"),
         .keywords = searchWords({"listenbrainz", "scrobble", "scrobbling", "scrobbler", "last.fm", "lastfm", "token",
                                  "user token", "api key", "key", "account", "connect", "listens", "history"})},
        [](const SettingsContext&) {
            return SettingView{QUrl(QStringLiteral("qrc:/Kestrand/ui/settings/accounts/ListenBrainzAccountPanel.qml")), {}};
        });
    // Hidden until the account is connected, though the setting behind it is on by default. A
    // newly connected account therefore sends listens unless the switch was turned off earlier;
    // hiding the row does not change the stored value.
    SettingRowPtr listenBrainzSend = settingSwitch(
        {.shownWhen = [](const SettingsContext& context) -> std::optional<bool> { return listenBrainzConnected(context); },
         .id = QStringLiteral("listenbrainz.send"), .label = QStringLiteral("Send your listens"),
         .desc = QStringLiteral("A track counts once you have heard half of it or four minutes, whichever comes first. If "
                                "your server already sends your plays to ListenBrainz, turn this off so none count twice."),
         .keywords = searchWords({"listenbrainz", "scrobble", "scrobbling", "now playing", "listens", "history", "pause", "privacy"}),
         .notices = {internetNotice()}},
        &AppSettings::listenBrainzOn, &AppSettings::setListenBrainzOn, true);
    // The type and the name passed to waitingOf both stand for the ListenBrainz service. The
    // lambda turns them into the plain count function that waitingRow takes.
    SettingRowPtr listenBrainzWaiting = waitingRow(
        QStringLiteral("listenbrainz.waiting"),
        QStringLiteral("Played while ListenBrainz couldn\u2019t be reached. They go as soon as it can be."),
        [](const SettingsContext& context) { return waitingOf<ListenBrainzScrobbler>(context, "ListenBrainzScrobbler"); });

    // Shown at all times, like the ListenBrainz account panel, so that the key and secret can be
    // entered before anything is connected.
    SettingRowPtr lastFmAccount = panelRow(
        {.id = QStringLiteral("lastfm.account"), .label = QStringLiteral("Last.fm account"),
         .keywords = searchWords({"last.fm", "lastfm", "last fm", "audioscrobbler", "scrobble", "scrobbling", "scrobbler",
                                  "api key", "shared secret", "secret", "key", "account", "connect"})},
        [](const SettingsContext&) {
            return SettingView{QUrl(QStringLiteral("qrc:/Kestrand/ui/settings/accounts/LastFmAccountPanel.qml")), {}};
        });
    // Follows the ListenBrainz switch but waits for a key, a secret and a session instead of one
    // token. Each service has its own setting, so one can be paused while the other goes on.
    SettingRowPtr lastFmSend = settingSwitch(
        {.shownWhen = [](const SettingsContext& context) -> std::optional<bool> { return lastFmConnected(context); },
         .id = QStringLiteral("lastfm.send"), .label = QStringLiteral("Send your scrobbles"),
         .desc = QStringLiteral("A track over 30 seconds counts once you have heard half of it or four minutes, whichever "
                                "comes first. If your server already scrobbles to Last.fm, turn this off so none count twice."),
         .keywords = searchWords({"last.fm", "lastfm", "scrobble", "scrobbling", "now playing", "history", "pause", "privacy"}),
         .notices = {internetNotice()}},
        &AppSettings::lastFmOn, &AppSettings::setLastFmOn, true);
    // Counts the Last.fm queue by itself, so a backlog at one service does not make the other's
    // row appear.
    SettingRowPtr lastFmWaiting = waitingRow(
        QStringLiteral("lastfm.waiting"),
        QStringLiteral("Played while Last.fm couldn\u2019t be reached. They go as soon as it can be."),
        [](const SettingsContext& context) { return waitingOf<LastFmScrobbler>(context, "LastFmScrobbler"); });

    // On by default, unlike the artwork, suggestion and radio lookups on the Library page, and so
    // it carries the internet notice from the start.
    SettingRowPtr lyricsOnline = settingSwitch(
        {.id = QStringLiteral("lyrics.online"), .label = QStringLiteral("Find lyrics online"),
         .desc = QStringLiteral("When a track has no lyrics in your library, Kestrand asks LRCLIB, a free community lyrics "
                                "site, sending the artist, title, album and length. Synced lyrics it finds are saved as .srt "
                                "files: next to the track when Kestrand can write there, and in Kestrand's own folder when it "
                                "can't."),
         .keywords = searchWords({"lrclib", "synced", "words", "karaoke", "internet", "privacy"}),
         .notices = {internetNotice()}},
        &AppSettings::findLyricsOnline, &AppSettings::setFindLyricsOnline, true);

    // Sets the order of the groups. In each scrobbling group the account panel comes first, so the
    // group still has a row when the send and waiting rows are both hidden.
    return SettingPageDef{
        .page = SettingsPage::playback,
        .title = QStringLiteral("Playback"),
        .icon = QStringLiteral("play"),
        .desc = QStringLiteral("What playing does to the queue, where tracks and books pick up again, where your listens are "
                               "sent, and lyrics."),
        .groups = {
            titledGroup(QStringLiteral("queue"), QStringLiteral("Queue"), std::nullopt, {pinned, clearOnPlay}),
            titledGroup(QStringLiteral("resume"), QStringLiteral("Resume"),
                        QStringLiteral("Where a track or a book picks up when you play it again."), {tracksFrom, booksFrom}),
            titledGroup(QStringLiteral("listenbrainz"), QStringLiteral("ListenBrainz"),
                        QStringLiteral("Keep a record of what you play on ListenBrainz, the open music listening site."),
                        {listenBrainzAccount, listenBrainzSend, listenBrainzWaiting}),
            titledGroup(QStringLiteral("lastfm"), QStringLiteral("Last.fm"),
                        QStringLiteral("Scrobble what you play to your Last.fm profile."), {lastFmAccount, lastFmSend, lastFmWaiting}),
            titledGroup(QStringLiteral("lyrics"), QStringLiteral("Lyrics"), std::nullopt, {lyricsOnline}),
        }};
}

} // namespace app
