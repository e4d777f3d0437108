// Fixing an album's match against a Plex server played on 127.0.0.1: the manual search's rows,
// the Artist field taken from the tracks, a failing search, an apply whose artist moves after a
// few re-reads (the dialog closes) or never (the short message after it), and a failed apply.
// The dialog is real QML in a real window; each screen is saved under build/screenshots/.
#include "app/core/combined/combined_backend.h"
#include "app/ui/info/fix_match_model.h"
#include "app/ui/info/metadata_editors.h"
#include "app/ui/library/common/quick_library_dialogs.h"

#include "tests/app/backends/plex/fake_plex_server.h"
#include "tests/support/app_qml_plugin.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QQuickItem>

namespace {

using app::FixMatchModel;
using kstest::QmlScene;
using kstest::runTask;
using kstest::runUntil;
using plextest::FakePlexServer;
using plextest::Json;
using kstest::TestHttpServer;

// Holds no dialog of its own. The anchor fills the window and is the item handed to
// QuickLibraryDialogs, which puts the dialog on screen.
const QString fixScene = QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    width: 900; height: 680
    color: Fx.base
    Item { objectName: "anchor"; anchors.fill: parent }
}
)");

// The rows differ in what they lack: the first is complete, the second has an empty name and no
// artist, the third has no score. Their order matters, because the tests press matchRow_0 and
// matchRow_2 by index.
const char* matchesJson = R"json({"MediaContainer":{"SearchResult":[
    {"guid":"plex://album/1","name":"Blue","artistName":"Ann Lee","year":1999,"score":"95"},
    {"guid":"plex://album/2","name":"","score":"40"},
    {"guid":"plex://album/3","name":"Blue (Live)"}]}})json";

TEST(FixMatchRows, titleDetailAndScore) {
    struct Case {
        const char* name;
        ks::AlbumMatch match;
        QString title, detail, score;
    };
    // The separator appears only between two parts: artist and year give "Ann · 1999", while
    // either one alone stands bare and neither gives an empty detail. A missing score gives empty
    // text, not "0% match".
    const Case cases[] = {
        {"everything", {"g", "Blue", "Ann", 1999, 87, {}}, "Blue", "Ann · 1999", "87% match"},
        {"no title, no score", {"g", "", "Ann", std::nullopt, std::nullopt, {}}, "(untitled)", "Ann", ""},
        {"one line", {"g", "Blue", "", std::nullopt, 12, {}}, "Blue", "", "12% match"},
        {"year only", {"g", "Blue", "", 2001, std::nullopt, {}}, "Blue", "2001", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FixMatchModel::rowTitle(c.match), c.title) << c.name;
        EXPECT_EQ(FixMatchModel::rowDetail(c.match), c.detail) << c.name;
        EXPECT_EQ(FixMatchModel::rowScore(c.match), c.score) << c.name;
    }
}

// Joins a fake Plex server, the real Plex and combined backends, and the editors that open the
// dialog. The tests steer it through the server's routes and movesAfter, and read the outcome from
// reads, reloads and told.
class FixMatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.accept("PUT", QStringLiteral("/library/metadata/a1/match"));
        // The track carries two names, Ann and Ann Lee, and both differ from the album's Old Name.
        // The search's artist therefore shows which of the three was taken.
        server.answerItems(QStringLiteral("/library/metadata/a1/children"),
                           Json::array({Json{{"ratingKey", "t1"}, {"type", "track"}, {"grandparentTitle", "Ann"}, {"originalTitle", "Ann Lee"},
                                             {"parentRatingKey", "a1"}, {"librarySectionID", "1"}}}));
        server.http.route("GET", QStringLiteral("/library/metadata/a1/matches"), TestHttpServer::Reply::json(matchesJson));
        // Runs for each read of the album, so movesAfter may still be changed after SetUp. With
        // movesAfter at 3, reads 1 to 3 answer Old Name and read 4 is the first to answer Ann Lee.
        server.http.route("GET", QStringLiteral("/library/metadata/a1"), [this](const TestHttpServer::Request&) {
            const char* artist = ++reads > movesAfter ? "Ann Lee" : "Old Name";
            // The artist's key moves together with the name, from r1 to r2. The std::string makes
            // this a comparison of text; two char pointers would compare addresses.
            return TestHttpServer::Reply::json(FakePlexServer::container(Json::array(
                {Json{{"ratingKey", "a1"}, {"type", "album"}, {"title", "Blue"}, {"parentTitle", artist},
                      {"parentRatingKey", artist == std::string("Old Name") ? "r1" : "r2"}, {"librarySectionID", "1"}}})));
        });
        runTask(backend->load());
        combined = std::make_unique<app::CombinedBackend>();
        // The key s3 is the prefix of the ids in album(), which is how the combined backend finds
        // the source behind s3~a1. It is given a bare pointer, so the Plex backend must outlive
        // this entry.
        combined->setSources(nullptr, {{QStringLiteral("s3"), backend.get()}});
        view = std::make_unique<QmlScene>(fixScene, QSize(900, 680));
        dialogs = std::make_unique<app::QuickLibraryDialogs>(view->item(QStringLiteral("anchor")));
        app::MetadataEditors::Services services;
        services.library = [this] { return combined.get(); };
        services.reloadAll = [this] { ++reloads; };
        services.show = [this](QString file, QVariantMap properties) { return dialogs->show(std::move(file), std::move(properties)); };
        services.tell = [this](const QString& text) { told.append(text); };
        editors = std::make_unique<app::MetadataEditors>(std::move(services));
    }
    // Goes in the reverse order of SetUp. The editors' services call into the dialogs and the
    // combined backend, the dialogs were built on an item of the view, and the combined backend
    // lets go of the Plex backend while that still exists.
    void TearDown() override {
        editors.reset();
        dialogs.reset();
        view.reset();
        combined->setSources(nullptr, {});
        combined.reset();
    }

    // Old Name matches what the server answers before the move, so the album starts out agreeing
    // with its source.
    ks::Album album() {
        ks::Album blue;
        blue.id = QStringLiteral("s3~a1");
        blue.title = QStringLiteral("Blue");
        blue.artistName = QStringLiteral("Old Name");
        blue.library = ks::Library{QStringLiteral("s3~1"), QStringLiteral("Music")};
        return blue;
    }
    // Waits for the newest dialog content to be fully opaque as well as present, so that clicks
    // and screenshots do not meet a dialog that is still fading in.
    void opened() {
        editors->fixMatch(album());
        ASSERT_TRUE(runUntil([&] {
            const QList<QQuickItem*> shown = view->items(QStringLiteral("dialogContent"));
            return !shown.isEmpty() && shown.last()->opacity() >= 1 && view->item(QStringLiteral("fixMatchDialog"));
        }));
    }
    // Looked up anew on each call, because the model belongs to the dialog now on screen. The
    // dialog must be open when this is called.
    QObject* model() { return qvariant_cast<QObject*>(view->item(QStringLiteral("fixMatchDialog"))->property("model")); }
    QString results() { return model()->property("results").toString(); }
    // A hidden item adds an empty string instead of being skipped, so the list keeps one entry per
    // row and positions still match: the third match without a score reads "".
    QStringList rowTexts(const QString& name) {
        QStringList texts;
        for (QQuickItem* item : view->items(name)) texts.append(item->isVisible() ? item->property("text").toString() : QString());
        return texts;
    }
    void press(const QString& name) {
        QQuickItem* button = view->item(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        view->click(view->centreOf(button));
    }
    bool actionable(const QString& name) { return view->property(name, "actionable").toBool(); }
    // Moves the fake clock on while waiting. The backend's waits between re-reads run on that
    // clock, so an apply would stay stuck between two reads without the advance. The clock is left
    // alone when no timer is active.
    bool closed() {
        return runUntil([&] {
            if (clock.activeTimerCount() > 0) clock.advance(800);
            return view->item(QStringLiteral("fixMatchDialog")) == nullptr;
        });
    }
    void saveScreen(const QString& name) {
        view->waitForFrame();
        view->save(name);
    }

    // Members are built in this order and destroyed in reverse. The backend's initialiser uses
    // both the server and the clock's address, so those two must stay above it.
    kstest::FakeClock clock;
    FakePlexServer server{{{QStringLiteral("1"), QStringLiteral("Music"), 0}}};
    std::unique_ptr<app::PlexBackend> backend = server.backend(false, {QString(), &clock});
    std::unique_ptr<app::CombinedBackend> combined;
    std::unique_ptr<QmlScene> view;
    std::unique_ptr<app::QuickLibraryDialogs> dialogs;
    std::unique_ptr<app::MetadataEditors> editors;
    int reloads = 0;
    QStringList told;
    int reads = 0;
    // The number of album reads that still answer the old artist. The next read is the first with
    // the new one.
    int movesAfter = 3;
};

TEST_F(FixMatchTest, theMatchesShowAndAnAppliedMatchClosesOnceTheArtistMoved) {
    opened();
    ASSERT_TRUE(runUntil([&] { return results() == QStringLiteral("list"); }));
    EXPECT_EQ(model()->property("explanation").toString(),
              QStringLiteral("Den files Blue under the artist of the match you pick, and takes its title, year and cover from "
                             "it. Plexamp and other apps show the same."));
    // The tracks name one artist: the search asks for it rather than the album's.
    EXPECT_EQ(model()->property("artist").toString(), QStringLiteral("Ann Lee"));
    // One request although nothing was pressed yet: opening the dialog starts the search by
    // itself.
    const auto asked = server.http.requestsFor(QStringLiteral("/library/metadata/a1/matches"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(FakePlexServer::sentQuery(asked.first()),
              (QList<std::pair<QString, QString>>{{"manual", "1"}, {"title", "Blue"}, {"parentTitle", "Ann Lee"}}));
    EXPECT_EQ(rowTexts(QStringLiteral("matchTitle")), (QStringList{"Blue", "(untitled)", "Blue (Live)"}));
    EXPECT_EQ(rowTexts(QStringLiteral("matchScore")), (QStringList{"95% match", "40% match", ""}));
    EXPECT_FALSE(actionable(QStringLiteral("fixMatchApply")));

    press(QStringLiteral("matchRow_0"));
    ASSERT_TRUE(runUntil([&] { return actionable(QStringLiteral("fixMatchApply")); }));
    saveScreen(QStringLiteral("fix_match_results"));
    // A new search drops the choice.
    press(QStringLiteral("fixMatchSearch"));
    ASSERT_TRUE(runUntil([&] { return results() == QStringLiteral("list"); }));
    // Rows count from 0, so -1 stands for no choice. The apply button depends on it and goes
    // inactive again.
    EXPECT_EQ(model()->property("chosen").toInt(), -1);
    EXPECT_FALSE(actionable(QStringLiteral("fixMatchApply")));

    press(QStringLiteral("matchRow_0"));
    ASSERT_TRUE(runUntil([&] { return actionable(QStringLiteral("fixMatchApply")); }));
    press(QStringLiteral("fixMatchApply"));
    ASSERT_TRUE(closed());
    // Reading stops at the first answer with a new artist: reads 1 to 3 say Old Name, read 4 says
    // Ann Lee, and there is no fifth.
    EXPECT_EQ(reads, 4) << "the album as it was, then three re-reads";
    EXPECT_EQ(reloads, 1);
    EXPECT_TRUE(told.isEmpty());
}

TEST_F(FixMatchTest, anArtistThatNeverMovesIsToldAfterTheDialogClosed) {
    // Far above the number of reads an apply makes, so the artist stays the same until the model
    // gives up.
    movesAfter = 1000;
    opened();
    ASSERT_TRUE(runUntil([&] { return results() == QStringLiteral("list"); }));
    press(QStringLiteral("matchRow_0"));
    ASSERT_TRUE(runUntil([&] { return actionable(QStringLiteral("fixMatchApply")); }));
    press(QStringLiteral("fixMatchApply"));
    // The clock is not advanced here, which holds the apply between two reads long enough to check
    // the label and save the screen. closed() then lets it run on.
    ASSERT_TRUE(runUntil([&] { return model() && model()->property("applying").toBool(); }));
    EXPECT_EQ(view->property(QStringLiteral("fixMatchApply"), "label").toString(), QStringLiteral("Plex is updating the album…"));
    saveScreen(QStringLiteral("fix_match_applying"));
    ASSERT_TRUE(closed());
    // One read before the match is applied and 25 re-reads after it, where the limit is reached.
    EXPECT_EQ(reads, 26);
    ASSERT_TRUE(runUntil([&] { return !told.isEmpty(); }));
    EXPECT_EQ(told, QStringList{QStringLiteral("Den took the match, but Blue is still under Old Name. It may still be "
                                               "reading the album: look again in a minute.")});
    // The server took the match even though the artist did not move, so the library is still
    // reloaded once.
    EXPECT_EQ(reloads, 1);
}

TEST_F(FixMatchTest, failedSearchesAndAppliesSayWhatWentWrong) {
    // Replaces the route from SetUp, and must do so before opened(), because opening already
    // searches. An answer without a SearchResult counts as no matches, not as a failed search.
    server.http.route("GET", QStringLiteral("/library/metadata/a1/matches"),
                      TestHttpServer::Reply::json(R"({"MediaContainer":{"size":0}})"));
    opened();
    ASSERT_TRUE(runUntil([&] { return results() == QStringLiteral("empty"); }));
    EXPECT_EQ(view->property(QStringLiteral("fixMatchMessage"), "text").toString(), FixMatchModel::noMatches());

    server.http.route("GET", QStringLiteral("/library/metadata/a1/matches"), TestHttpServer::Reply::json("{}", 503));
    // Both fields blank: the source decides what to offer.
    model()->setProperty("title", QStringLiteral("  "));
    // A title of blanks and an empty artist are both left out of the query, not sent as empty
    // values, so manual=1 is all that remains.
    model()->setProperty("artist", QString());
    press(QStringLiteral("fixMatchSearch"));
    ASSERT_TRUE(runUntil([&] { return results() == QStringLiteral("failed"); }));
    EXPECT_TRUE(view->property(QStringLiteral("fixMatchMessage"), "text").toString().startsWith(QStringLiteral("Search failed: ")))
        << view->property(QStringLiteral("fixMatchMessage"), "text").toString().toStdString();
    // Takes the last request, since the search made on opening is recorded under the same path.
    EXPECT_EQ(FakePlexServer::sentQuery(server.http.requestsFor(QStringLiteral("/library/metadata/a1/matches")).last()),
              (QList<std::pair<QString, QString>>{{"manual", "1"}}));
    saveScreen(QStringLiteral("fix_match_search_failed"));

    // The search has to succeed again to offer a row to choose, while the PUT now fails, so the
    // error can come only from applying.
    server.http.route("GET", QStringLiteral("/library/metadata/a1/matches"), TestHttpServer::Reply::json(matchesJson));
    server.http.route("PUT", QStringLiteral("/library/metadata/a1/match"), TestHttpServer::Reply::json("{}", 500));
    press(QStringLiteral("fixMatchSearch"));
    ASSERT_TRUE(runUntil([&] { return results() == QStringLiteral("list"); }));
    // Picks the third row so that the index checked after the failure, 2, cannot be mistaken for a
    // reset to -1 or to the first row.
    press(QStringLiteral("matchRow_2"));
    ASSERT_TRUE(runUntil([&] { return actionable(QStringLiteral("fixMatchApply")); }));
    press(QStringLiteral("fixMatchApply"));
    ASSERT_TRUE(runUntil([&] { return !view->property(QStringLiteral("fixMatchFailure"), "text").toString().isEmpty(); }));
    EXPECT_TRUE(view->property(QStringLiteral("fixMatchFailure"), "text").toString().startsWith(QStringLiteral("Could not fix the match: ")));
    // A failed apply leaves the dialog ready for another try: the choice stands and both buttons
    // still work.
    EXPECT_EQ(model()->property("chosen").toInt(), 2);
    EXPECT_TRUE(actionable(QStringLiteral("fixMatchApply")));
    EXPECT_TRUE(actionable(QStringLiteral("fixMatchCancel")));
    EXPECT_EQ(reloads, 1) << "a failed apply reloads too";
    press(QStringLiteral("fixMatchCancel"));
    ASSERT_TRUE(closed());
    EXPECT_TRUE(told.isEmpty());
}

} // namespace
