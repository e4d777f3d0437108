// The columns menu of track tables, the drawn columns and the saved sorts, with and without a
// library that lists composers.
#include "app/ui/fx/rows/track_columns_menu.h"

#include "app/core/combined/combined_backend.h"
#include "app/state/app_settings.h"
#include "app/state/preferences.h"

#include "tests/app/core/combined/combined_fixture.h"
#include "tests/support/task_runner.h"
#include "tests/support/temp_app_support.h"

#include <gtest/gtest.h>

using namespace app;
using kstest::runTask;

namespace {

// Turns a menu into one string a line, so a whole menu can be compared as a list. A divider
// becomes a dash, a line that cannot be chosen goes in parentheses, and a line with a lamp ends in
// a filled or hollow dot: "(Move Artist left)", "Artist ●", "Year ○".
QStringList columnMenuLabels(const QList<FxMenuEntry>& entries) {
    QStringList out;
    for (const FxMenuEntry& entry : entries) {
        if (entry.divider) {
            out << QStringLiteral("—");
            continue;
        }
        QString text = entry.enabled() ? entry.label : QStringLiteral("(") + entry.label + QStringLiteral(")");
        // The dot goes after any parentheses, and a line without a lamp, such as "Reset columns",
        // gets none.
        if (entry.led) text += entry.led->lit ? QStringLiteral(" ●") : QStringLiteral(" ○");
        out << text;
    }
    return out;
}

// Taps the first line whose plain label matches and which has a tap handler. The label is given
// without the dots and parentheses of columnMenuLabels. When nothing matches, the test is marked
// as failed but goes on, so the later expectations still report.
void chooseColumnEntry(const QList<FxMenuEntry>& entries, const QString& label) {
    for (const FxMenuEntry& entry : entries)
        if (entry.label == label && entry.onTap) return entry.onTap();
    ADD_FAILURE() << "no enabled line " << label.toStdString();
}

// The order of the members matters: the preferences take their path from the temporary folder, and
// the combined backend gets a bare pointer to the source that `folders` owns. Members are
// destroyed in reverse, so the backend goes before its source and the preferences before their
// folder.
class ColumnsFixture : public testing::Test {
protected:
    ColumnsFixture() {
        settings.load(preferences);
        combined.setSources(folders.get(), {});
    }
    void columns(QList<TrackColumn> list) { runTask(settings.setTrackColumns(std::move(list))); }
    // Worked out anew at each call, so a changed setting or source capability shows in the next
    // call without any reload.
    QList<TrackColumn> drawn() { return drawnColumns(settings, &combined); }

    kstest::TempAppSupport support;
    Preferences preferences{support.filePath(QStringLiteral("preferences.json"))};
    AppSettings settings;
    std::unique_ptr<kstest::FakeBackend> folders = kstest::sourceWithLibrary(QStringLiteral("fold"), QStringLiteral("Folders"));
    CombinedBackend combined;
};

} // namespace

TEST_F(ColumnsFixture, theMenuOfATitleAMiddleAndTheLastColumn) {
    folders->capabilities.listsComposers = true;
    columns({TrackColumn::title, TrackColumn::artist, TrackColumn::album, TrackColumn::duration});
    // The part that each case shares: a toggle for every column but the title, lit for the three
    // that are shown besides it. The order is the menu's own and does not follow the order in the
    // table.
    const QStringList toggles{"Artist ●", "Composer ○", "Album ●", "Year ○", "BPM ○", "Mood ○", "Grouping ○",
                              "Format ○", "Library ○", "Rating ○", "Time ●", "—", "Reset columns"};
    struct Case {
        const char* name;
        std::optional<TrackColumn> column;
        QStringList head;
    };
    // The title gets no lines of its own and stays first, so the column right after it cannot move
    // left, just as the last one cannot move right.
    const Case cases[] = {
        {"outside every column", std::nullopt, {}},
        {"title", TrackColumn::title, {}},
        {"second", TrackColumn::artist, {"(Move Artist left)", "Move Artist right", "Hide Artist", "—"}},
        {"middle", TrackColumn::album, {"Move Album left", "Move Album right", "Hide Album", "—"}},
        {"last", TrackColumn::duration, {"Move Time left", "(Move Time right)", "Hide Time", "—"}},
    };
    for (const Case& c : cases) EXPECT_EQ(columnMenuLabels(trackColumnsMenu(settings, &combined, c.column)), c.head + toggles) << c.name;

    // Each step builds a fresh menu from the settings the previous tap left, and the drawn columns
    // are read straight after the tap. Title, artist, album, time becomes title, album, artist,
    // time; then the artist goes and the year comes in after the album.
    chooseColumnEntry(trackColumnsMenu(settings, &combined, TrackColumn::album), QStringLiteral("Move Album left"));
    EXPECT_EQ(drawn(), (QList<TrackColumn>{TrackColumn::title, TrackColumn::album, TrackColumn::artist, TrackColumn::duration}));
    chooseColumnEntry(trackColumnsMenu(settings, &combined, TrackColumn::artist), QStringLiteral("Hide Artist"));
    chooseColumnEntry(trackColumnsMenu(settings, &combined, std::nullopt), QStringLiteral("Year"));
    // Shown again among the others by declaration order.
    EXPECT_EQ(drawn(), (QList<TrackColumn>{TrackColumn::title, TrackColumn::album, TrackColumn::year, TrackColumn::duration}));
}

TEST_F(ColumnsFixture, withoutComposersOrFormatTagsTheirColumnsAreNeitherDrawnOfferedNorSorted) {
    runTask(settings.setShowFormat(false));
    // Five columns are stored but three are drawn: the composer lacks a source that lists it, and
    // the format is switched off.
    columns({TrackColumn::title, TrackColumn::artist, TrackColumn::composer, TrackColumn::format, TrackColumn::album});
    EXPECT_EQ(drawn(), (QList<TrackColumn>{TrackColumn::title, TrackColumn::artist, TrackColumn::album}));
    const QStringList menu = columnMenuLabels(trackColumnsMenu(settings, &combined, TrackColumn::album));
    // Searching the joined text covers the toggles and the move and hide lines at once.
    EXPECT_FALSE(menu.join(' ').contains(QStringLiteral("Composer")));
    EXPECT_FALSE(menu.join(' ').contains(QStringLiteral("Format")));
    EXPECT_EQ(menu.first(), QStringLiteral("Move Album left"));
    EXPECT_EQ(menu.at(1), QStringLiteral("(Move Album right)")); // the last drawn column

    // A move steps over the hidden composer and format columns to the next drawn one.
    chooseColumnEntry(trackColumnsMenu(settings, &combined, TrackColumn::album), QStringLiteral("Move Album left"));
    EXPECT_EQ(drawn(), (QList<TrackColumn>{TrackColumn::title, TrackColumn::album, TrackColumn::artist}));
    // The stored list keeps its composer for when a composer-listing source returns.
    EXPECT_TRUE(settings.trackColumns().contains(TrackColumn::composer));
    // Nothing is stored here; the capability alone brings the kept column back.
    folders->capabilities.listsComposers = true;
    EXPECT_TRUE(drawn().contains(TrackColumn::composer));
    // Without a combined library composers count as listed.
    EXPECT_TRUE(listsComposers(nullptr));

    // "Reset columns" stores the format column too; it is drawn once format tags are on.
    folders->capabilities.listsComposers = false;
    chooseColumnEntry(trackColumnsMenu(settings, &combined, std::nullopt), QStringLiteral("Reset columns"));
    // The reset replaces the stored list as a whole, so the composer kept until now is gone from
    // it too.
    EXPECT_EQ(settings.trackColumns(), (QList<TrackColumn>{TrackColumn::title, TrackColumn::album, TrackColumn::format,
                                                          TrackColumn::rating, TrackColumn::duration}));
    EXPECT_FALSE(drawn().contains(TrackColumn::format));
    runTask(settings.setShowFormat(true));
    EXPECT_TRUE(drawn().contains(TrackColumn::format));
}

TEST_F(ColumnsFixture, aSavedComposerSortFallsBackWhileNoSourceListsComposers) {
    // A saved sort is a column and a direction joined by a colon, under a key that holds the name
    // of the view.
    runTask(preferences.setString(QStringLiteral("view.tracks.sort"), QStringLiteral("composer:desc")));
    runTask(preferences.setString(QStringLiteral("view.album.sort"), QStringLiteral("year:asc")));
    const TrackSort titleUp = TrackSort::by(TrackColumn::title);
    // The composer sort cannot be used yet, so the caller's fallback is returned.
    EXPECT_EQ(savedSort(settings, &combined, QStringLiteral("tracks"), titleUp), titleUp);
    EXPECT_EQ(savedSort(settings, &combined, QStringLiteral("album")), TrackSort::by(TrackColumn::year));
    // Nothing is saved for this view and no fallback is given, which leaves the tracks unsorted.
    EXPECT_EQ(savedSort(settings, &combined, QStringLiteral("playlist")), TrackSort::unsorted());
    folders->capabilities.listsComposers = true;
    // Falling back did not overwrite the preference: the same saved text now gives the composer
    // sort, descending.
    EXPECT_EQ(savedSort(settings, &combined, QStringLiteral("tracks"), titleUp), TrackSort::by(TrackColumn::composer, false));
}
