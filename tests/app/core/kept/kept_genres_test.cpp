/*
 * Checks how kept genres change the genre list and the albums shown under a genre, using scanned
 * audio files and a store on disk. Each test keeps genres on albums or tracks by their combined
 * ids, then asks the combined backend, which corrects the local backend's answer with the kept
 * values. Every file is tagged Blues, so any other genre in an answer must come from the store.
 * The local backend has to finish its scan before ids are looked up, and it is detached before it
 * is disposed of.
 */
#include "app/core/kept/kept_genres.h"

#include "app/backends/local/local_backend.h"
#include "app/core/combined/combined_backend.h"
#include "app/core/kept/kept_following.h"
#include "app/core/kept/kept_rewrite.h"
#include "app/core/kept/tag_store.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <memory>

namespace {

using kstest::AudioFormat;
using kstest::runTask;
using kstest::soundOf;
using ks::ItemKind;
using ks::MetadataField;

// Two local folders, "A" with the albums Night and Day and "B" with the album Dawn, every file
// tagged Blues, scanned into a real library.db; the kept tags in a real database file beside it.
class KeptGenresTest : public ::testing::Test {
protected:
    KeptGenresTest() {
        local = runTask(app::LocalBackend::open(dir.filePath(QStringLiteral("art")), dir.filePath(QStringLiteral("library.db"))));
        // Album, title, album artist and genre are all set here; the album and title are what the
        // tests use to find their ids.
        const auto blues = [](const char* album, const char* title) {
            return soundOf(AudioFormat::Flac, {{"album", {album}}, {"albumartist", {"Ann"}}, {"title", {title}}, {"genre", {"Blues"}}});
        };
        const QString a = dir.filePath(QStringLiteral("A"));
        const QString b = dir.filePath(QStringLiteral("B"));
        kstest::AudioFixtures::makeAll(a, {{QStringLiteral("Night/1.flac"), blues("Night", "Dusk")},
                                           {QStringLiteral("Day/1.flac"), blues("Day", "Noon")}});
        kstest::AudioFixtures::makeAll(b, {{QStringLiteral("Dawn/1.flac"), blues("Dawn", "Early")},
                                           {QStringLiteral("Dawn/2.flac"), blues("Dawn", "Later")}});
        // These are the local backend's own ids. The combined backend shows them with the "f" key
        // in front, which tagged() adds for comparisons.
        libraryA = runTask(local->addFolder(a)).id;
        libraryB = runTask(local->addFolder(b)).id;
        // The scan must be complete before the two id maps are filled below, or value() would hand
        // the tests empty ids. It gets a minute, as it reads real files.
        runTask(local->rescanAll(), std::chrono::seconds(60));

        combined.setKeptTags(store.get());
        combined.setItemRewrite(std::make_unique<app::KeptRewrite>(store.get()));
        // Genre correction takes its kept albums and tracks from the same list object that the
        // fixture owns, hence the pointer to a member.
        combined.setKeptGenres(std::make_unique<app::KeptGenreLists>(combined, &following));
        combined.setSources(local.get(), {});
        // Titles serve as keys because they are unique among these albums and among these tracks;
        // a second album called Night would overwrite the first.
        for (const ks::Album& album : runTask(combined.albums(std::nullopt))) albumIds.insert(album.title, album.id);
        for (const ks::Track& track : runTask(combined.tracks(std::nullopt))) trackIds.insert(track.title, track.id);
    }

    ~KeptGenresTest() override {
        // The combined backend lets go of the local one first, so it holds no pointer to it while
        // it shuts down. Disposal then waits until draining has ended.
        combined.setSources(nullptr, {});
        kstest::runUntil([this] { return !local->isDraining(); });
        local->dispose();
    }

    // The store knows items by source id and raw id, so the combined key is taken off the id
    // before the update. Keeping genres again for the same item replaces the earlier list.
    void keepGenres(ItemKind kind, const QString& id, const QStringList& genres) {
        ks::MetadataValues values;
        values[MetadataField::genres] = ks::MetadataValue(genres);
        store->update(local->sourceId(), kind, {app::CombinedBackend::raw(id)}, {}, values, {});
    }

    // Keeps the order of the answer, so the expectations check sorting as well as content. Without
    // a scope, all libraries count.
    QStringList titlesFor(const QString& genre, ks::LibraryFilter scope = std::nullopt) {
        QStringList titles;
        for (const ks::Album& album : runTask(combined.albumsForGenre(genre, std::move(scope)))) titles.append(album.title);
        return titles;
    }

    // Each genre as "name:library,library".
    QStringList genresShown(ks::LibraryFilter scope = std::nullopt) {
        QStringList shown;
        for (const ks::Genre& genre : runTask(combined.genres(std::move(scope)))) {
            QStringList libraries;
            for (const ks::Library& library : genre.libraries) libraries.append(library.id);
            shown.append(genre.name + QLatin1Char(':') + libraries.join(QLatin1Char(',')));
        }
        return shown;
    }

    QString tagged(const QString& rawLibrary) const { return app::CombinedBackend::tag(QStringLiteral("f"), rawLibrary); }

    // The folder is declared first because the store's path is derived from it, and so that it is
    // removed last, after the store and the library in it are destroyed.
    QTemporaryDir dir;
    std::unique_ptr<app::LocalBackend> local;
    std::unique_ptr<app::TagStore> store = app::TagStore::open(dir.filePath(QStringLiteral("kept-tags.db")));
    app::CombinedBackend combined;
    app::KeptFollowing following{combined, store.get()};
    QString libraryA, libraryB;
    QHash<QString, QString> albumIds, trackIds; // by title
};

TEST_F(KeptGenresTest, anAlbumKeptAsJazzMovesFromBluesToJazz) {
    // The starting point: three albums from two folders, in title order. If the scan had missed
    // one, the later checks would mean nothing, so the test stops here.
    ASSERT_EQ(titlesFor(QStringLiteral("Blues")), (QStringList{QStringLiteral("Dawn"), QStringLiteral("Day"), QStringLiteral("Night")}));
    keepGenres(ItemKind::album, albumIds.value(QStringLiteral("Night")), {QStringLiteral("Jazz")});
    // Kept in another case and beside another genre, Day stays under Blues and shows under Soul.
    keepGenres(ItemKind::album, albumIds.value(QStringLiteral("Day")), {QStringLiteral("BLUES"), QStringLiteral("Soul")});

    EXPECT_EQ(titlesFor(QStringLiteral("Blues")), (QStringList{QStringLiteral("Dawn"), QStringLiteral("Day")}));
    // Asked in lower case, the genre kept as "Jazz" is still found.
    EXPECT_EQ(titlesFor(QStringLiteral("jazz")), QStringList{QStringLiteral("Night")});
    EXPECT_EQ(titlesFor(QStringLiteral("Soul")), QStringList{QStringLiteral("Day")});
    // Day was kept as "BLUES", yet no second entry appears: the genre counts as Blues and the
    // source's spelling stays. Blues still names library A, because Day remains there after Night
    // has left.
    EXPECT_EQ(genresShown(), (QStringList{QStringLiteral("Blues:") + tagged(libraryA) + QLatin1Char(',') + tagged(libraryB),
                                          QStringLiteral("Jazz:") + tagged(libraryA), QStringLiteral("Soul:") + tagged(libraryA)}));

    // Out of scope, a kept genre adds nothing; the source's own answer is still corrected.
    const ks::LibraryFilter onlyB = QSet<QString>{tagged(libraryB)};
    // Night is in library A, so a scope of B alone leaves Jazz without albums.
    EXPECT_TRUE(titlesFor(QStringLiteral("Jazz"), onlyB).isEmpty());
    EXPECT_EQ(genresShown(onlyB), QStringList{QStringLiteral("Blues:") + tagged(libraryB)});

    // Kept back to Blues alone, Night returns to Blues and Jazz is empty.
    keepGenres(ItemKind::album, albumIds.value(QStringLiteral("Night")), {QStringLiteral("Blues")});
    EXPECT_EQ(titlesFor(QStringLiteral("Blues")), (QStringList{QStringLiteral("Dawn"), QStringLiteral("Day"), QStringLiteral("Night")}));
    EXPECT_TRUE(titlesFor(QStringLiteral("Jazz")).isEmpty());
}

TEST_F(KeptGenresTest, aTrackKeptAsJazzBringsItsAlbumUnderJazzOnce) {
    // Early and Later are both on Dawn, and they are kept in different spellings. The album is
    // kept last, though it must be listed first.
    keepGenres(ItemKind::track, trackIds.value(QStringLiteral("Early")), {QStringLiteral("Jazz")});
    keepGenres(ItemKind::track, trackIds.value(QStringLiteral("Later")), {QStringLiteral("jazz")});
    keepGenres(ItemKind::album, albumIds.value(QStringLiteral("Night")), {QStringLiteral("Jazz")});

    EXPECT_EQ(titlesFor(QStringLiteral("Jazz")), (QStringList{QStringLiteral("Night"), QStringLiteral("Dawn")}))
        << "kept albums first, then the albums of kept tracks, each once";
    // Jazz gets library A from the album Night and library B from the tracks of Dawn.
    EXPECT_EQ(genresShown(), (QStringList{QStringLiteral("Blues:") + tagged(libraryA) + QLatin1Char(',') + tagged(libraryB),
                                          QStringLiteral("Jazz:") + tagged(libraryA) + QLatin1Char(',') + tagged(libraryB)}))
        << "the first spelling stays and each library is named once";
    // A kept track genre leaves its album under the album's own genres.
    EXPECT_EQ(titlesFor(QStringLiteral("Blues")), (QStringList{QStringLiteral("Dawn"), QStringLiteral("Day")}));
    // Dawn is in B, so its kept tracks add nothing when the scope is A.
    EXPECT_EQ(titlesFor(QStringLiteral("Jazz"), QSet<QString>{tagged(libraryA)}), QStringList{QStringLiteral("Night")});
}

} // namespace
