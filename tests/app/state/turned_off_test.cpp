/*
 * Runs the turned-off store against a real preferences file in a temporary folder, and looks at
 * its result from four sides: memory, the file as read back, the changed signal and two hooks. In
 * memory an item's id carries the tag of its source, as in "s~t1"; on disk and in the change hook
 * the tag is gone and the source id stands beside it, so most tests check both forms. Changes come
 * in through set, applyRemote and moveArtist, and stored lists through useBackend. A source must
 * be in the map given to useBackend before its items are written.
 */
#include "app/state/preferences.h"
#include "app/state/turned_off.h"

#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"
#include "tests/support/temp_app_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <memory>

using app::OffItem;
using app::OffKey;
using app::Preferences;
using app::SourceIds;
using app::TurnedOff;
using app::TurnedOffChange;
using ks::ItemKind;
using nlohmann::ordered_json;

namespace {

// Maps the tag in front of an id to the source id that names the stored list. With this map "s~t1"
// is stored as "t1" under "playback.off.plex:m1", and "s2~t9" as "t9" under
// "playback.off.subsonic:abc:bob".
SourceIds twoSources() {
    SourceIds ids;
    ids[QStringLiteral("s")] = QStringLiteral("plex:m1");
    ids[QStringLiteral("s2")] = QStringLiteral("subsonic:abc:bob");
    return ids;
}

// The empty tag means that ids have no prefix, so a tilde inside an id belongs to the id and must
// survive storing.
SourceIds oneUntaggedSource() {
    SourceIds ids;
    ids[QString()] = QStringLiteral("folders");
    return ids;
}

// Without a library an artist matches by name in any library; with one, a match by name counts
// only for tracks and albums of that library.
OffItem item(ItemKind kind, const QString& id, const QString& name, std::optional<QString> library = std::nullopt) {
    OffItem off;
    off.kind = kind;
    off.id = id;
    off.name = name;
    off.library = std::move(library);
    return off;
}

// The default library is the one the library-bound artists in these tests belong to. Pass another
// to check that a match by name stops at the library's border.
ks::Track track(const QString& id, const QString& library = QStringLiteral("s~lib1")) {
    ks::Track t;
    t.id = id;
    t.title = QStringLiteral("Title ") + id;
    t.library.id = library;
    return t;
}

// Leave the id out to have the credit matched by name; once an id is given, the name no longer
// counts.
ks::ArtistRef ref(const QString& name, std::optional<QString> id = std::nullopt) {
    return ks::ArtistRef{name, std::move(id)};
}

// The order of the members matters. The path comes from the support folder, the preferences open
// that path, and the store holds a plain pointer to the preferences; destruction in reverse order
// therefore ends the store before the preferences, and those before the folder.
struct Fixture {
    kstest::TempAppSupport support;
    QString path = support.filePath(QStringLiteral("preferences.json"));
    std::unique_ptr<Preferences> preferences = std::make_unique<Preferences>(path);
    std::unique_ptr<TurnedOff> store = std::make_unique<TurnedOff>(preferences.get());
    int notified = 0;
    QList<QList<OffKey>> playerCalls;
    QList<QList<TurnedOffChange>> told;

    // The signal and both hooks are attached before useBackend, so anything sent out while loading
    // would be counted too. Tests that expect exactly one notification after a single set rely on
    // the load of an empty file staying quiet.
    explicit Fixture(const SourceIds& ids = twoSources()) {
        QObject::connect(store.get(), &TurnedOff::changed, [this] { ++notified; });
        store->setPlayerHook([this](const QList<OffKey>& keys) { playerCalls.append(keys); });
        store->setChangeHook([this](const QList<TurnedOffChange>& changes) { told.append(changes); });
        store->useBackend(ids, false);
    }

    // Reads a list back as a restarted program would: pending writes are flushed, then a second
    // Preferences opens the same file, so the answer comes from disk and not from the store's
    // memory. A missing key gives JSON null, which tests compare with nullptr.
    ordered_json stored(const QString& sourceId) const {
        preferences->flush();
        const auto text = Preferences(path).getString(QStringLiteral("playback.off.") + sourceId);
        if (!text) return nullptr;
        // The bytes need a name of their own, because the two pointers given to parse must point
        // into one buffer that lives until parsing ends.
        const QByteArray bytes = text->toUtf8();
        return ordered_json::parse(bytes.constBegin(), bytes.constEnd());
    }
};

} // namespace

// A track can be off through its own id, its album, or an artist credited by id or by name. A
// picked id lifts only the reason it names, so a track with two reasons stays out until both are
// picked.
TEST(TurnedOffLeavesOut, playbackLeavesOutWhatIsOffUnlessItWasPicked) {
    Fixture f;
    // The two artists differ on purpose: Alice is bound to lib1, while Bob Moog has no library and
    // a name padded with spaces, which has to be trimmed before names are compared.
    f.store->set({item(ItemKind::track, QStringLiteral("s~t1"), QStringLiteral("One")),
                  item(ItemKind::album, QStringLiteral("s~al1"), QStringLiteral("Album")),
                  item(ItemKind::artist, QStringLiteral("s~ar1"), QStringLiteral("Alice"), QStringLiteral("s~lib1")),
                  item(ItemKind::artist, QStringLiteral("s~ar2"), QStringLiteral("  Bob Moog "))},
                 true);

    ks::Track offTrack = track(QStringLiteral("s~t1"));
    ks::Track onAlbum = track(QStringLiteral("s~t2"));
    onAlbum.albumId = QStringLiteral("s~al1");
    // Copied from the track above to keep its album id, which gives this one two separate reasons
    // to be left out.
    ks::Track onAlbumAndArtist = onAlbum;
    onAlbumAndArtist.id = QStringLiteral("s~t3");
    onAlbumAndArtist.artistId = QStringLiteral("s~ar1");
    ks::Track byName = track(QStringLiteral("s~t4"));
    // Carol's id is not off, so the match has to come from the second credit, which has no id and
    // differs from the stored name in letter case and padding.
    byName.artists = {ref(QStringLiteral("Carol"), QStringLiteral("s~c")), ref(QStringLiteral("bob moog"))};
    ks::Track byNameElsewhere = byName;
    byNameElsewhere.id = QStringLiteral("s~t5");
    byNameElsewhere.library.id = QStringLiteral("s~lib2");
    ks::Track idWinsOverName = track(QStringLiteral("s~t6"));
    // The name equals that of an artist who is off, but the credit carries a different id. Falling
    // back to the name here would silence a namesake.
    idWinsOverName.artists = {ref(QStringLiteral("Bob Moog"), QStringLiteral("s~other"))};
    ks::Track namedInAnotherLibrary = track(QStringLiteral("s~t7"), QStringLiteral("s~lib2"));
    // No artist id is set, so only the name can match. Alice is bound to lib1 and this track lies
    // in lib2, hence it plays.
    namedInAnotherLibrary.artistName = QStringLiteral("ALICE");
    ks::Track namedInItsLibrary = track(QStringLiteral("s~t8"));
    namedInItsLibrary.artistName = QStringLiteral(" alice ");
    ks::Track albumArtist = track(QStringLiteral("s~t9"));
    albumArtist.artists = {ref(QStringLiteral("Carol"), QStringLiteral("s~c"))};
    // The track artist is on; only the album artist's id ties this track to an item that is off.
    albumArtist.albumArtists = {ref(QStringLiteral("Alice"), QStringLiteral("s~ar1"))};
    ks::Track plain = track(QStringLiteral("s~t10"));
    plain.artistName = QStringLiteral("Dave");

    // The track is held by reference, so the tracks above must outlive the table. The picked set
    // holds tagged ids of tracks, albums or artists alike.
    struct Case {
        const char* name;
        const ks::Track& track;
        QSet<QString> picked;
        bool leftOut;
    };
    // Take the track with album al1 and artist ar1: picking al1 alone still leaves ar1 as a
    // reason, so it is left out; picking both leaves no reason, so it plays.
    const Case cases[] = {
        {"the track itself", offTrack, {}, true},
        {"the track picked", offTrack, {QStringLiteral("s~t1")}, false},
        {"its album", onAlbum, {}, true},
        {"its album picked", onAlbum, {QStringLiteral("s~al1")}, false},
        {"album picked, artist still off", onAlbumAndArtist, {QStringLiteral("s~al1")}, true},
        {"album and artist picked", onAlbumAndArtist, {QStringLiteral("s~al1"), QStringLiteral("s~ar1")}, false},
        {"a name in other letter case and spaces", byName, {}, true},
        {"an item without library matches in any library", byNameElsewhere, {}, true},
        {"a reference with an id is matched by id only", idWinsOverName, {}, false},
        {"a library-bound artist in another library", namedInAnotherLibrary, {}, false},
        {"a library-bound artist in its library", namedInItsLibrary, {}, true},
        {"an album artist", albumArtist, {}, true},
        {"nothing off", plain, {}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(f.store->leavesOut(c.track, c.picked), c.leftOut) << c.name;
    // The name asked once is answered again from the lookup.
    EXPECT_TRUE(f.store->leavesOut(namedInItsLibrary, {}));
}

// The optional third argument of artistOffFor narrows the search to the given keys: ar1 is off and
// credited, yet with only zz allowed the answer is empty.
TEST(TurnedOffLeavesOut, nothingIsLeftOutWithoutItemsAndCreditsCanBeLimited) {
    Fixture f;
    ks::Track t = track(QStringLiteral("s~t1"));
    t.albumId = QStringLiteral("s~al1");
    t.artistId = QStringLiteral("s~ar1");
    // The track already has an album and an artist id here, so the answer comes from the store
    // being empty and not from the track lacking credits.
    EXPECT_FALSE(f.store->leavesOut(t, {}));
    f.store->set({item(ItemKind::artist, QStringLiteral("s~ar1"), QStringLiteral("A"))}, true);
    EXPECT_EQ(f.store->artistOffFor(t, {}), QStringLiteral("s~ar1"));
    EXPECT_EQ(f.store->artistOffFor(t, {}, QSet<OffKey>{{ItemKind::artist, QStringLiteral("s~zz")}}), std::nullopt);
    EXPECT_EQ(f.store->artistOffFor(t, {}, QSet<OffKey>{{ItemKind::artist, QStringLiteral("s~ar1")}}), QStringLiteral("s~ar1"));
    // Here the keys to look for are handed in, and the answer depends on whether the track credits
    // one of them.
    EXPECT_TRUE(f.store->creditedTo(t, {{ItemKind::artist, QStringLiteral("s~ar1")}}));
    EXPECT_FALSE(f.store->creditedTo(t, {{ItemKind::artist, QStringLiteral("s~zz")}}));
}

// Reads the lists straight from the preferences without a source map, so a source that is no
// longer part of the library is returned as well.
TEST(TurnedOffStoredIn, everyStoredItemOfEverySourceComesWithItsSourceId) {
    Fixture f;
    f.store->set({item(ItemKind::track, QStringLiteral("s~t1"), QStringLiteral("One")),
                  item(ItemKind::album, QStringLiteral("s2~a1"), QStringLiteral("A"))},
                 true);
    // Written past the store, under a source id that the map lacks. Of its three elements only the
    // first is valid: "nope" is no known kind, and the last has a number where the id must be a
    // string.
    kstest::runTask(f.preferences->setString(QStringLiteral("playback.off.gone:1"),
                                             QStringLiteral(R"([{"k":"artist","i":"x","n":"X"},{"k":"nope","i":"y"},{"k":"track","i":2}])")));
    const QList<TurnedOffChange> stored = TurnedOff::storedIn(*f.preferences);
    // One item from each of the three lists. Their order follows the order in which the keys were
    // written, not the alphabet, which would put "gone:1" first.
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored[0].source, QStringLiteral("plex:m1"));
    EXPECT_EQ(stored[0].id, QStringLiteral("t1"));
    EXPECT_EQ(stored[0].value->dump(), R"({"k":"track","i":"t1","n":"One"})");
    EXPECT_EQ(stored[1].source, QStringLiteral("subsonic:abc:bob"));
    EXPECT_EQ(stored[2].source, QStringLiteral("gone:1"));
    EXPECT_EQ(stored[2].kind, ItemKind::artist);
}

// One set call with items of two sources writes two lists, but sends one signal, one player call
// and one batch of changes.
TEST(TurnedOffSet, changesAreStoredPerSourceNotifiedToldAndHandedToThePlayer) {
    Fixture f;
    OffItem artist = item(ItemKind::artist, QStringLiteral("s~ar1"), QStringLiteral("Alice"), QStringLiteral("s~lib1"));
    OffItem t2 = item(ItemKind::track, QStringLiteral("s2~t9"), QStringLiteral("Nine"));
    t2.detail = QStringLiteral("Bob · Live");
    f.store->set({artist, t2}, true);

    EXPECT_EQ(f.notified, 1);
    // Comparing the dumped text also fixes the order of the keys: kind, id, name, detail, library.
    // The library id loses its tag just like the item's own id.
    EXPECT_EQ(f.stored(QStringLiteral("plex:m1")).dump(), R"([{"k":"artist","i":"ar1","n":"Alice","l":"lib1"}])");
    EXPECT_EQ(f.stored(QStringLiteral("subsonic:abc:bob")).dump(), R"([{"k":"track","i":"t9","n":"Nine","d":"Bob · Live"}])");
    ASSERT_EQ(f.playerCalls.size(), 1);
    // The player gets tagged ids, as they are used in memory, while the change hook below gets
    // bare ids with the source id next to them.
    EXPECT_EQ(f.playerCalls[0], (QList<OffKey>{{ItemKind::artist, "s~ar1"}, {ItemKind::track, "s2~t9"}}));
    ASSERT_EQ(f.told.size(), 1);
    ASSERT_EQ(f.told[0].size(), 2);
    EXPECT_EQ(f.told[0][0].id, QStringLiteral("ar1"));
    EXPECT_EQ(f.told[0][0].source, QStringLiteral("plex:m1"));
    EXPECT_EQ(f.told[0][0].value->dump(), R"({"k":"artist","i":"ar1","n":"Alice","l":"lib1"})");
    EXPECT_EQ(f.told[0][1].id, QStringLiteral("t9"));

    // Already in the wanted state: nothing written, notified or told.
    f.store->set({t2}, true);
    EXPECT_EQ(f.notified, 1);
    EXPECT_EQ(f.told.size(), 1);

    // Turning the last item of a source on removes its key and tells no value; the player is not asked.
    f.store->set({t2, item(ItemKind::album, QStringLiteral("s~never"), QStringLiteral("x"))}, false);
    EXPECT_EQ(f.notified, 2);
    // An emptied list is removed as a key instead of being stored as "[]", so null is expected
    // here.
    EXPECT_EQ(f.stored(QStringLiteral("subsonic:abc:bob")), nullptr);
    EXPECT_FALSE(Preferences(f.path).contains(QStringLiteral("playback.off.subsonic:abc:bob")));
    EXPECT_EQ(f.playerCalls.size(), 1);
    ASSERT_EQ(f.told.size(), 2);
    ASSERT_EQ(f.told[1].size(), 1);
    EXPECT_FALSE(f.told[1][0].value.has_value());

    // The items come back in store order after a reload, with their tags put back.
    Preferences reopened(f.path);
    // A second store over a freshly opened file shares no memory with the first, so whatever it
    // lists was loaded from disk.
    TurnedOff again(&reopened);
    again.useBackend(twoSources());
    EXPECT_EQ(again.items(), QList<OffItem>{artist});
}

// The id "al~1" looks tagged but is not. Cutting it at the tilde would store "1" and lose the
// album after a reload.
TEST(TurnedOffSet, oneUntaggedSourceStoresAndTellsIdsAsTheyAre) {
    Fixture f(oneUntaggedSource());
    f.store->set({item(ItemKind::album, QStringLiteral("al~1"), QStringLiteral("A~B"))}, true);
    EXPECT_EQ(f.stored(QStringLiteral("folders")).dump(), R"([{"k":"album","i":"al~1","n":"A~B"}])");
    ASSERT_EQ(f.told.size(), 1);
    EXPECT_EQ(f.told[0][0].id, QStringLiteral("al~1"));

    Preferences reopened(f.path);
    TurnedOff again(&reopened);
    again.useBackend(oneUntaggedSource());
    EXPECT_TRUE(again.isOff(ItemKind::album, QStringLiteral("al~1")));
}

TEST(TurnedOffSet, itemsOfSourcesOutsideTheLibraryAreNeitherWrittenNorTold) {
    Fixture f;
    // The tag "o" is not in the source map, so there is no source id to build a key from. The item
    // is off in memory and listeners hear of it, but it does not outlast the store.
    f.store->set({item(ItemKind::track, QStringLiteral("o~/music/a.flac"), QStringLiteral("Opened"))}, true);
    EXPECT_TRUE(f.store->isOff(ItemKind::track, QStringLiteral("o~/music/a.flac")));
    EXPECT_EQ(f.notified, 1);
    EXPECT_TRUE(f.told.isEmpty());
    EXPECT_EQ(Preferences(f.path).keys(), QStringList());
}

// Covers both levels of damage: one bad element costs only itself, while text that is not JSON
// costs the whole list of that source but leaves the other source's list alone.
TEST(TurnedOffLoad, unreadableListsAreLoggedAndInvalidItemsSkipped) {
    kstest::TempAppSupport support;
    kstest::LogCapture log;
    const QString path = support.filePath(QStringLiteral("preferences.json"));
    {
        // The inner block closes the file, and with that writes out its buffer, before the
        // preferences read it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Each value is a string that itself contains JSON. Of the six elements in the first list,
        // three are dropped: an unknown kind, a numeric id and a bare string. The second t1
        // replaces the first, which leaves two items.
        const ordered_json values = {
            {"playback.off.plex:m1", R"([{"k":"track","i":"t1","n":"One"},{"k":"song","i":"t2","n":"x"},{"k":"album","i":3,"n":"x"},)"
                                     R"("text",{"k":"artist","i":"a1","n":"A","l":"lib","d":7},{"k":"track","i":"t1","n":"Again"}])"},
            {"playback.off.subsonic:abc:bob", "{not json"},
        };
        file.write(QByteArray::fromStdString(values.dump()));
    }
    Preferences preferences(path);
    TurnedOff store(&preferences);
    int notified = 0;
    QObject::connect(&store, &TurnedOff::changed, [&] { ++notified; });
    store.useBackend(twoSources());
    // Two lists were read, one of them in vain, and still the whole load gives a single signal.
    EXPECT_EQ(notified, 1);
    const QList<OffItem> items = store.items();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].name, QStringLiteral("Again")); // a later element replaces an earlier one, in its place
    EXPECT_EQ(items[1].library, QStringLiteral("s~lib"));
    // A detail of the wrong type is dropped on its own; the artist that carried the number 7 there
    // stays off.
    EXPECT_EQ(items[1].detail, std::nullopt);
    EXPECT_TRUE(log.contains(QStringLiteral("turned-off list for subsonic:abc:bob unreadable: not JSON")));
}

// Remote changes take two paths: the stored list accepts each value as it comes, whereas memory
// takes only what it can read and what belongs to a known source.
TEST(TurnedOffRemote, remoteChangesUpdateTheStoredListsAndMemoryWithoutTellingBack) {
    Fixture f;
    OffItem kept = item(ItemKind::track, QStringLiteral("s~t1"), QStringLiteral("Local name"));
    f.store->set({kept, item(ItemKind::track, QStringLiteral("s~t2"), QStringLiteral("Two"))}, true);
    // The setup itself told, notified and called the player, so the records are emptied to count
    // only what applyRemote does.
    f.told.clear();
    f.playerCalls.clear();
    f.notified = 0;

    // Ids are bare and the source is given by its id, the same form the change hook hands out. An
    // empty value means the item was turned on.
    const auto change = [](const char* id, ItemKind kind, const char* source, std::optional<ordered_json> value) {
        return TurnedOffChange{QString::fromLatin1(id), kind, QString::fromLatin1(source), std::move(value)};
    };
    f.store->applyRemote({
        change("t1", ItemKind::track, "plex:m1", ordered_json{{"k", "track"}, {"i", "t1"}, {"n", "Remote name"}}),
        change("t2", ItemKind::track, "plex:m1", std::nullopt),
        change("al5", ItemKind::album, "plex:m1", ordered_json{{"k", "album"}, {"i", "al5"}, {"n", "Five"}}),
        change("t3", ItemKind::track, "plex:m1", ordered_json{{"k", "nonsense"}}),
        change("x", ItemKind::artist, "jellyfin:elsewhere", ordered_json{{"k", "artist"}, {"i", "x"}, {"n", "X"}}),
    });

    // The stored list: t2 removed, t1 replaced and moved to the end, the album added, the invalid value stored as given.
    EXPECT_EQ(f.stored(QStringLiteral("plex:m1")).dump(),
              R"([{"k":"track","i":"t1","n":"Remote name"},{"k":"album","i":"al5","n":"Five"},{"k":"nonsense"}])");
    // A source outside the library: only its stored list.
    EXPECT_EQ(f.stored(QStringLiteral("jellyfin:elsewhere")).dump(), R"([{"k":"artist","i":"x","n":"X"}])");
    // The id is asked without a tag because "jellyfin:elsewhere" has none in the map, so there is
    // no tagged form under which memory could hold it.
    EXPECT_FALSE(f.store->isOff(ItemKind::artist, QStringLiteral("x")));
    // Memory: t1 stays as it was, t2 is on, the album is off, the invalid value turned t3 on.
    EXPECT_EQ(f.store->items(),
              (QList<OffItem>{kept, item(ItemKind::album, QStringLiteral("s~al5"), QStringLiteral("Five"))}));
    // Five changes arrive in one call and yield one signal, not one for each item.
    EXPECT_EQ(f.notified, 1);
    // Only the album is newly off. t1 was off before and t2 was turned on, so neither is handed to
    // the player.
    EXPECT_EQ(f.playerCalls, (QList<QList<OffKey>>{{{ItemKind::album, QStringLiteral("s~al5")}}}));
    // Telling the hook about changes that came from outside would send them back to where they
    // came from.
    EXPECT_TRUE(f.told.isEmpty());

    // Changes that change nothing in memory still update the stored list, but stay quiet.
    f.store->applyRemote({change("t1", ItemKind::track, "plex:m1", ordered_json{{"k", "track"}, {"i", "t1"}, {"n", "Again"}})});
    EXPECT_EQ(f.notified, 1);
    EXPECT_EQ(f.stored(QStringLiteral("plex:m1")).back().dump(), R"({"k":"track","i":"t1","n":"Again"})");
}

TEST(TurnedOffRemote, aRemoteListOverAnUnreadableOneStartsEmpty) {
    Fixture f;
    kstest::LogCapture log;
    // The broken text is put in after the fixture has loaded, so it is applyRemote that meets it
    // when it reads the stored list to update it.
    kstest::runTask(f.preferences->setString(QStringLiteral("playback.off.plex:m1"), QStringLiteral("[broken")));
    f.store->applyRemote({TurnedOffChange{QStringLiteral("t1"), ItemKind::track, QStringLiteral("plex:m1"),
                                          ordered_json{{"k", "track"}, {"i", "t1"}, {"n", "One"}}}});
    EXPECT_TRUE(log.contains(QStringLiteral("turned-off list for plex:m1 unreadable: not JSON")));
    EXPECT_EQ(f.stored(QStringLiteral("plex:m1")).dump(), R"([{"k":"track","i":"t1","n":"One"}])");
    EXPECT_TRUE(f.store->isOff(ItemKind::track, QStringLiteral("s~t1")));
}

TEST(TurnedOffSave, aFailedWriteIsLoggedAndMemoryKeepsTheChange) {
    Fixture f;
    kstest::LogCapture log;
    QFile::remove(f.path);
    // With a directory in place of the file, and one that is not empty, the path can neither be
    // opened for writing nor be replaced by a new file.
    ASSERT_TRUE(QDir().mkpath(f.path + QStringLiteral("/blocker")));
    f.store->set({item(ItemKind::track, QStringLiteral("s~t1"), QStringLiteral("One"))}, true);
    EXPECT_TRUE(f.store->isOff(ItemKind::track, QStringLiteral("s~t1")));
    // The failure is waited for, since it need not be logged yet when set returns. The item is
    // already off by then and is not taken back.
    EXPECT_TRUE(kstest::runUntil([&] { return log.contains(QStringLiteral("turned-off list save failed: ")); }));
}

TEST(OffItemForms, aTrackItemCarriesItsArtistAndAlbumAsDetail) {
    ks::Track t = track(QStringLiteral("s~t1"));
    t.title = QStringLiteral("Song");
    t.artistName = QStringLiteral("Alice");
    // A title of blanks counts as missing, so the detail is the artist alone, without a trailing
    // separator.
    t.albumTitle = QStringLiteral("  ");
    EXPECT_EQ(OffItem::track(t).detail, QStringLiteral("Alice"));
    t.albumTitle = QStringLiteral("Live");
    const OffItem off = OffItem::track(t);
    EXPECT_EQ(off.detail, QStringLiteral("Alice · Live"));
    EXPECT_EQ(off.name, QStringLiteral("Song"));
    EXPECT_EQ(off.kind, ItemKind::track);
}

TEST(TurnedOffMadeUp, aMadeUpArtistIsAlsoOffUnderTheNameItWasMadeFrom) {
    Fixture f;
    // The lookup is asked with the tagged id but answers with a bare library id; the match below
    // still holds only for "s~lib1". Ids it does not know give an empty answer.
    f.store->setMadeUpParts([](const QString& id) -> std::optional<app::MadeUpArtistParts> {
        if (id == QStringLiteral("s~@split:lib1:carol")) return app::MadeUpArtistParts{QStringLiteral("lib1"), QStringLiteral("Carol")};
        return std::nullopt;
    });
    // The item's own name, "Carol X", differs from the name in the parts, so a track by "carol"
    // can match only through the lookup.
    f.store->set({item(ItemKind::artist, QStringLiteral("s~@split:lib1:carol"), QStringLiteral("Carol X"))}, true);
    ks::Track t = track(QStringLiteral("s~t1"));
    t.artistName = QStringLiteral("carol");
    EXPECT_TRUE(f.store->leavesOut(t, {}));
    t.library.id = QStringLiteral("s~lib2");
    EXPECT_FALSE(f.store->leavesOut(t, {}));
}

TEST(TurnedOffStoredForm, itemsRoundTripThroughTheirStoredForm) {
    // For "s~t1" the tilde is at index 1, so the text from index 2 on is kept: "t1". Without a
    // tilde indexOf gives -1 and the whole id stays.
    const auto untag = [](const QString& id) { return id.mid(id.indexOf(QLatin1Char('~')) + 1); };
    const auto tagged = [](const QString& raw) { return QStringLiteral("s~") + raw; };
    OffItem withAll = item(ItemKind::artist, QStringLiteral("s~a1"), QStringLiteral("Alice"), QStringLiteral("s~lib"));
    withAll.detail = QStringLiteral("detail");
    struct Case {
        const char* name;
        OffItem item;
        const char* stored;
    };
    const Case cases[] = {
        {"a bare track", item(ItemKind::track, QStringLiteral("s~t1"), QStringLiteral("One")), R"({"k":"track","i":"t1","n":"One"})"},
        {"every key", withAll, R"({"k":"artist","i":"a1","n":"Alice","d":"detail","l":"lib"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The item's id is passed in already bare, whereas the function is there for the library
        // id. Reading back uses the opposite function, so the result must equal the item it
        // started from.
        const ordered_json json = c.item.toJson(untag(c.item.id), untag);
        EXPECT_EQ(json.dump(), c.stored);
        EXPECT_EQ(OffItem::fromJson(json, tagged), c.item);
    }
}

// Albums follow the same matching rules as tracks. offBy names only one reason when several apply,
// and the order is track, album, artist.
TEST(TurnedOffQuestions, albumOffAndOffByFollowTheirPrecedence) {
    Fixture f;
    f.store->set({item(ItemKind::track, QStringLiteral("s~t1"), QStringLiteral("One")),
                  item(ItemKind::album, QStringLiteral("s~al1"), QStringLiteral("Album")),
                  item(ItemKind::artist, QStringLiteral("s~ar1"), QStringLiteral("Alice")),
                  item(ItemKind::artist, QStringLiteral("s~ar2"), QStringLiteral("Bob"), QStringLiteral("s~lib1"))},
                 true);

    ks::Album offItself;
    offItself.id = QStringLiteral("s~al1");
    ks::Album byArtistId;
    byArtistId.id = QStringLiteral("s~al2");
    byArtistId.artistId = QStringLiteral("s~ar1");
    ks::Album byNameInLibrary;
    byNameInLibrary.id = QStringLiteral("s~al3");
    byNameInLibrary.library.id = QStringLiteral("s~lib1");
    // Carol's id is not off; " bob " has no id and matches Bob by trimmed, case-blind name, though
    // only inside lib1. The copy below differs just in its library and is on.
    byNameInLibrary.artists = {ref(QStringLiteral("Carol"), QStringLiteral("s~c")), ref(QStringLiteral(" bob "))};
    ks::Album byNameElsewhere = byNameInLibrary;
    byNameElsewhere.library.id = QStringLiteral("s~lib2");
    ks::Album byRefId;
    byRefId.id = QStringLiteral("s~al4");
    // The name fits nobody who is off; the id alone turns the album off.
    byRefId.artists = {ref(QStringLiteral("Someone"), QStringLiteral("s~ar1"))};
    const std::pair<const ks::Album*, bool> albums[] = {
        {&offItself, true}, {&byArtistId, true}, {&byNameInLibrary, true}, {&byNameElsewhere, false}, {&byRefId, true}};
    for (const auto& [album, off] : albums) EXPECT_EQ(f.store->albumOff(*album), off) << album->id.toStdString();

    // This track has all three reasons at once. Each copy below loses one, its own id first and
    // then the album, which uncovers the next reason in the order.
    ks::Track all = track(QStringLiteral("s~t1"));
    all.albumId = QStringLiteral("s~al1");
    all.artistId = QStringLiteral("s~ar1");
    ks::Track albumAndArtist = all;
    albumAndArtist.id = QStringLiteral("s~t2");
    ks::Track artistOnly = albumAndArtist;
    artistOnly.albumId = QStringLiteral("s~al9");
    ks::Track none = track(QStringLiteral("s~t3"));
    none.artistName = QStringLiteral("Dave");
    EXPECT_EQ(f.store->offBy(all), ItemKind::track);
    EXPECT_EQ(f.store->offBy(albumAndArtist), ItemKind::album);
    EXPECT_EQ(f.store->offBy(artistOnly), ItemKind::artist);
    EXPECT_EQ(f.store->offBy(none), std::nullopt);

    ks::Album blank;
    blank.id = QStringLiteral("s~al5");
    blank.title = QStringLiteral("  ");
    blank.artistName = QStringLiteral("Alice");
    blank.artistId = QStringLiteral("s~ar1");
    EXPECT_EQ(OffItem::album(blank).name, QStringLiteral("Unknown album"));
    EXPECT_EQ(OffItem::album(blank).detail, QStringLiteral("Alice"));
    // Picking an album picks its artist too. With the album id alone, an artist who is off would
    // still keep its tracks out.
    EXPECT_EQ(app::albumPick(blank), (QSet<QString>{QStringLiteral("s~al5"), QStringLiteral("s~ar1")}));
}

// A move is a removal and an addition told together, so that no listener sees the artist turned on
// in between; a merge is only a removal.
TEST(TurnedOffMoves, aMovedArtistStaysOffUnderItsNewIdAndAMergedOneLosesIt) {
    Fixture f;
    f.store->set({item(ItemKind::artist, QStringLiteral("s~a1"), QStringLiteral("Old"), QStringLiteral("s~lib")),
                  item(ItemKind::artist, QStringLiteral("s~a2"), QStringLiteral("Other"))},
                 true);
    f.told.clear();
    f.notified = 0;

    f.store->moveArtist(QStringLiteral("s~a1"), QStringLiteral("s~n1"), QStringLiteral("New"), false);
    EXPECT_FALSE(f.store->isOff(ItemKind::artist, QStringLiteral("s~a1")));
    ASSERT_TRUE(f.store->isOff(ItemKind::artist, QStringLiteral("s~n1")));
    EXPECT_EQ(f.store->items().last().name, QStringLiteral("New"));
    // The new item takes over the library of the old one, though the call passes only ids and a
    // name. Without that, the artist would match by name in other libraries as well.
    EXPECT_EQ(f.store->items().last().library, QStringLiteral("s~lib"));
    ASSERT_EQ(f.told.size(), 1);
    ASSERT_EQ(f.told[0].size(), 2);
    // The removal of a1 comes first in the batch and has no value; the addition of n1 follows.
    EXPECT_FALSE(f.told[0][0].value.has_value());
    EXPECT_EQ(f.told[0][1].id, QStringLiteral("n1"));
    EXPECT_EQ(f.stored(QStringLiteral("plex:m1")).dump(),
              R"([{"k":"artist","i":"a2","n":"Other"},{"k":"artist","i":"n1","n":"New","l":"lib"}])");

    // With the last argument true, a2 loses its entry and hands nothing on. n1 was off already
    // through the first move, so one item remains and one change is told.
    f.store->moveArtist(QStringLiteral("s~a2"), QStringLiteral("s~n1"), QStringLiteral("New"), true);
    EXPECT_FALSE(f.store->isOff(ItemKind::artist, QStringLiteral("s~a2")));
    EXPECT_EQ(f.store->count(), 1);
    EXPECT_EQ(f.told.size(), 2);
    EXPECT_EQ(f.told[1].size(), 1);

    // An artist that is not off moves nothing.
    f.store->moveArtist(QStringLiteral("s~zz"), QStringLiteral("s~yy"), QStringLiteral("Z"), false);
    // Two from the two moves above; the third call found nothing off under its id and sent no
    // signal.
    EXPECT_EQ(f.notified, 2);
}

TEST(TurnedOffLoad, anUnreadableListIsKeptAsideOnceAndNotWrittenOver) {
    kstest::TempAppSupport support;
    kstest::LogCapture log;
    const QString path = support.filePath(QStringLiteral("preferences.json"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(ordered_json{{"playback.off.plex:m1", "{not json"}}.dump()));
    }
    Preferences preferences(path);
    TurnedOff store(&preferences);
    // Loading twice shows that the bad text is set aside the first time: the second load finds
    // nothing unreadable, so the log has one line.
    store.useBackend(twoSources(), false);
    store.useBackend(twoSources(), false);
    EXPECT_EQ(log.lines().filter(QStringLiteral("unreadable")).size(), 1);
    store.set({item(ItemKind::track, QStringLiteral("s~t1"), QStringLiteral("One"))}, true);
    preferences.flush();
    Preferences reread(path);
    // The damaged text stays available under a key ending in ".bad", while the usual key takes the
    // new list. Without this copy, the first set after the load would destroy the old text.
    EXPECT_EQ(reread.getString(QStringLiteral("playback.off.plex:m1.bad")), QStringLiteral("{not json"));
    EXPECT_EQ(reread.getString(QStringLiteral("playback.off.plex:m1")), QStringLiteral(R"([{"k":"track","i":"t1","n":"One"}])"));
}
