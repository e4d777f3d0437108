#pragma once

// The listing pages over a real app state with one server of two libraries ("Music" s1~1 and
// "Books" s1~2) played by a fake source, the real library filter, settings and turned-off items
// over one preferences file.

#include "app/core/combined/combined_artist_lists.h"
#include "app/state/turned_off.h"
#include "app/ui/library/common/filtered_future.h"
#include "app/ui/library/common/library_page.h"
#include "app/ui/library/common/library_pages.h"

#include "tests/app/ui/shell/scope/scope_state_fixture.h"
#include "tests/support/fake_backend.h"
#include "tests/support/stepping_clock.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <memory>

namespace kstest {

class ListingPagesTest : public ::testing::Test {
protected:
    ListingPagesTest()
        : scope_({{.tag = QStringLiteral("s1"), .label = QStringLiteral("Home"),
                   .libraries = {QStringLiteral("Music"), QStringLiteral("Books")}}}) {
        backend_ = dynamic_cast<FakeBackend*>(scope_.state->serverByTag(QStringLiteral("s1"))->backend());
        // The artists straight from the sources, without an index of their own.
        app::CombinedArtistLists::install(scope_.combined, nullptr, nullptr, nullptr, nullptr);
        turnedOff_ = std::make_unique<app::TurnedOff>(scope_.preferences.get());
        app::SourceIds ids;
        ids[QStringLiteral("s1")] = QStringLiteral("jellyfin:s1");
        turnedOff_->useBackend(ids, false);
    }

    // What the pages share, over these stores; the albums and artists it opens are noted.
    app::LibraryPages& pages() {
        if (!pages_) {
            app::LibraryPages::Stores made;
            made.app = scope_.state.get();
            made.filter = scope_.filter.get();
            made.settings = &scope_.settings;
            made.turnedOff = turnedOff_.get();
            app::LibraryPages::Hooks hooks;
            hooks.openAlbum = [this](const ks::Album& album) { openedAlbums_.append(album.id); };
            hooks.openArtist = [this](const ks::Artist& artist) { openedArtists_.append(artist.id); };
            pages_ = std::make_unique<app::LibraryPages>(made, std::move(hooks));
        }
        return *pages_;
    }

    // Makes the page, shows it and lets its first query end.
    template <typename Page>
    std::unique_ptr<Page> show(const std::function<void(Page&)>& before = {}) {
        auto page = std::make_unique<Page>();
        if (before) before(*page);
        page->use(&pages());
        page->query()->start();
        settle();
        return page;
    }

    // The sliced work of pages gone by ends before the test does.
    void TearDown() override {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            settle();
        }
    }

    // Lets queued notifications and finished reads run.
    static void settle() {
        for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
    }

    QList<ks::Library> libraries() const { return scope_.state->combined().libraries(); }

    static ks::Album album(const QString& raw, const QString& artist, std::optional<qint64> year = std::nullopt,
                           QStringList genres = {}, const QString& library = QStringLiteral("1")) {
        ks::Album made;
        made.id = raw;
        made.title = raw;
        made.sortTitle = raw;
        made.artistName = artist;
        made.artistId = QStringLiteral("ar-") + artist.toLower();
        made.year = year;
        made.genres = std::move(genres);
        made.library = ks::Library{library, library == QStringLiteral("1") ? QStringLiteral("Music") : QStringLiteral("Books")};
        return made;
    }
    static ks::Artist artist(const QString& name, const QString& library = QStringLiteral("1")) {
        ks::Artist made;
        made.id = QStringLiteral("ar-") + name.toLower();
        made.name = name;
        made.sortName = name;
        made.library = ks::Library{library, QStringLiteral("Music")};
        return made;
    }

    ScopeState scope_;
    FakeBackend* backend_ = nullptr;
    std::unique_ptr<app::TurnedOff> turnedOff_;
    std::unique_ptr<app::LibraryPages> pages_;
    QStringList openedAlbums_;
    QStringList openedArtists_;
};

} // namespace kstest
