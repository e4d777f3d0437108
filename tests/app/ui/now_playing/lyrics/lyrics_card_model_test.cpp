// The lyrics card's rules over the real lyrics service and player: its body for each state of the
// service, its footer and menu, which track it shows, and when it looks the next track up.
#include "app/ui/now_playing/lyrics/lyrics_card_model.h"
#include "app/ui/now_playing/lyrics/synced_lyrics_model.h"
#include "tests/app/ui/now_playing/lyrics/lyrics_card_fixture.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

using app::LyricsCardAction;
using kstest::runUntil;

// Each test starts with one card bound to the fixture's lyrics service. Tests drive that service
// with lyrics.show(), or a player in the last test, and then read what the card exposes.
class LyricsCardRules : public kstest::LyricsCardTest {
protected:
    // The base fixture is set up before the card is given its service and its way to the library.
    void SetUp() override {
        LyricsCardTest::SetUp();
        // The library goes in as a callback, so a later change of the fixture, such as connected =
        // false, can reach the card without handing it over again.
        card.setLibrary([this] { return combined(); });
        card.setService(&lyrics);
    }
    // The card is a member and still exists while the base fixture tears down, so it lets go of
    // the service before that starts.
    void TearDown() override {
        card.setService(nullptr);
        LyricsCardTest::TearDown();
    }
    // Answers arrive through the event loop, so this keeps the loop running until the card has the
    // wanted body, and gives false if it never gets there.
    bool bodyIs(const QString& body) {
        return kstest::runUntil([&] { return card.body() == body; });
    }
    // Flattens a menu to its texts, with a dash for each divider, so one comparison covers the
    // entries, their order and the grouping.
    QStringList labels(const QList<app::FxMenuEntry>& entries) const {
        QStringList all;
        for (const app::FxMenuEntry& entry : entries) all.append(entry.divider ? QStringLiteral("—") : entry.label);
        return all;
    }
    // An action without an id yields an empty string instead of being skipped, so it would still
    // show in the comparison.
    QStringList actionIds() const {
        QStringList ids;
        for (const QVariant& action : card.actions()) ids.append(action.toMap().value(QStringLiteral("id")).toString());
        return ids;
    }

    app::LyricsCardModel card;
};

// A single card goes through the states in turn. Apart from the online search, each step shows a
// track with a new id, so no step can pass on the answer of the one before.
TEST_F(LyricsCardRules, theBodyShowsEachStateOfTheLyricsService) {
    EXPECT_EQ(card.body(), QStringLiteral("idle")); // nothing loaded: an empty body
    EXPECT_FALSE(card.footer());

    // Loading: the drawing alone.
    server.holdAnswers();
    const ks::Track harbour = serverTrack(QStringLiteral("1"));
    // The server holds its answers back, which keeps the loading state in place long enough to be
    // checked. The body is read without waiting, so it has to change within show() itself.
    lyrics.show(harbour);
    EXPECT_EQ(card.body(), QStringLiteral("loading"));
    EXPECT_TRUE(card.illustration());
    EXPECT_TRUE(card.title().isEmpty());
    EXPECT_FALSE(card.footer());
    server.releaseAnswers();
    // Nothing was stored for track 1, so the released answer leads to "none".
    ASSERT_TRUE(bodyIs(QStringLiteral("none")));
    // Nothing on the server, LRCLIB not asked: the server's words, and the offer to search.
    EXPECT_EQ(card.text(), QStringLiteral("None found for this track on Living room. Lyrics the server has for a track "
                                          "show here."));
    EXPECT_EQ(actionIds(), (QStringList{QStringLiteral("addFile"), QStringLiteral("paste"), QStringLiteral("searchOnline")}));
    EXPECT_TRUE(card.settingsLink());
    EXPECT_FALSE(card.footer());

    // Search online: LRCLIB has synced lyrics.
    card.run(QStringLiteral("searchOnline"));
    ASSERT_TRUE(bodyIs(QStringLiteral("synced")));
    ASSERT_NE(card.follower(), nullptr);
    EXPECT_EQ(card.follower()->rows()->rowCount(), 4); // three lines and the pause of the long gap
    EXPECT_TRUE(card.footer());
    EXPECT_EQ(card.attribution(), QStringLiteral("From LRCLIB"));
    EXPECT_FALSE(card.notSynced());

    // Server lyrics: plain with a provider, instrumental, and found without lines.
    ks::Lyrics plain = lyricsOf(QStringLiteral("First light\nSecond wave"));
    plain.origin = QStringLiteral("LyricFind");
    plain.creditLines = {QStringLiteral("Written by M. Holt")};
    server.lyricsByTrackId.insert(QStringLiteral("2"), plain);
    lyrics.show(serverTrack(QStringLiteral("2")));
    ASSERT_TRUE(bodyIs(QStringLiteral("plain")));
    // Only timed lyrics have a follower. It was set for the synced lyrics above and has to be gone
    // once plain ones show.
    EXPECT_EQ(card.follower(), nullptr);
    EXPECT_EQ(card.plainText(), QStringLiteral("First light\nSecond wave"));
    EXPECT_EQ(card.attribution(), QStringLiteral("From LyricFind on Living room"));
    EXPECT_EQ(card.credits(), QStringList{QStringLiteral("Written by M. Holt")});
    EXPECT_TRUE(card.notSynced());

    // The flag alone makes this instrumental: it has no lines, just as the empty lyrics further
    // down, which end as "none".
    ks::Lyrics instrumental;
    instrumental.instrumental = true;
    instrumental.source = ks::LyricsSource::server;
    server.lyricsByTrackId.insert(QStringLiteral("3"), instrumental);
    lyrics.show(serverTrack(QStringLiteral("3")));
    ASSERT_TRUE(bodyIs(QStringLiteral("instrumental")));
    EXPECT_EQ(card.title(), QStringLiteral("Instrumental"));
    EXPECT_TRUE(card.actions().isEmpty());
    EXPECT_FALSE(card.illustration());
    EXPECT_EQ(card.attribution(), QStringLiteral("From Living room"));
    EXPECT_FALSE(card.notSynced());

    // Here the server does have an entry, but one without lines. Unlike track 1, for which it had
    // none, the card keeps its footer so the entry can be replaced, and the online search is not
    // among the actions.
    ks::Lyrics empty;
    empty.source = ks::LyricsSource::server;
    server.lyricsByTrackId.insert(QStringLiteral("4"), empty);
    lyrics.show(serverTrack(QStringLiteral("4")));
    ASSERT_TRUE(bodyIs(QStringLiteral("none")));
    EXPECT_EQ(actionIds(), (QStringList{QStringLiteral("addFile"), QStringLiteral("paste")})); // no search offered
    EXPECT_TRUE(card.footer());
    EXPECT_EQ(labels(card.footerEntries()), QStringList{QStringLiteral("Replace…")}); // nothing to copy

    // Failures: the server's, then LRCLIB's, then no library at all.
    server.failOn(QStringLiteral("lyrics"), QStringLiteral("The server did not answer."), 1);
    // A failing server leaves only retry, with no offer to add lyrics, since it is not known
    // whether the server has some.
    lyrics.show(serverTrack(QStringLiteral("5")));
    ASSERT_TRUE(bodyIs(QStringLiteral("failed")));
    EXPECT_EQ(card.title(), QStringLiteral("Couldn't reach Living room for lyrics."));
    EXPECT_EQ(actionIds(), QStringList{QStringLiteral("retry")});
    EXPECT_FALSE(card.footer());

    // With online search on, LRCLIB is asked without the user choosing it. Nothing is stored for
    // track 6, so the lookup gets past the server and meets the 400.
    online = true;
    lrclibServer.failNext(QStringLiteral("/api/get"), kstest::TestHttpServer::Reply::withStatus(400));
    lyrics.show(serverTrack(QStringLiteral("6")));
    ASSERT_TRUE(bodyIs(QStringLiteral("failed")));
    EXPECT_EQ(card.title(), QStringLiteral("Couldn't reach LRCLIB for lyrics."));
    // The server has already answered when LRCLIB fails, so adding lyrics by hand is offered
    // beside retry.
    EXPECT_EQ(actionIds(), (QStringList{QStringLiteral("retry"), QStringLiteral("addFile"), QStringLiteral("paste")}));

    connected = false;
    // This is a track of the folders, so the title speaks of the folder and names no server.
    lyrics.show(track(QStringLiteral("7")));
    ASSERT_TRUE(bodyIs(QStringLiteral("failed")));
    EXPECT_EQ(card.title(), QStringLiteral("Couldn't read lyrics from this folder."));
    EXPECT_EQ(actionIds(), QStringList{QStringLiteral("retry")});
}

// A 404 from LRCLIB counts as an answer, "none either", whereas the 400 in the test above counts
// as a failure.
TEST_F(LyricsCardRules, aTrackOfTheFoldersSpeaksOfTheFolderAndLrclibWhenItWasAsked) {
    online = true;
    lrclibServer.failNext(QStringLiteral("/api/get"),
                          kstest::TestHttpServer::Reply::json(R"({"code":404,"name":"TrackNotFound"})", 404));
    lyrics.show(track(QStringLiteral("8"), QStringLiteral("a1"), QStringLiteral("r1"), 40));
    ASSERT_TRUE(bodyIs(QStringLiteral("none")));
    EXPECT_EQ(card.text(), QStringLiteral("None found for this track in this folder, and LRCLIB has none either. "
                                          "Kestrand reads a matching .lrc file next to the audio, or embedded lyrics "
                                          "tags."));
    // The link leads to the online search setting, which is already on here.
    EXPECT_FALSE(card.settingsLink());
}

TEST_F(LyricsCardRules, theFooterMenuReplacesRemovesWhatTheUserAddedAndCopies) {
    const ks::Track harbour = serverTrack(QStringLiteral("1"));
    server.lyricsByTrackId.insert(QStringLiteral("1"), lyricsOf(QStringLiteral("[00:01.00] One\n[00:02.00] Two")));
    lyrics.show(harbour);
    ASSERT_TRUE(bodyIs(QStringLiteral("synced")));
    // These lyrics came from the server, so there is no entry to remove them.
    EXPECT_EQ(labels(card.footerEntries()), (QStringList{QStringLiteral("Replace…"), QStringLiteral("—"),
                                                         QStringLiteral("Copy lyrics")}));
    // The submenu is built by calling it, so it is fetched from the entry and then compared like
    // any other menu.
    const QList<app::FxMenuEntry> replace = card.footerEntries().first().submenu();
    EXPECT_EQ(labels(replace), (QStringList{QStringLiteral("Add .lrc file…"), QStringLiteral("Paste lyrics")}));
    card.copyLyrics();
    // The copy leaves the time stamps out: "[00:01.00] One" goes to the clipboard as "One".
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("One\nTwo"));

    // Lyrics the user added can be taken off again; the footer of the new answer asks.
    const auto added = kstest::runTask(lyrics.addLyrics(harbour, QStringLiteral("Mine"), app::UserLyricsFrom::pasted,
                                                        [](QString, QStringList) -> QCoro::Task<bool> { co_return true; }));
    ASSERT_TRUE(added.has_value());
    ASSERT_TRUE(bodyIs(QStringLiteral("plain")));
    EXPECT_EQ(card.attribution(), QStringLiteral("Added by you"));
    // Whether the lyrics can be removed is found out after they show, so it needs a wait of its
    // own before the menu is read.
    ASSERT_TRUE(kstest::runUntil([&] { return card.removable(); }));
    EXPECT_EQ(labels(card.footerEntries()), (QStringList{QStringLiteral("Replace…"), QStringLiteral("Remove lyrics I added"),
                                                         QStringLiteral("—"), QStringLiteral("Copy lyrics")}));
}

// Only this test connects a player. From here on the card takes its track from playback and not
// from lyrics.show().
TEST_F(LyricsCardRules, theCardShowsWhatPlaysAndLooksTheNextTrackUpOncePlaybackPassesTenSeconds) {
    card.setPlayer(&service());
    const QList<ks::Track> album = {serverTrack(QStringLiteral("1")), serverTrack(QStringLiteral("2"))};
    server.lyricsByTrackId.insert(QStringLiteral("1"), lyricsOf(QStringLiteral("First light")));
    server.lyricsByTrackId.insert(QStringLiteral("2"), lyricsOf(QStringLiteral("Second wave")));
    playTracks(album);
    ASSERT_TRUE(bodyIs(QStringLiteral("plain")));
    EXPECT_EQ(card.plainText(), QStringLiteral("First light"));
    // Counts the lookups the fake server received for one track id, which tells a fetched answer
    // from a kept one.
    const auto lookupsOf = [&](const QString& raw) { return int(server.callsTo(QStringLiteral("lyrics")).count(raw)); };
    EXPECT_EQ(lookupsOf(QStringLiteral("2")), 0);

    // Hidden, the card fetches nothing when playback passes 10 s.
    card.setOnScreen(false);
    run(service().seek(std::chrono::seconds(12)));
    // Waiting for a position beyond the 12 s of the seek shows that playback moves on, so the card
    // had its chance to look the next track up.
    ASSERT_TRUE(runUntil([&] { return service().positionNow() > std::chrono::seconds(12); }));
    // The condition is never true, so this simply runs the event loop for 300 ms. A lookup that
    // must not happen needs time in which it could.
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(lookupsOf(QStringLiteral("2")), 0);
    // Shown again later, the next position event fetches the next track, once.
    card.setOnScreen(true);
    ASSERT_TRUE(runUntil([&] { return lookupsOf(QStringLiteral("2")) == 1; }));
    // Going back to 1 s and past ten seconds again must not ask a second time for the same next
    // track.
    run(service().seek(std::chrono::seconds(1)));
    run(service().seek(std::chrono::seconds(14)));
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(lookupsOf(QStringLiteral("2")), 1);
    // The early lookup only keeps its answer; the card goes on showing the track that plays.
    EXPECT_EQ(card.plainText(), QStringLiteral("First light"));

    // The next entry plays: its answer was kept, and is shown without a new lookup.
    run(service().next());
    // Entries count from 0, so 1 is the second track.
    ASSERT_TRUE(settlesAt(1));
    ASSERT_TRUE(runUntil([&] { return card.plainText() == QStringLiteral("Second wave"); }));
    EXPECT_EQ(lookupsOf(QStringLiteral("2")), 1);
}

} // namespace
