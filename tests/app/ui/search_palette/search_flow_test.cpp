// The palette's search as the user types, over a real Subsonic source whose server is played by
// the test HTTP server on 127.0.0.1 (a stand-in that holds or fails an answer on cue), behind the
// real combined library and the real stores; the debounce runs on a fake clock. Only the newest
// search's answer or failure counts, whatever the order in which they arrive.
#include "app/backends/subsonic/subsonic_backend.h"
#include "app/core/combined/combined_artist_views.h"
#include "app/core/combined/combined_backend.h"
#include "app/core/combined/combined_search.h"
#include "app/ui/library/common/library_pages.h"
#include "app/ui/search_palette/search_palette_model.h"
#include "tests/app/backends/subsonic/subsonic_fake.h"
#include "tests/app/ui/library/pages_fixture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <map>
#include <memory>

using namespace std::chrono_literals;
using kstest::runTask;
using kstest::runUntil;
using kstest::SubsonicFake;
using Json = nlohmann::ordered_json;
using Reply = kstest::TestHttpServer::Reply;

namespace {
namespace search_flow {

class SearchFlow : public ::testing::Test {
protected:
    void SetUp() override {
        app::SearchPaletteModel::setScopeToggle(true);
        fake.basics(Json::object(), Json::array({{{"id", "1"}, {"name", "Music"}}, {{"id", "2"}, {"name", "Live"}}}));
        fake.on(QStringLiteral("getPlaylists"), Json{{"playlists", {{"playlist", Json::array()}}}});
        fake.on(QStringLiteral("search3"), [this](const QUrlQuery& query) {
            const QString text = query.queryItemValue(QStringLiteral("query"));
            const int limit = query.queryItemValue(QStringLiteral("songCount")).toInt();
            Reply reply = failing.contains(text) ? SubsonicFake::error(0, "The search broke down")
                                                 : SubsonicFake::ok(Json{{"searchResult3", {{"song", Json::array({songOf(text, limit)})}}}});
            if (const auto held = gates.find(text); held != gates.end()) reply.heldBy = held->second;
            return reply;
        });
        backend = std::make_unique<app::SubsonicBackend>(QString::fromLatin1(SubsonicFake::password), QStringLiteral("srv"),
                                                         fake.address(), QString::fromLatin1(SubsonicFake::user), stores.clock,
                                                         app::SubsonicTiming{});
        runTask(backend->load());
        combined.setSources(nullptr, {{QStringLiteral("s"), backend.get()}});
        views = std::make_unique<app::CombinedArtistViews>(combined);
        combined.setSearchPart(std::make_unique<app::CombinedSearcher>(combined, *views));

        app::LibraryContext context;
        context.menu.library = &combined;
        context.menu.settings = &stores.settings;
        context.menu.filter = stores.filter.get();
        context.menu.playlists = stores.playlists.get();
        context.radios = stores.radios.get();
        context.clock = &stores.clock;
        stores.filter->useSource(QStringLiteral("stand-in"));
        pages = std::make_unique<app::LibraryPages>(context, nullptr);
    }
    void TearDown() override {
        palette.reset();
        pages.reset();
        // Whatever is still held goes out, to a palette that has gone.
        for (auto& [text, gate] : gates) gate->open();
        combined.setSearchPart(nullptr);
        app::SearchPaletteModel::setScopeToggle(true);
    }

    // One song per answer, named after the text and the limit it was asked with.
    static Json songOf(const QString& text, int limit) {
        Json song = kstest::song(text + QStringLiteral("-") + QString::number(limit));
        song["title"] = (QStringLiteral("Song for ") + text + QStringLiteral(" at ") + QString::number(limit)).toStdString();
        return song;
    }

    app::SearchPaletteModel& open(app::SearchPaletteOptions options = {}) {
        palette = std::make_unique<app::SearchPaletteModel>();
        palette->open(pages.get(), std::move(options));
        return *palette;
    }
    std::shared_ptr<kstest::ReplyGate> hold(const QString& text) {
        auto gate = std::make_shared<kstest::ReplyGate>();
        gates[text] = gate;
        return gate;
    }
    qsizetype asked(const QString& text) const {
        qsizetype count = 0;
        for (const kstest::TestHttpServer::Request& request : fake.calls(QStringLiteral("search3")))
            if (request.query.queryItemValue(QStringLiteral("query")) == text) ++count;
        return count;
    }
    QStringList shownTracks() const {
        QStringList titles;
        for (const app::SearchHit& hit : palette->flat())
            if (hit.track) titles << hit.track->title;
        return titles;
    }

    SubsonicFake fake;
    kstest::PageStores stores;
    std::unique_ptr<app::SubsonicBackend> backend;
    app::CombinedBackend combined;
    std::unique_ptr<app::CombinedArtistViews> views;
    std::unique_ptr<app::LibraryPages> pages;
    std::unique_ptr<app::SearchPaletteModel> palette;
    std::map<QString, std::shared_ptr<kstest::ReplyGate>> gates;
    QSet<QString> failing;
};

} // namespace search_flow
} // namespace

using search_flow::SearchFlow;

TEST_F(SearchFlow, whiteSpaceOnlySearchesNothingAndShowsTheTypingHint) {
    app::SearchPaletteModel& p = open();
    EXPECT_EQ(p.resultsState(), app::ResultsState::typeToSearch);
    p.typed(QStringLiteral("  \t "));
    EXPECT_FALSE(p.loading());
    stores.clock.advance(1000);
    QCoreApplication::processEvents();
    EXPECT_TRUE(fake.calls(QStringLiteral("search3")).isEmpty());
    EXPECT_EQ(p.resultsState(), app::ResultsState::typeToSearch);
    EXPECT_EQ(p.typingHint(), QStringLiteral("Type to search across every library."));

    // Results held are cleared at once when the field empties.
    p.typed(QStringLiteral("tide"));
    stores.clock.advance(180);
    ASSERT_TRUE(runUntil([&] { return !p.loading(); }));
    EXPECT_EQ(shownTracks(), QStringList{QStringLiteral("Song for tide at 6")});
    p.typed(QStringLiteral(" "));
    EXPECT_FALSE(p.results().has_value());
    EXPECT_EQ(p.resultsState(), app::ResultsState::typeToSearch);
}

TEST_F(SearchFlow, anAnswerOrAFailureForTextTheFieldNoLongerHoldsChangesNothing) {
    struct Case {
        const char* name;
        bool oldFails;
    };
    for (const Case c : {Case{"a held answer", false}, Case{"a late failure", true}}) {
        SCOPED_TRACE(c.name);
        gates.clear();
        failing.clear();
        fake.server.clearRequests();
        if (c.oldFails) failing.insert(QStringLiteral("ab"));
        std::shared_ptr<kstest::ReplyGate> old = hold(QStringLiteral("ab"));
        app::SearchPaletteModel& p = open();
        QSignalSpy settled(&p, &app::SearchPaletteModel::searchSettled);

        // Two letters, a pause of 200 ms, and a third.
        p.typed(QStringLiteral("a"));
        p.typed(QStringLiteral("ab"));
        stores.clock.advance(200);
        ASSERT_TRUE(runUntil([&] { return old->waiting() == 1; }));
        p.typed(QStringLiteral("abc"));
        stores.clock.advance(179);
        EXPECT_EQ(asked(QStringLiteral("abc")), 0) << "searched before the pause of 180 ms";
        EXPECT_TRUE(p.loading());
        stores.clock.advance(1);
        ASSERT_TRUE(runUntil([&] { return settled.count() == 1; }));
        EXPECT_TRUE(settled.at(0).at(0).toBool());
        EXPECT_EQ(asked(QStringLiteral("a")), 0);
        EXPECT_EQ(shownTracks(), QStringList{QStringLiteral("Song for abc at 6")});

        // The answer for the two letters arrives after all.
        old->open();
        ASSERT_TRUE(runUntil([&] { return settled.count() == 2; }));
        EXPECT_FALSE(settled.at(1).at(0).toBool());
        EXPECT_EQ(shownTracks(), QStringList{QStringLiteral("Song for abc at 6")});
        EXPECT_EQ(p.failure(), nullptr);
        EXPECT_FALSE(p.loading());
        EXPECT_EQ(p.resultsState(), app::ResultsState::list);
    }
}

TEST_F(SearchFlow, theNewestSearchsFailureShowsOverTheResultsUntilAnAnswerIsAccepted) {
    app::SearchPaletteModel& p = open();
    p.typed(QStringLiteral("tide"));
    stores.clock.advance(180);
    ASSERT_TRUE(runUntil([&] { return !p.loading(); }));
    failing.insert(QStringLiteral("tides"));
    p.typed(QStringLiteral("tides"));
    stores.clock.advance(180);
    ASSERT_TRUE(runUntil([&] { return !p.loading(); }));
    EXPECT_EQ(p.resultsState(), app::ResultsState::failed);
    EXPECT_TRUE(p.error().value(QStringLiteral("hint")).toString().contains(QStringLiteral("The search broke down")) ||
                p.error().value(QStringLiteral("title")).toString().contains(QStringLiteral("The search broke down")))
        << p.error().value(QStringLiteral("title")).toString().toStdString();
    // The results held before stay behind the error.
    EXPECT_EQ(shownTracks(), QStringList{QStringLiteral("Song for tide at 6")});

    p.typed(QStringLiteral("tidal"));
    stores.clock.advance(180);
    ASSERT_TRUE(runUntil([&] { return !p.loading(); }));
    EXPECT_EQ(p.failure(), nullptr);
    EXPECT_EQ(shownTracks(), QStringList{QStringLiteral("Song for tidal at 6")});
}

TEST_F(SearchFlow, turningTheLibraryScopeOnSearchesAgainWithTheLargerLimitAndTheOldAnswerIsDropped) {
    app::SearchPaletteModel::setScopeToggle(false);
    const QList<ks::Library> libraries = combined.libraries();
    ASSERT_EQ(libraries.size(), 2);
    stores.filter->only({libraries.first()}, libraries);
    app::SearchPaletteModel& p = open();
    EXPECT_EQ(p.chip().value(QStringLiteral("label")).toString(), QStringLiteral("All libraries"));
    EXPECT_EQ(p.chip().value(QStringLiteral("tooltip")).toString(), QStringLiteral("Search only the libraries on in the sidebar"));
    QSignalSpy sent(&p, &app::SearchPaletteModel::searchSent);
    QSignalSpy settled(&p, &app::SearchPaletteModel::searchSettled);

    std::shared_ptr<kstest::ReplyGate> six = hold(QStringLiteral("tide"));
    p.typed(QStringLiteral("tide"));
    stores.clock.advance(180);
    ASSERT_TRUE(runUntil([&] { return six->waiting() == 1; }));
    gates.clear(); // the next search for the same text answers at once

    p.toggleScope();
    EXPECT_TRUE(p.scopeActive());
    EXPECT_EQ(p.chip().value(QStringLiteral("label")).toString(), QStringLiteral("Music"));
    EXPECT_EQ(p.chip().value(QStringLiteral("tooltip")).toString(), QStringLiteral("Search all libraries"));
    stores.clock.advance(179);
    EXPECT_EQ(sent.count(), 1);
    stores.clock.advance(1);
    ASSERT_EQ(sent.count(), 2);
    EXPECT_EQ(sent.at(0).at(1).toInt(), 6);
    EXPECT_EQ(sent.at(1).at(1).toInt(), 24);
    ASSERT_TRUE(runUntil([&] { return settled.count() == 1; }));
    EXPECT_TRUE(settled.at(0).at(0).toBool());
    EXPECT_EQ(shownTracks(), QStringList{QStringLiteral("Song for tide at 24")});

    six->open();
    ASSERT_TRUE(runUntil([&] { return settled.count() == 2; }));
    EXPECT_FALSE(settled.at(1).at(0).toBool());
    EXPECT_EQ(shownTracks(), QStringList{QStringLiteral("Song for tide at 24")});
}

TEST_F(SearchFlow, anAnswerThatArrivesAfterThePaletteClosedIsIgnored) {
    std::shared_ptr<kstest::ReplyGate> held = hold(QStringLiteral("tide"));
    app::SearchPaletteModel& p = open();
    QSignalSpy closing(&p, &app::SearchPaletteModel::closeRequested);
    p.typed(QStringLiteral("tide"));
    stores.clock.advance(180);
    ASSERT_TRUE(runUntil([&] { return held->waiting() == 1; }));
    EXPECT_TRUE(p.key(Qt::Key_Escape, Qt::NoModifier));
    EXPECT_EQ(closing.count(), 1);
    held->open();
    ASSERT_TRUE(runUntil([&] { return !fake.server.requestsFor(QStringLiteral("/music/rest/search3")).isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(p.results().has_value());
    // Nothing is searched any more once it is closed.
    p.typed(QStringLiteral("tides"));
    stores.clock.advance(1000);
    EXPECT_EQ(asked(QStringLiteral("tides")), 0);
}

TEST_F(SearchFlow, theScopesOfferedFollowTheOptionsAndAHereScopeWithoutAPageStartsInAll) {
    const auto tabs = [](const app::SearchPaletteModel& p) {
        QStringList names;
        for (app::SearchScope scope : p.types()) names << app::toString(scope);
        return names.join(QLatin1Char(' '));
    };
    struct Case {
        const char* name;
        app::SearchPaletteOptions options;
        QString tabs;
        QString shown;
    };
    app::SearchPaletteOptions here;
    here.scope = app::SearchScope::here;
    app::SearchPaletteOptions withPage = here;
    withPage.here = app::SearchHere{QStringLiteral("Late night drives"), std::nullopt, [] { return QList<ks::Track>{}; }, {}, {}};
    app::SearchPaletteOptions adding = withPage;
    adding.addTo = ks::Playlist{QStringLiteral("s~p1"), QStringLiteral("Road trip")};
    app::SearchPaletteOptions composers;
    composers.scope = app::SearchScope::composers;
    app::SearchPaletteOptions books;
    books.scope = app::SearchScope::books;
    const std::vector<Case> cases{
        {"here without a page", here, QStringLiteral("all artists albums tracks playlists radios"), QStringLiteral("all")},
        {"here over a page", withPage, QStringLiteral("here all artists albums tracks playlists radios"), QStringLiteral("here")},
        {"add mode", adding, QStringLiteral("all artists albums tracks"), QStringLiteral("all")},
        {"opened on composers", composers, QStringLiteral("all artists composers albums tracks playlists radios"),
         QStringLiteral("composers")},
        {"opened on books", books, QStringLiteral("all artists albums books tracks playlists radios"), QStringLiteral("books")},
    };
    for (const Case& c : cases) {
        app::SearchPaletteModel& p = open(c.options);
        EXPECT_EQ(tabs(p), c.tabs) << c.name;
        EXPECT_EQ(app::toString(p.shownScope()), c.shown) << c.name;
    }
}
