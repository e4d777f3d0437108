/*
 * Runs a combined backend over fake servers, local folders and opened files, and checks how it
 * behaves as one library. Each source has a tag, and an id seen from outside is the tag, a tilde
 * and the source's own id. A call splits the id, finds the owner by tag and passes on the bare id;
 * results get the tag back on the way out. The source list is replaced as a whole by setSources,
 * and names, source ids, libraries and capabilities are worked out from it. The last tests follow
 * what a change of sources tells the artists index and the connected listeners.
 */
#include "app/core/combined/combined_backend.h"

#include "tests/app/core/combined/combined_fixture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>


using app::CombinedBackend;
using kstest::FakeBackend;
using kstest::failureOf;
using kstest::lib;

namespace {

// Two servers, local folders and opened files, as the app state composes them.
struct Sources {
    std::unique_ptr<FakeBackend> home = kstest::sourceWithLibrary(QStringLiteral("home-id"), QStringLiteral("Home"));
    std::unique_ptr<FakeBackend> work = kstest::sourceWithLibrary(QStringLiteral("work-id"), QStringLiteral("Work"));
    std::unique_ptr<FakeBackend> folders = kstest::sourceWithLibrary(QStringLiteral("folders-id"), QStringLiteral("Folders"));
    FakeBackend opened{QStringLiteral("opened-id"), QStringLiteral("Opened")};
    // Declared last because it takes the address of opened, and so it is also destroyed first,
    // while the sources it points to still exist.
    CombinedBackend combined{&opened};

    // Until this is called only the opened files are present, which lets a test look at the state
    // without servers or folders first. The order of the list, home before work, is the order the
    // tests below expect in ids, libraries and names.
    void connectAll() {
        combined.setSources(folders.get(), {{QStringLiteral("s"), home.get()}, {QStringLiteral("s2"), work.get()}});
    }
};

} // namespace

// The cut is at the first tilde that is not at index 0. "s2~a~b" gives the tag "s2" and keeps the
// second tilde in the raw id "a~b", while "~abc" has its one tilde at index 0 and so is all raw id
// with no tag.
TEST(CombinedIds, splitAtTheFirstTildeAfterTheFirstCharacter) {
    struct Case {
        QString id;
        std::optional<QString> tag;
        QString raw;
        // True when the raw part begins with "@split:". The last case has the same text one
        // character later, "x@split:", and must count as an ordinary id.
        bool madeUp;
    };
    const std::vector<Case> cases{
        {QStringLiteral("s2~a~b"), QStringLiteral("s2"), QStringLiteral("a~b"), false},
        {QStringLiteral("f~t12"), QStringLiteral("f"), QStringLiteral("t12"), false},
        {QStringLiteral("~abc"), std::nullopt, QStringLiteral("~abc"), false},
        {QStringLiteral("abc"), std::nullopt, QStringLiteral("abc"), false},
        {QStringLiteral("s~"), QStringLiteral("s"), QString(), false},
        {QStringLiteral("s~@split:l1:carol"), QStringLiteral("s"), QStringLiteral("@split:l1:carol"), true},
        {QStringLiteral("s~x@split:"), QStringLiteral("s"), QStringLiteral("x@split:"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        EXPECT_EQ(CombinedBackend::tagOf(c.id), c.tag);
        EXPECT_EQ(CombinedBackend::raw(c.id), c.raw);
        EXPECT_EQ(CombinedBackend::isMadeUpArtist(c.id), c.madeUp);
        // Tagging must undo the split exactly, even for the empty raw id of "s~". An id without a
        // tag has nothing to rebuild it from, as its raw id is already the whole id.
        if (c.tag) {
            EXPECT_EQ(CombinedBackend::tag(*c.tag, c.raw), c.id);
        }
    }
    EXPECT_TRUE(CombinedBackend::isServerTag(QStringLiteral("s3")));
    EXPECT_FALSE(CombinedBackend::isServerTag(QStringLiteral("f")));
    // The argument may be empty, so the result of tagOf can be passed straight in; no tag is not a
    // server tag.
    EXPECT_FALSE(CombinedBackend::isServerTag(std::nullopt));
}

TEST(CombinedIds, andListJoinsLikeASentence) {
    EXPECT_EQ(app::andList({}), QString());
    EXPECT_EQ(app::andList({QStringLiteral("a")}), QStringLiteral("a"));
    EXPECT_EQ(app::andList({QStringLiteral("a"), QStringLiteral("b")}), QStringLiteral("a and b"));
    // Commas go between the earlier entries and "and" stands before the last one, with no comma in
    // front of it. One entry stays as it is and an empty list gives an empty string.
    EXPECT_EQ(app::andList({QStringLiteral("your folders"), QStringLiteral("a server"), QStringLiteral("Home")}),
              QStringLiteral("your folders, a server and Home"));
}

TEST(CombinedRouting, routesToTheOwnerWithTheRawIdOrRefusesBeforeAskingAnyone) {
    Sources s;
    s.combined.setSources(s.folders.get(), {{QStringLiteral("s"), s.home.get()}});
    // Both the track id and the album id contain a tilde of their own. A split at the last tilde
    // would ask home for "1" instead of "al~1" and fail the check of the recorded call.
    s.home->allTracks = {kstest::trackIn(QStringLiteral("a~b"), QStringLiteral("T"), s.home->libraryList[0],
                                         QStringLiteral("al~1"))};
    const auto tracks = kstest::runTask(s.combined.tracksForAlbum(QStringLiteral("s~al~1")));
    ASSERT_EQ(tracks.size(), 1);
    // The track comes back from home as "a~b" and leaves the combined backend as "s~a~b", so the
    // caller can use it for the next request.
    EXPECT_EQ(tracks[0].id, QStringLiteral("s~a~b"));
    EXPECT_EQ(s.home->callsTo(QStringLiteral("tracksForAlbum")), QStringList{QStringLiteral("al~1")});

    struct Refusal {
        QString id;
        QString message;
    };
    const std::vector<Refusal> refusals{
        {QStringLiteral("abc"), QStringLiteral("No connected source for abc")},
        {QStringLiteral("~abc"), QStringLiteral("No connected source for ~abc")},
        {QStringLiteral("s2~b1"), QStringLiteral("No connected source for s2~b1")}, // saved but not connected
        {QStringLiteral("o~b1"), QStringLiteral("No connected source for o~b1")},  // no opened files here
        {QStringLiteral("s~@split:l1:carol"),
         QStringLiteral("s~@split:l1:carol is an artist made up from a split, which no source has")},
    };
    // Built without an opened-files backend, so the tag "o" has no owner here, although the same
    // tag works in s.combined.
    CombinedBackend withoutOpened;
    withoutOpened.setSources(s.folders.get(), {{QStringLiteral("s"), s.home.get()}});
    // The album request above was recorded by home. Without clearing it, the check that no refused
    // id reached home would fail.
    s.home->clearCalls();
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.id.toStdString());
        EXPECT_EQ(failureOf(withoutOpened.album(r.id)), r.message);
        EXPECT_EQ(failureOf(withoutOpened.playlistItems(r.id)), r.message);
        // streamUri is not awaited here: it throws straight from the call, where album and
        // playlistItems report the refusal through their tasks.
        EXPECT_THROW(withoutOpened.streamUri(kstest::trackIn(r.id, QStringLiteral("T"), lib(QStringLiteral("l")))),
                     ks::Error);
    }
    EXPECT_TRUE(s.home->calls().isEmpty());
    EXPECT_EQ(withoutOpened.ownerOf(QStringLiteral("s2~b1")), nullptr);
    // ownerOf goes by the tag alone, so a made-up artist still has home as its owner. Its refusal
    // above is therefore a check of its own and does not follow from a failed lookup.
    EXPECT_EQ(withoutOpened.ownerOf(QStringLiteral("s~@split:l1:carol")), s.home.get());
}

TEST(CombinedSources, namesInMessagesAndTheLibraryName) {
    Sources s;
    // The opened files are there from the start, yet they do not count as a source for the name.
    EXPECT_EQ(s.combined.displayName(), QStringLiteral("No sources"));
    s.combined.setSources(s.folders.get(), {});
    EXPECT_EQ(s.combined.displayName(), QStringLiteral("Local folders"));
    FakeBackend unnamed(QStringLiteral("u-id"), QString());
    s.combined.setSources(s.folders.get(), {{QStringLiteral("s"), s.home.get()}, {QStringLiteral("s3"), &unnamed}});
    // With servers connected the first one gives the name, ahead of the folders and of the second
    // server.
    EXPECT_EQ(s.combined.displayName(), QStringLiteral("Home"));

    const std::vector<std::pair<QString, QString>> names{
        {QStringLiteral("f"), QStringLiteral("your folders")},
        {QStringLiteral("o"), QStringLiteral("the files you opened")},
        {QStringLiteral("s"), QStringLiteral("Home")},
        {QStringLiteral("s2"), QStringLiteral("a server")}, // not connected
        {QStringLiteral("s3"), QStringLiteral("a server")}, // no name of its own
    };
    // A tag that is not connected and a server with an empty name both fall back to "a server", so
    // a message never has a gap where the name belongs.
    for (const auto& [tag, name] : names) EXPECT_EQ(s.combined.nameOf(tag), name) << tag.toStdString();
    EXPECT_EQ(s.combined.names({QStringLiteral("f"), QStringLiteral("s2"), QStringLiteral("s")}),
              QStringLiteral("your folders, a server and Home"));
}

TEST(CombinedSources, sourceIdsAndEmptinessLeaveTheOpenedFilesAside) {
    Sources s;
    EXPECT_TRUE(s.combined.isEmpty());
    const auto onlyOpened = s.combined.sourceIds();
    ASSERT_EQ(onlyOpened.size(), 1u);
    // The opened files are listed under the fixed id "opened", not under "opened-id", which their
    // backend was made with.
    EXPECT_EQ(onlyOpened.at(QStringLiteral("o")), QStringLiteral("opened"));
    EXPECT_EQ(s.combined.sourceId(), QString());

    s.connectAll();
    EXPECT_FALSE(s.combined.isEmpty());
    QStringList pairs;
    // The map is walked in source order: servers as given, then folders, then opened files.
    // Sorting by tag would put "f" first.
    for (const auto& [tag, id] : s.combined.sourceIds()) pairs.append(tag + QLatin1Char('=') + id);
    EXPECT_EQ(pairs, (QStringList{QStringLiteral("s=home-id"), QStringLiteral("s2=work-id"),
                                  QStringLiteral("f=folders-id"), QStringLiteral("o=opened")}));
    // The opened files are left out of the joined id, so opening a file does not change the
    // identity of the library.
    EXPECT_EQ(s.combined.sourceId(), QStringLiteral("home-id+work-id+folders-id"));
    EXPECT_EQ(s.combined.playlistHomes(), (QStringList{QStringLiteral("s"), QStringLiteral("s2"), QStringLiteral("f")}));

    // A tag given twice keeps its first place and its last source.
    FakeBackend again(QStringLiteral("again-id"), QStringLiteral("Again"));
    // The third entry replaces home in the first place, which gives "again-id+work-id" and not
    // "work-id+again-id". The null folders pointer takes the folders out of the joined id.
    s.combined.setSources(nullptr, {{QStringLiteral("s"), s.home.get()},
                                    {QStringLiteral("s2"), s.work.get()},
                                    {QStringLiteral("s"), &again}});
    EXPECT_EQ(s.combined.sourceId(), QStringLiteral("again-id+work-id"));
}

TEST(CombinedSources, librariesTaggedNamedAndTurnedOffInSourceOrder) {
    Sources s;
    // Both servers have a library with the raw id "1" and the same name. The rename of "s2~1" must
    // therefore go by the tagged id and leave "s~1" as "Music".
    s.home->libraryList = {lib(QStringLiteral("1"), QStringLiteral("Music")), lib(QStringLiteral("2"), QStringLiteral("Books"))};
    s.work->libraryList = {lib(QStringLiteral("1"), QStringLiteral("Music"))};
    s.folders->libraryList = {lib(QStringLiteral("l1"), QStringLiteral("Downloads"))};
    s.connectAll();
    // "s~2" is turned off and disappears from the list, so home contributes one library instead of
    // two.
    s.combined.setOffLibraries({QStringLiteral("s~2")});
    s.combined.setLibraryNames({{QStringLiteral("s2~1"), QStringLiteral("Office music")}});
    QStringList shown;
    for (const ks::Library& library : s.combined.libraries()) shown.append(library.id + QLatin1Char('=') + library.name);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("s~1=Music"), QStringLiteral("s2~1=Office music"),
                                  QStringLiteral("f~l1=Downloads")}));
}

TEST(CombinedSources, capabilitiesOfTheLibraryAsAWhole) {
    Sources s;
    EXPECT_TRUE(s.combined.isLocalConnection());
    EXPECT_FALSE(s.combined.writesTags());
    EXPECT_FALSE(s.combined.canMergeAlbums());

    s.folders->capabilities.writesTags = true;
    s.folders->capabilities.localConnection = false; // the local folders are never asked
    s.combined.setSources(s.folders.get(), {});
    EXPECT_TRUE(s.combined.isLocalConnection());
    // With no server connected the answer comes from the folders; once servers are there, the
    // first of them decides, as checked further down.
    EXPECT_TRUE(s.combined.writesTags());

    s.work->capabilities.canMergeAlbums = true;
    s.work->capabilities.removesArtwork = {ks::ItemKind::album};
    s.work->capabilities.localConnection = false;
    s.work->capabilities.transcodeCodecs = {ks::StreamCodec::opus, ks::StreamCodec::mp3};
    s.home->capabilities.transcodeCodecs = {ks::StreamCodec::mp3};
    s.connectAll();
    EXPECT_FALSE(s.combined.writesTags()); // asked of the first server only
    EXPECT_FALSE(s.combined.isLocalConnection());
    // One server with the ability is enough: work has it and is second in the list.
    EXPECT_TRUE(s.combined.canMergeAlbums());
    EXPECT_TRUE(s.combined.canRemoveArtwork(ks::ItemKind::album));
    EXPECT_FALSE(s.combined.canRemoveArtwork(ks::ItemKind::artist));
    // The codecs of both servers are united. mp3 is offered by both but listed once, and home's
    // entry stands ahead of the opus that work adds.
    EXPECT_EQ(s.combined.transcodeCodecs(),
              (QList<ks::StreamCodec>{ks::StreamCodec::mp3, ks::StreamCodec::opus}));
}

TEST(CombinedSources, settingSourcesForgetsWhatWasWorkedOutAndAsksForAnIndexCheck) {
    Sources s;
    kstest::RecordingIndex index;
    // The index must be set before the sources, or the requests made by connectAll would not be
    // recorded.
    s.combined.setArtistsIndex(&index);
    int kept = 0, snapshots = 0;
    QObject::connect(&s.combined, &CombinedBackend::keptListsForgotten, [&] { ++kept; });
    QObject::connect(&s.combined, &CombinedBackend::snapshotsForgotten, [&] { ++snapshots; });
    // Both generations are compared with their values from before the change, so the test does not
    // depend on where the counters start.
    const quint64 sources = s.combined.sourcesGeneration();
    const quint64 snapshotGeneration = s.combined.snapshotGeneration();

    s.connectAll();
    // The keep request names the two servers but not the folders or the opened files.
    EXPECT_EQ(index.asked, (QStringList{QStringLiteral("keep home-id,work-id"), QStringLiteral("check 5000"),
                                        QStringLiteral("check 10000")}));
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(snapshots, 1);
    EXPECT_EQ(s.combined.sourcesGeneration(), sources + 1);
    EXPECT_EQ(s.combined.snapshotGeneration(), snapshotGeneration + 1);

    // Emptied so that the next check sees just what the following two calls ask for.
    index.asked.clear();
    s.combined.forgetKept(false);
    s.combined.serverChanged(*s.home);
    // The two calls together emit keptListsForgotten once and snapshotsForgotten not at all, so
    // the kept lists can be dropped while snapshots stay valid. The index is told that home alone
    // is stale.
    EXPECT_EQ(kept, 2);
    EXPECT_EQ(snapshots, 1);
    EXPECT_EQ(index.asked, (QStringList{QStringLiteral("stale home-id"), QStringLiteral("check 5000")}));
}

TEST(CombinedSources, unreachableTellsTheAppStateOnlyOfConnectedServers) {
    Sources s;
    s.connectAll();
    QList<ks::MusicBackend*> told;
    s.combined.setOnUnreachable([&](ks::MusicBackend* source) { told.append(source); });
    s.combined.unreachable(QStringLiteral("s2"));
    s.combined.unreachable(QStringLiteral("s9"));
    s.combined.unreachable(QStringLiteral("f"));
    // "s9" belongs to no source and "f" is the folders, which are connected but no server, so work
    // is the single backend reported.
    EXPECT_EQ(told, QList<ks::MusicBackend*>{s.work.get()});
}
