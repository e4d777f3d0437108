/*
 * Runs the playlist operations of the Jellyfin backend against a fake server and compares what the
 * caller gets, what the server holds afterwards and which requests were sent. A test seeds
 * playlists with addPlaylist and, before it changes one by id, usually reads it, since removals
 * and moves take the ids that such a read hands out. Switches on the fake (shared entry ids,
 * misplaced moves, refused or foreign adds) are set before the call under test. Tasks run while
 * the fake clock is moved on, so pauses between checks cost no real time. Where requests are
 * counted, the log is often cleared first, so that the seeding read does not show up.
 */
#include "app/backends/jellyfin/jellyfin_backend.h"
#include "tests/app/backends/jellyfin/fake_jellyfin_server.h"
#include "tests/support/fake_clock.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

namespace {

using jellyfintest::FakeJellyfinServer;
using jellyfintest::Json;
using kstest::TestHttpServer;
using Reply = TestHttpServer::Reply;
using Request = TestHttpServer::Request;

// Fully decoded, so a list such as "a,b" compares as plain text. A missing parameter gives an
// empty string, which means that equality with a non-empty text also proves the parameter was
// sent.
QString playlistParam(const Request& request, const char* key) { return request.query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded); }

// Duplicates and order are kept: "a,b,a" gives three elements. Ids written this way must not
// contain a comma.
QStringList split(const char* text) { return QString::fromLatin1(text).split(u',', Qt::SkipEmptyParts); }

// One music library; the backend waits on a fake clock that jumps over every wait.
struct PlaylistServer {
    // The backend is loaded before the constructor returns, so a test starts with library m1
    // already known.
    explicit PlaylistServer(bool emby = false, bool administrator = true)
        : server({{QStringLiteral("m1"), QStringLiteral("Music"), 0}}, emby) {
        // Set before the backend is built, so that load() already meets the kind of account the
        // test asked for.
        server.administrator = administrator;
        backend = server.backend(&clock);
        kstest::runTask(backend->load());
    }

    // Takes the task by value and hands it on, so a task held in a variable has to be moved in. An
    // exception from the task reaches the caller.
    template <typename T>
    T run(QCoro::Task<T> task) {
        return jellyfintest::runAdvancing(std::move(task), clock);
    }

    // Gives the message of the ks::Error that the task ends with, or an empty string when it
    // succeeds. Any result is dropped, and an exception of another type passes through and fails
    // the test.
    template <typename T>
    QString failure(QCoro::Task<T> task) {
        try {
            run(std::move(task));
        } catch (const ks::Error& error) {
            return error.message();
        }
        return {};
    }

    // This is a real read through the backend: it adds requests to the log, and it hands out the
    // ids that later removals and moves are given. Some tests call it for that effect alone and
    // drop the list.
    QStringList shownIds(const QString& playlistId) {
        QStringList ids;
        for (const ks::PlaylistItem& entry : run(backend->playlistItems(playlistId))) ids.append(entry.itemId);
        return ids;
    }

    // The check reads of a playlist's entries since the requests were last cleared.
    int checkReads(const QString& playlistId) const {
        // A check read is told from an ordinary read by EnableUserData being "false". The method
        // is compared too, because adds and removals use the same path.
        int reads = 0;
        for (const Request& r : server.http.requestsFor(QStringLiteral("/Playlists/%1/Items").arg(playlistId)))
            if (r.method == "GET" && playlistParam(r, "EnableUserData") == u"false") ++reads;
        return reads;
    }

    // The order of the members matters: the backend holds a pointer to the clock and talks to the
    // server, so it is declared last and destroyed first.
    kstest::FakeClock clock;
    FakeJellyfinServer server;
    std::unique_ptr<app::JellyfinBackend> backend;
};

TEST(JellyfinPlaylists, ListsAudioPlaylistsAndReadsEntriesWithTheirOwnIds) {
    PlaylistServer f;
    // The fake numbers entries from e1, so tracks a, b, c become entries e1, e2, e3.
    f.server.addPlaylist(QStringLiteral("p1"), QStringLiteral("Mix"), split("a,b,c"));
    f.server.addPlaylist(QStringLiteral("p2"), QStringLiteral("Clips"), split("v"));
    // A playlist of another media type must not be listed, which leaves p1 as the single result.
    f.server.playlists[QStringLiteral("p2")].mediaType = QStringLiteral("Video");

    const QList<ks::Playlist> lists = f.run(f.backend->playlists());
    ASSERT_EQ(lists.size(), 1);
    EXPECT_EQ(lists[0].id, QStringLiteral("p1"));
    EXPECT_EQ(lists[0].title, QStringLiteral("Mix"));
    EXPECT_EQ(lists[0].trackCount, 3);
    const Request listing = f.server.http.requestsFor(QStringLiteral("/Items")).last();
    EXPECT_EQ(playlistParam(listing, "Fields"), QStringLiteral("ChildCount,Overview"));
    EXPECT_EQ(playlistParam(listing, "SortBy"), QStringLiteral("SortName"));

    const QList<ks::PlaylistItem> entries = f.run(f.backend->playlistItems(QStringLiteral("p1")));
    ASSERT_EQ(entries.size(), 3);
    // itemId names the entry in the playlist, not the track: the first entry is e1 while its track
    // is a.
    EXPECT_EQ(entries[0].itemId, QStringLiteral("e1"));
    EXPECT_EQ(entries[2].track.id, QStringLiteral("c"));
    EXPECT_EQ(entries[2].track.library.id, QStringLiteral("m1"));
    EXPECT_TRUE(playlistParam(f.server.http.requestsFor(QStringLiteral("/Playlists/p1/Items")).last(), "Fields").endsWith(u",People"));
}

TEST(JellyfinPlaylists, SharedEntryIdsGetPositionsAndTheirChangesRewriteThePlaylist) {
    PlaylistServer f;
    f.server.entryIds = false; // the same track twice shares its "Id" as entry id
    f.server.addPlaylist(QStringLiteral("p"), QStringLiteral("Twice"), split("a,b,a"));
    // An entry id that occurs more than once gets "~" and its position counted from 0, so a,b,a is
    // shown as a~0, b, a~2. The unique b stays bare.
    EXPECT_EQ(f.shownIds(QStringLiteral("p")), QStringList({QStringLiteral("a~0"), QStringLiteral("b"), QStringLiteral("a~2")}));

    f.server.http.clearRequests();
    // Both entries of track a have the entry id "a", so a plain removal could not say which one is
    // meant. The playlist is therefore emptied and filled again without position 2.
    f.run(f.backend->removeFromPlaylist(QStringLiteral("p"), QStringLiteral("a~2")));
    EXPECT_EQ(f.server.tracksOf(QStringLiteral("p")), split("a,b"));
    const QList<Request> deletes = f.server.requestsUnder("DELETE", QStringLiteral("/Playlists/p/Items"));
    ASSERT_EQ(deletes.size(), 1) << "one clear of the whole playlist, no single removal";
    // Two ids cover three entries here, as "a" stands for both of its entries.
    EXPECT_EQ(playlistParam(deletes[0], "EntryIds"), QStringLiteral("a,b"));
    const QList<Request> adds = f.server.requestsUnder("POST", QStringLiteral("/Playlists/p/Items"));
    ASSERT_EQ(adds.size(), 1);
    // The tracks are sent in their final order, so one add restores the playlist and no move is
    // needed afterwards.
    EXPECT_EQ(playlistParam(adds[0], "Ids"), QStringLiteral("a,b"));
    // Track a is unique by now and would be a bare "a" on a first read. It is still shown as a~0,
    // so an id that a caller already holds goes on working.
    EXPECT_EQ(f.shownIds(QStringLiteral("p")), QStringList({QStringLiteral("a~0"), QStringLiteral("b")}))
        << "the shown ids stay through the rewrite";

    // With no entry id shared any more, a move is one request; to the top it is position 0.
    f.server.http.clearRequests();
    // The last argument names the entry to move behind; nullopt means there is none, which is the
    // top.
    f.run(f.backend->movePlaylistItem(QStringLiteral("p"), QStringLiteral("b"), std::nullopt));
    EXPECT_EQ(f.server.tracksOf(QStringLiteral("p")), split("b,a"));
    const QList<Request> moves = f.server.requestsUnder("POST", QStringLiteral("/Playlists/p/Items/"));
    ASSERT_EQ(moves.size(), 1);
    EXPECT_EQ(moves[0].path, QStringLiteral("/Playlists/p/Items/b/Move/0"));
    EXPECT_TRUE(f.server.requestsUnder("DELETE", QStringLiteral("/Playlists/")).isEmpty());
}

TEST(JellyfinPlaylists, AddedEntriesGetPlusIdsOnceReadBackAndGoInBatches) {
    PlaylistServer f;
    f.server.addPlaylist(QStringLiteral("p"), QStringLiteral("Five"), split("a,b,c,d,e"));
    EXPECT_EQ(f.shownIds(QStringLiteral("p")), split("e1,e2,e3,e4,e5"));
    f.run(f.backend->addToPlaylist(QStringLiteral("p"), split("x,y,z")));
    // The number after "~" is again the position from 0: five entries were there, so the new ones
    // stand at 5, 6 and 7. The entry ids e6 to e8 come from the fake, and the older entries keep
    // their plain ids.
    EXPECT_EQ(f.shownIds(QStringLiteral("p")), split("e1,e2,e3,e4,e5,+e6~5,+e7~6,+e8~7"));

    // A "+" id is known only by its exact value: once another client changed the playlist it
    // names nothing, and the removal sends nothing.
    f.server.playlists[QStringLiteral("p")].entries.prepend({QStringLiteral("e99"), QStringLiteral("w")});
    // The entry put in front has pushed e6 from position 5 to 6, so the exact value "+e6~5" no
    // longer fits.
    f.server.http.clearRequests();
    f.run(f.backend->removeFromPlaylist(QStringLiteral("p"), QStringLiteral("+e6~5")));
    EXPECT_TRUE(f.server.requestsUnder("DELETE", QStringLiteral("/Playlists/")).isEmpty());
    // Five seeded, three added and one from the other client make nine, so the removal took
    // nothing away.
    EXPECT_EQ(f.server.tracksOf(QStringLiteral("p")).size(), 9);

    QStringList many;
    // With 250 tracks, three requests are expected and the last carries 50, which leaves 200 for
    // the first two. The later comparison with the whole list shows that the batches arrive in
    // order.
    for (int i = 0; i < 250; ++i) many.append(QStringLiteral("t%1").arg(i));
    f.server.addPlaylist(QStringLiteral("big"), QStringLiteral("Big"), {});
    f.server.http.clearRequests();
    f.run(f.backend->addToPlaylist(QStringLiteral("big"), many));
    const QList<Request> adds = f.server.requestsUnder("POST", QStringLiteral("/Playlists/big/Items"));
    ASSERT_EQ(adds.size(), 3);
    EXPECT_EQ(playlistParam(adds[2], "Ids").split(u',').size(), 50);
    EXPECT_EQ(playlistParam(adds[0], "UserId"), QStringLiteral("u1"));
    EXPECT_EQ(f.server.tracksOf(QStringLiteral("big")), many);
    EXPECT_EQ(f.checkReads(QStringLiteral("big")), 0) << "a playlist never read is not checked";
}

// The counterpart to the "+" ids: an id of the form a~2 whose position is out of date can still be
// resolved through its entry id, as long as that entry id is unique in the playlist.
TEST(JellyfinPlaylists, PositionalIdsAreFoundByTheirEntryIdWhenOnlyOneEntryHasIt) {
    PlaylistServer f;
    f.server.entryIds = false;
    f.server.addPlaylist(QStringLiteral("p"), QStringLiteral("Twice"), split("a,b,a"));
    // Hands out a~0, b and a~2; the list itself is not needed.
    f.shownIds(QStringLiteral("p"));
    f.server.playlists[QStringLiteral("p")].entries.removeFirst(); // another client removed the first "a"
    f.server.http.clearRequests();
    // The server now holds b,a, so nothing stands at position 2. The one entry with id "a" is
    // taken instead, and a single DELETE does it without a rewrite.
    f.run(f.backend->removeFromPlaylist(QStringLiteral("p"), QStringLiteral("a~2")));
    EXPECT_EQ(f.server.tracksOf(QStringLiteral("p")), split("b"));
    const QList<Request> deletes = f.server.requestsUnder("DELETE", QStringLiteral("/Playlists/p/Items"));
    ASSERT_EQ(deletes.size(), 1);
    EXPECT_EQ(playlistParam(deletes[0], "EntryIds"), QStringLiteral("a"));
}

TEST(JellyfinPlaylists, AMoveThatWentAstrayIsWrittenAgainInTheExpectedOrder) {
    PlaylistServer f;
    f.server.addPlaylist(QStringLiteral("p"), QStringLiteral("Four"), split("a,b,c,d"));
    f.shownIds(QStringLiteral("p"));
    // One move will be accepted but put the entry in the wrong place. The backend can learn this
    // only by reading the playlist again.
    f.server.movesMisplaced = 1;
    f.server.http.clearRequests();
    const qint64 start = f.clock.nowMs();
    // Moves e1 behind e3: a,b,c,d becomes b,c,a,d. The index sent is 2, the place the entry has in
    // the finished order.
    f.run(f.backend->movePlaylistItem(QStringLiteral("p"), QStringLiteral("e1"), QStringLiteral("e3")));
    EXPECT_EQ(f.server.tracksOf(QStringLiteral("p")), split("b,c,a,d"));
    EXPECT_EQ(f.server.requestsUnder("POST", QStringLiteral("/Playlists/p/Items/")).first().path,
              QStringLiteral("/Playlists/p/Items/e1/Move/2"));
    EXPECT_GE(f.checkReads(QStringLiteral("p")), 10 + 1 + 1) << "ten checks, the astray read, then the rewrite's reads";
    // Ten checks have nine gaps of 150 between them, and with the further 500 at least 1850 ms
    // must pass on the fake clock.
    EXPECT_GE(f.clock.nowMs() - start, 9 * 150 + 500);
    EXPECT_EQ(f.shownIds(QStringLiteral("p")), split("e2,e3,e1,e4")) << "the rewritten entries keep their shown ids";
}

// A wrong order after a move is repaired by a rewrite, but a foreign track must not be: writing
// the expected tracks again would drop what the other client has just added. The operation reports
// an error instead.
TEST(JellyfinPlaylists, AChangeTheServerDoesNotConfirmFailsAndLeavesThePlaylistAsTheServerHoldsIt) {
    PlaylistServer f;
    f.server.addPlaylist(QStringLiteral("p"), QStringLiteral("Three"), split("a,b,c"));
    f.shownIds(QStringLiteral("p"));
    // The removal should leave two tracks, but with the foreign one the server holds three, so the
    // expected state never shows up in the checks.
    f.server.foreignAdds = 1; // another client adds a track while the removal runs
    f.server.http.clearRequests();
    const QString message = f.failure(f.backend->removeFromPlaylist(QStringLiteral("p"), QStringLiteral("e2")));
    EXPECT_TRUE(message.contains(u"did not confirm the removal")) << message.toStdString();
    ASSERT_EQ(f.server.tracksOf(QStringLiteral("p")).size(), 3);
    // The comparison stops after two tracks because the third is the foreign one, whose id the
    // fake chooses. That e2 is gone shows the removal itself did take effect.
    EXPECT_EQ(f.server.tracksOf(QStringLiteral("p")).mid(0, 2), split("a,c"));
    EXPECT_TRUE(f.server.requestsUnder("POST", QStringLiteral("/Playlists/")).isEmpty()) << "nothing is rewritten";
    EXPECT_EQ(f.shownIds(QStringLiteral("p")), split("e1,e3,e4")) << "the next read pairs afresh";
}

TEST(JellyfinPlaylists, RefusedRequestsFailTheirOwnOperationAndARefusedRewriteAddIsMadeUp) {
    PlaylistServer f;
    f.server.addPlaylist(QStringLiteral("p"), QStringLiteral("Three"), split("a,b,c"));
    // Hits the first request on this path, which is the removal's read of the playlist. Nothing
    // has been changed when the removal fails.
    f.server.http.failNext(QStringLiteral("/Playlists/p/Items"), Reply::withStatus(500));
    // A QCoro task starts when it is called, so both operations are under way before either is
    // waited for. The move must wait its turn and then run normally, although the operation ahead
    // of it failed.
    auto refused = f.backend->removeFromPlaylist(QStringLiteral("p"), QStringLiteral("e1"));
    auto queued = f.backend->movePlaylistItem(QStringLiteral("p"), QStringLiteral("e3"), std::nullopt);
    try {
        f.run(std::move(refused));
        ADD_FAILURE() << "the refused read should fail the removal";
    } catch (const app::JellyfinHttpException& failure) {
        EXPECT_EQ(failure.status(), 500);
        // The path in the exception has no leading slash, unlike the paths in the request log.
        EXPECT_EQ(failure.path(), QStringLiteral("Playlists/p/Items"));
    }
    f.run(std::move(queued));
    // Track a is still there, as the removal failed, and c has moved to the top.
    EXPECT_EQ(f.server.tracksOf(QStringLiteral("p")), split("c,a,b"));

    // The rewrite's add is refused once: after its pause the missing tracks are added.
    f.server.entryIds = false;
    // Shared entry ids force the rewrite: removing x~0 empties the playlist and adds y,x. That add
    // is refused, and the next one brings in both tracks, so the caller sees no error.
    f.server.addPlaylist(QStringLiteral("d"), QStringLiteral("Twice"), split("x,y,x"));
    f.shownIds(QStringLiteral("d"));
    f.server.addsRefused = 1;
    f.run(f.backend->removeFromPlaylist(QStringLiteral("d"), QStringLiteral("x~0")));
    EXPECT_EQ(f.server.tracksOf(QStringLiteral("d")), split("y,x"));
}

// By the time a rewrite adds tracks the playlist has been emptied, so a refusal there could lose
// everything. The cases refuse adds at different stages and check that the old content is restored
// where the server lets it, and that the caller gets an error either way.
TEST(JellyfinPlaylists, ARewriteWhoseAddsAreRefusedPutsBackWhatThePlaylistHeld) {
    // 151 entries: x, t0 to t148, and x again. Without the last one 150 tracks remain, which is
    // more than one add carries, so the rewrite needs a second batch.
    QStringList longList{QStringLiteral("x")};
    for (int i = 0; i < 149; ++i) longList.append(QStringLiteral("t%1").arg(i));
    longList.append(QStringLiteral("x"));
    struct Case {
        const char* name;
        QStringList tracks; // "x" is the first and the last, and its two entries share an entry id: the last goes
        // Adds the fake accepts before it begins to refuse; 1 lets the first batch of the long
        // list in.
        int addsBeforeRefusal;
        // Adds refused from then on, after which they succeed again. With 0 and 2, the rewrite's
        // add and the make-up add fail and the third, which puts the old tracks back, goes
        // through. With 3 that one fails as well.
        int addsRefused;
        // Whether the old content is expected to be back at the end.
        bool putBack;
    };
    const QList<Case> cases{
        {"both adds of the rewrite refused", split("x,y,z,x"), 0, 2, true},
        {"the second batch and the make-up add refused", longList, 1, 2, true},
        {"the putting back refused too", split("x,y,z,x"), 0, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaylistServer f;
        f.server.entryIds = false;
        f.server.addPlaylist(QStringLiteral("p"), QStringLiteral("Twice"), c.tracks);
        const QStringList shown = f.shownIds(QStringLiteral("p"));
        f.server.addsBeforeRefusal = c.addsBeforeRefusal;
        f.server.addsRefused = c.addsRefused;
        // For x,y,z,x the last shown id is x~3. It shares its entry id with x~0, so the removal
        // takes the way of the rewrite.
        const QString message = f.failure(f.backend->removeFromPlaylist(QStringLiteral("p"), shown.last()));
        if (c.putBack) {
            // The entry to be removed is back as well: a failed removal leaves the whole playlist,
            // not a part of it.
            EXPECT_EQ(f.server.tracksOf(QStringLiteral("p")), c.tracks);
            EXPECT_TRUE(message.contains(QStringLiteral("the playlist keeps its %1 entries").arg(c.tracks.size()))) << message.toStdString();
            EXPECT_EQ(f.shownIds(QStringLiteral("p")), shown) << "the entries put back keep their shown ids";
        } else {
            // The clearing went through and not one add did, so nothing is left on the server.
            EXPECT_TRUE(f.server.tracksOf(QStringLiteral("p")).isEmpty());
            EXPECT_TRUE(message.contains(u"could not all be put back")) << message.toStdString();
        }
        EXPECT_TRUE(message.contains(u"500")) << "the refusal is told: " << message.toStdString();
    }
}

// Each block has its own server. Jellyfin takes name and tracks in one JSON body; for Emby the
// name goes in the query and the tracks follow as an add, so creation can fail halfway.
TEST(JellyfinPlaylists, CreatesOnEitherFlavourAndTakesBackAnEmbyPlaylistWhoseTracksFailed) {
    {
        PlaylistServer f;
        const ks::Playlist made = f.run(f.backend->createPlaylist(QStringLiteral("New"), split("a,b")));
        EXPECT_EQ(made.title, QStringLiteral("New"));
        EXPECT_EQ(made.trackCount, 2);
        EXPECT_EQ(f.server.tracksOf(made.id), split("a,b"));
        // Compared as parsed JSON, so the order of the keys in the body does not matter.
        const Json body = Json::parse(f.server.http.requestsFor(QStringLiteral("/Playlists")).first().body.toStdString());
        EXPECT_EQ(body, (Json{{"Name", "New"}, {"Ids", Json::array({"a", "b"})}, {"UserId", "u1"}, {"MediaType", "Audio"}}));
        f.run(f.backend->deletePlaylist(made.id));
        EXPECT_FALSE(f.server.playlists.count(made.id));
    }
    {
        PlaylistServer f(true);
        const ks::Playlist made = f.run(f.backend->createPlaylist(QStringLiteral("New"), split("a,b")));
        EXPECT_EQ(playlistParam(f.server.http.requestsFor(QStringLiteral("/Playlists")).first(), "Name"), QStringLiteral("New"));
        EXPECT_EQ(f.server.tracksOf(made.id), split("a,b"));

        // Refuses the add that follows the creation, when the playlist already exists on the
        // server.
        f.server.addsRefused = 1;
        EXPECT_FALSE(f.failure(f.backend->createPlaylist(QStringLiteral("Other"), split("c"))).isEmpty());
        // The one left is "New" from above; "Other" was created and then taken back.
        EXPECT_EQ(f.server.playlists.size(), 1u) << "the playlist whose tracks could not be added is deleted";
        EXPECT_EQ(f.server.requestsUnder("DELETE", QStringLiteral("/Items/")).size(), 1);
    }
    PlaylistServer f;
    // An answer without an id must end in an error, as there is no playlist to hand to the caller.
    f.server.http.route("POST", QStringLiteral("/Playlists"), Reply::json("{}"));
    EXPECT_EQ(f.failure(f.backend->createPlaylist(QStringLiteral("N"), QStringList())), QStringLiteral("The server made no playlist"));
}

TEST(JellyfinPlaylists, RenamingStoresTheSummaryThroughTheItemForAdministratorsOnly) {
    // The three cases: a Jellyfin administrator has both the name posted and the item written;
    // without those rights just the name is posted and the summary is not stored; on Emby the item
    // write alone carries name and summary, even for an account that is no administrator.
    struct Case {
        bool emby;
        bool administrator;
        bool namePosted;   // POST "Playlists/p"
        bool itemWritten;  // POST "Items/p" with Name and Overview
    };
    for (const Case& c : {Case{false, true, true, true}, Case{false, false, true, false}, Case{true, false, false, true}}) {
        SCOPED_TRACE(testing::Message() << "emby " << c.emby << ", administrator " << c.administrator);
        PlaylistServer f(c.emby, c.administrator);
        f.server.addPlaylist(QStringLiteral("p"), QStringLiteral("Old"), {});
        // "Path" stands for a field the backend does not edit. It has to come back in the write,
        // or storing the item would lose it.
        f.server.storedItems[QStringLiteral("p")] = Json{{"Id", "p"}, {"Name", "Old"}, {"Path", "/kept"}};
        f.run(f.backend->renamePlaylist(QStringLiteral("p"), QStringLiteral("New"), QStringLiteral("About")));
        EXPECT_EQ(f.server.requestsUnder("POST", QStringLiteral("/Playlists/p")).size(), c.namePosted ? 1 : 0);
        const Json& item = f.server.storedItems[QStringLiteral("p")];
        if (c.itemWritten) {
            // The whole item is compared: the name is replaced, the summary added and the other
            // fields kept.
            EXPECT_EQ(item, (Json{{"Id", "p"}, {"Name", "New"}, {"Path", "/kept"}, {"Overview", "About"}}));
        } else {
            // The stored item is untouched, while the playlist itself carries the new name.
            EXPECT_EQ(item["Name"], "Old");
            EXPECT_EQ(f.server.playlists[QStringLiteral("p")].name, QStringLiteral("New"));
        }
    }
}

TEST(JellyfinPlaylists, PicturesGoAsBase64WithTheTypeTheirFirstBytesTell) {
    PlaylistServer f;
    f.server.addPlaylist(QStringLiteral("p"), QStringLiteral("Mix"), {});
    // Lengths are given where the data contains zero bytes, since a plain C string would end at
    // the first one. A signature counts only when complete: PNG needs all 8 bytes, and WebP needs
    // 12, so the 11-byte sample falls back to image/jpeg, as does the PNG cut to 4.
    const struct {
        QByteArray bytes;
        QByteArray type;
    } cases[] = {
        {QByteArray("\x89PNG\r\n\x1a\n", 8), "image/png"},
        {QByteArray("\x89PNG", 4), "image/jpeg"},
        {QByteArray("RIFF\0\0\0\0WEBPVP8 ", 16), "image/webp"},
        {QByteArray("RIFF\0\0\0\0WEB", 11), "image/jpeg"},
        {QByteArray("GIF89a"), "image/gif"},
        {QByteArray("\xff\xd8\xff\xe0"), "image/jpeg"},
    };
    for (const auto& c : cases) {
        f.run(f.backend->setPlaylistCover(QStringLiteral("p"), c.bytes));
        // The fake keeps the picture in decoded form, so it can be compared with the original
        // bytes; the base64 on the wire is checked after the loop.
        const jellyfintest::FakeImage& sent = f.server.images[QStringLiteral("p")].last();
        EXPECT_EQ(sent.contentType, c.type) << c.bytes.toHex().toStdString();
        EXPECT_EQ(sent.bytes, c.bytes);
    }
    // The first upload came from the first case, the full PNG signature.
    EXPECT_EQ(f.server.http.requestsFor(QStringLiteral("/Items/p/Images/Primary")).first().body, QByteArray("\x89PNG\r\n\x1a\n", 8).toBase64());
    try {
        // No item "gone" exists, so the upload gets a 404, and the exception must carry both path
        // and status.
        f.run(f.backend->setPlaylistCover(QStringLiteral("gone"), QByteArray("x")));
        ADD_FAILURE() << "an upload to an unknown item should fail";
    } catch (const app::JellyfinHttpException& failure) {
        EXPECT_EQ(failure.path(), QStringLiteral("Items/gone/Images/Primary"));
        EXPECT_EQ(failure.status(), 404);
    }
}

} // namespace
