// The import surface over a real presets library on a temporary folder: the report of every
// kind of import, its progress, a failed import, and drops while one runs.

#include "app/visualizer/panel/import_surface.h"
#include "tests/app/visualizer/milkdrop/preset_archives.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using kstest::runUntil;

namespace {

// The three counts are presets saved, there already and not copied, so {1, 2, 0} reads "Saved 1
// preset" with "2 were there already". The title "Already in your presets" appears only when the
// middle count is the only one above zero. `saved` follows the first count and not the title: {0,
// 0, 4} is titled "Saved 0 presets" and is still false.
TEST(ImportReport, EachKindOfImportHasItsWords) {
    const struct {
        app::MilkdropImport result;
        QString title;
        QString text;
        bool saved;
    } cases[] = {
        {{0, 0, 0}, "No presets found", "Drop .milk files, or folders that have them in.", false},
        {{1, 0, 0}, "Saved 1 preset", "They are in your presets folder now, so you can remove the originals.", true},
        {{1200, 0, 0}, "Saved 1,200 presets", "They are in your presets folder now, so you can remove the originals.", true},
        {{1, 2, 0}, "Saved 1 preset",
         "They are in your presets folder now, so you can remove the originals. 2 were there already.", true},
        {{3, 1, 0}, "Saved 3 presets",
         "They are in your presets folder now, so you can remove the originals. 1 was there already.", true},
        // Files that could not be copied: the originals are still needed.
        {{2, 0, 1}, "Saved 2 presets", "They are in your presets folder now. 1 could not be copied.", true},
        {{0, 0, 4}, "Saved 0 presets", "4 could not be copied.", false},
        {{0, 1, 2}, "Saved 0 presets", "1 was there already. 2 could not be copied.", false},
        {{0, 1, 0}, "Already in your presets", "That preset is in your presets folder already.", false},
        {{0, 3, 0}, "Already in your presets", "Those presets are in your presets folder already.", false},
    };
    for (const auto& c : cases) {
        // Several cases share a title, so the trace narrows a failure down to a group; the text in
        // the failed check tells which one.
        SCOPED_TRACE(c.title.toStdString());
        const app::ImportReport report = app::ImportReport::of(c.result);
        EXPECT_EQ(report.title, c.title);
        EXPECT_EQ(report.text, c.text);
        EXPECT_EQ(report.saved, c.saved);
    }
}

TEST(ImportSurface, ItCountsUpToTheReportAndTakesNoDropMeanwhile) {
    kstest::PresetWorld world;
    world.load();
    QTemporaryDir outside;
    // All files have the same bytes under different names, and all 1,200 are expected to be saved.
    // Equal content alone does not make a preset count as there already.
    for (int i = 0; i < 1200; ++i) kstest::writeFile(outside.filePath(QStringLiteral("new/n%1.milk").arg(i)), "[preset00]\n");
    app::ImportSurfaceState surface;
    surface.setPresets(world.presets.get());
    QStringList progress;
    // Connected before the drop, because the first progress text comes as soon as the import
    // starts. Changes that leave the text as it was are skipped.
    QObject::connect(&surface, &app::ImportSurfaceState::changed, &surface, [&] {
        if (surface.saving() && (progress.isEmpty() || progress.last() != surface.progressText())) progress.append(surface.progressText());
    });
    surface.drop({QUrl::fromLocalFile(outside.filePath(QStringLiteral("new")))});
    // True as soon as `drop` returns, before the event loop has run, so there is no gap in which a
    // second drop could start another import.
    EXPECT_TRUE(surface.saving());
    // Dragged over and dropped on while it runs: nothing.
    surface.setHovering(true);
    EXPECT_FALSE(surface.hovering());
    surface.drop({QUrl::fromLocalFile(outside.filePath(QStringLiteral("new/n1.milk")))});
    ASSERT_TRUE(runUntil([&] { return surface.hasReport(); }, std::chrono::seconds(60)));
    EXPECT_FALSE(surface.saving());
    EXPECT_EQ(surface.reportTitle(), QStringLiteral("Saved 1,200 presets"));
    // At least three texts: one from before the files are counted, "0 of 1,200" once the total is
    // known, and the last. That is why the zero is looked for at index 1.
    ASSERT_GE(progress.size(), 3);
    EXPECT_EQ(progress.at(1), QStringLiteral("0 of 1,200"));
    EXPECT_EQ(progress.last(), QStringLiteral("1,200 of 1,200"));
    EXPECT_EQ(world.presets->all().size(), 1200);

    // The same folder again: there already.
    surface.addMore();
    // The report is cleared at once, so the wait below can only be ended by the second import's
    // report.
    EXPECT_FALSE(surface.hasReport());
    surface.drop({QUrl::fromLocalFile(outside.filePath(QStringLiteral("new")))});
    ASSERT_TRUE(runUntil([&] { return surface.hasReport(); }, std::chrono::seconds(60)));
    // This time the counts are 0 saved and 1,200 there already, which gives the plural sentence.
    EXPECT_EQ(surface.reportTitle(), QStringLiteral("Already in your presets"));
    EXPECT_EQ(surface.reportText(), QStringLiteral("Those presets are in your presets folder already."));
}

TEST(ImportSurface, AFailedImportShowsItsSentenceAndTakesTheNextDrop) {
    kstest::PresetWorld world;
    world.load();
    app::ImportSurfaceState surface;
    surface.setPresets(world.presets.get());
    int calls = 0;
    // Takes the place of the real import, so the dropped path need not exist. The lambda is a
    // coroutine because of its co_return, so the error is kept in the task and appears where the
    // task is awaited, not at the call.
    surface.useImporter([&calls](QStringList, std::function<void(int, int)>) -> QCoro::Task<app::MilkdropImport> {
        ++calls;
        if (calls == 1) throw ks::Error(QStringLiteral("The presets folder could not be written."));
        co_return app::MilkdropImport{1, 0, 0};
    });
    surface.drop({QUrl::fromLocalFile(QStringLiteral("/tmp/one.milk"))});
    ASSERT_TRUE(runUntil([&] { return surface.hasReport(); }));
    EXPECT_FALSE(surface.saving());
    // The error's own sentence becomes the text of the report, which does not count as saved.
    EXPECT_EQ(surface.reportText(), QStringLiteral("The presets folder could not be written."));
    EXPECT_FALSE(surface.reportSaved());
    // Dropped without `addMore` first: a report on show does not block the next import, only a
    // running one does.
    surface.drop({QUrl::fromLocalFile(QStringLiteral("/tmp/one.milk"))});
    // The failed import's report may still be there, so `hasReport` alone could be true too early;
    // the saved flag can only come from the second import.
    ASSERT_TRUE(runUntil([&] { return surface.hasReport() && surface.reportSaved(); }));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(surface.reportTitle(), QStringLiteral("Saved 1 preset"));
}

} // namespace
