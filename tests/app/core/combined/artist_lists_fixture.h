/*
 * Turns artist data into short strings for comparison, and wires a CombinedBackend to two fake
 * sources for tests of its artist answers. The constructor gives the backend its parts first and
 * its sources last; a test then fills the fakes, keeps values or adds splits, and asks `combined`.
 * Ids that come out of `combined` carry the source tag, as in "s~b1", while kept values are filed
 * under the server's own id "plex:one" and the untagged item id.
 */
#pragma once

// The artist part of the combined library as the app state installs it, over a server "s"
// (library L) and the local folders "f" (library FL), kept values in a real store, an artists
// index in a temporary folder and pictures in memory.

#include "app/core/artists/artists_indexing.h"
#include "app/core/combined/combined_artist_lists.h"
#include "app/core/combined/combined_backend.h"
#include "app/core/kept/kept_edits.h"
#include "app/core/kept/tag_store.h"
#include "tests/app/core/combined/combined_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/task_runner.h"
#include "tests/support/temp_app_support.h"

#include <gtest/gtest.h>

namespace kstest {

// An artist without an id prints as "Ann=-", so a lost id shows up in a comparison.
inline QStringList namesOf(const QList<ks::ArtistRef>& refs) {
    QStringList names;
    for (const ks::ArtistRef& ref : refs) names.append(ref.name + QLatin1Char('=') + ref.id.value_or(QStringLiteral("-")));
    return names;
}

// The role comes first: a composer Cy with id "cy" gives "composer:Cy=cy".
inline QStringList namesOf(const QList<ks::Credit>& credits) {
    QStringList names;
    for (const ks::Credit& credit : credits)
        names.append(ks::toString(credit.role) + QLatin1Char(':') + credit.name + QLatin1Char('=') +
                     credit.id.value_or(QStringLiteral("-")));
    return names;
}

inline QStringList namesOf(const QList<ks::Artist>& artists) {
    QStringList names;
    for (const ks::Artist& each : artists) names.append(each.name + QLatin1Char('=') + each.id);
    return names;
}

// The field is entered even when `value` is empty, so the store is handed an entry without a value
// and not an empty map.
inline ks::MetadataValues one(ks::MetadataField field, std::optional<ks::MetadataValue> value) {
    ks::MetadataValues values;
    values[field] = std::move(value);
    return values;
}

// A server "s" with library L and the local folders "f" with library FL, kept values in a real
// store, the splits of the test, and the artist part installed as the app state installs it.
class ArtistListsTest : public ::testing::Test {
protected:
    ArtistListsTest() {
        server.libraryList = {music};
        server.capabilities.editableFields[ks::ItemKind::track] = {ks::MetadataField::artist};
        local.libraryList = {lib(QStringLiteral("FL"))};
        // The backend takes ownership, so the plain pointer is read before the move leaves
        // `editsPart` null; install() below needs it.
        auto editsPart = std::make_unique<app::KeptEdits>(combined, store.get());
        edits = editsPart.get();
        combined.setEditsPart(std::move(editsPart));
        combined.setKeptTags(store.get());
        combined.setArtistPhotos(&photos);
        lists = &app::CombinedArtistLists::install(combined, store.get(), &following, &indexing, edits);
        combined.setSources(&local, {{QStringLiteral("s"), &server}});
        combined.setLibraryNames({{QStringLiteral("s~L"), QStringLiteral("L")}});
        // A move reads like "s~a -> s~b Bee new". All four texts go into one arg() call, so a "%1"
        // inside a name is not replaced again.
        combined.onArtistMoved = [this](const QString& from, const QString& to, const QString& name, bool existed) {
            moves.append(QStringLiteral("%1 -> %2 %3 %4").arg(from, to, name, existed ? QStringLiteral("existed")
                                                                                         : QStringLiteral("new")));
        };
    }
    // Work on the index may still use the store, the backend and the fakes, so the event loop runs
    // until it is idle, before the members go.
    ~ArtistListsTest() override { kstest::runUntil([this] { return indexing.isIdle(); }); }

    // The backend gets the whole list each time, so a second split adds to the first.
    void split(const QString& artistId, const QString& name, QList<ks::SplitName> parts,
               const QString& libraryId = QStringLiteral("s~L")) {
        splits.append({artistId, name, libraryId, std::move(parts)});
        combined.setSplits(app::ArtistSplitMap(splits));
    }
    // Writes straight to the store, past `combined`: pass "b1", not "s~b1".
    void keep(ks::ItemKind kind, const QString& rawId, ks::MetadataField field, std::optional<ks::MetadataValue> value,
              const QString& sourceId = QStringLiteral("plex:one")) {
        store->update(sourceId, kind, {rawId}, {}, one(field, std::move(value)), {});
    }
    ks::Track track(const QString& id, const QString& albumId = QStringLiteral("b1")) {
        return kstest::trackIn(id, id, music, albumId);
    }

    // The library as the server names it; `shown` is the same one as `combined` names it.
    const ks::Library music = lib(QStringLiteral("L"));
    const ks::Library shown{QStringLiteral("s~L"), QStringLiteral("L")};
    // The order of these members matters: `combined` comes before the parts that hold a reference
    // to it, and destruction runs backwards.
    kstest::FakeClock clock;
    kstest::TempAppSupport support;
    app::ArtistsIndexStore indexStore{support.filePath(QStringLiteral("artists-index"))};
    std::unique_ptr<app::TagStore> store = app::TagStore::inMemory();
    kstest::MemoryPhotos photos;
    kstest::FakeBackend server{QStringLiteral("plex:one"), QStringLiteral("Home")};
    kstest::FakeBackend local{QStringLiteral("folders"), QStringLiteral("Folders")};
    app::CombinedBackend combined{nullptr, clock};
    app::KeptFollowing following{combined, store.get(), clock};
    app::ArtistsIndexing indexing{combined, &indexStore, clock};
    app::KeptEdits* edits = nullptr;
    app::CombinedArtistLists* lists = nullptr;
    QList<ks::ArtistSplit> splits;
    QStringList moves;
};

} // namespace kstest
