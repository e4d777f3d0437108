// The tag sheet's model over 10,000 tracks: each bulk edit, an undo, the write plan and a sort
// as one operation on the UI thread (targets: 50 ms each), and the memory the undo history holds
// after 100 steps ("history_mb"; targets: 16 MB after single-cell edits, 256 MB after whole-column
// fills, since snapshots share the rows a step did not change).
#include "app/ui/tag_sheet/tag_sheet_model.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

using app::SheetColumn;
using app::SheetRow;
using app::TagSheetModel;

// Each benchmark fills a model of this many rows outside the timing, then drives it as a user
// would: select a cell or column, then edit. The edit benchmarks undo their change with the timer
// paused, so that the next iteration again has something to change; the undo benchmark pauses over
// the edit instead. The plan benchmark leaves its edits in place, and the history benchmark
// compares heap use before and after a run of edits.
constexpr int trackCount = 10000;

// Columns that stand for no metadata field are passed over.
ks::MetadataFieldSet everyField() {
    ks::MetadataFieldSet fields;
    for (SheetColumn column : app::allColumns())
        if (const auto field = app::columnInfo(column).field) fields.insert(*field);
    return fields;
}

// Albums of twelve tracks in four libraries, with titles, names, numbers and genres.
std::unique_ptr<TagSheetModel> sheet() {
    QList<SheetRow> rows;
    rows.reserve(trackCount);
    for (int i = 0; i < trackCount; ++i) {
        SheetRow row;
        row.id = QStringLiteral("local:%1").arg(i);
        row.library = {QStringLiteral("L%1").arg(i % 4), QStringLiteral("Library")};
        // Track 1234 gives "/music/Artist 10/1994 - Album 102/11 - The Song of Night 1234.flac".
        // The year follows the track rather than the album, so one album's files carry different
        // years in their folder names.
        row.file = QStringLiteral("/music/Artist %1/%2 - Album %3/%4 - The Song of Night %5.flac")
                       .arg(i / 120).arg(1990 + i % 30).arg(i / 12).arg(i % 12 + 1, 2, 10, QChar(u'0')).arg(i);
        row.genres = {QStringLiteral("Rock"), QStringLiteral("Blues")};
        // Every title holds "Song" and "Night", the words the replace and plan benchmarks look
        // for. The comment column has no loaded value.
        row.loaded = {{SheetColumn::title, QStringLiteral("The Song of Night %1").arg(i)},
                      {SheetColumn::artist, QStringLiteral("Artist %1").arg(i / 120)},
                      {SheetColumn::albumArtist, QStringLiteral("Artist %1").arg(i / 120)},
                      {SheetColumn::album, QStringLiteral("Album %1").arg(i / 12)},
                      {SheetColumn::track, QString::number(i % 12 + 1)},
                      {SheetColumn::disc, QStringLiteral("1")},
                      {SheetColumn::year, QString::number(1990 + i % 30)},
                      {SheetColumn::genre, QStringLiteral("Rock, Blues")}};
        rows.append(std::move(row));
    }
    return std::make_unique<TagSheetModel>(false, everyField(), std::move(rows), std::nullopt);
}

void wholeColumn(TagSheetModel& model, SheetColumn column) {
    // selectColumn takes no column itself, so the cell has to be selected first.
    model.select(0, column);
    model.selectColumn();
}

void BM_FillDown(benchmark::State& state) {
    const auto model = sheet();
    for (auto _ : state) {
        model->select(0, SheetColumn::album);
        model->fillDown();
        state.PauseTiming();
        model->undo();
        state.ResumeTiming();
    }
}

void BM_PasteLines(benchmark::State& state) {
    const auto model = sheet();
    QStringList lines;
    for (int i = 0; i < trackCount; ++i) lines.append(QStringLiteral("Pasted %1\tArtist %1").arg(i));
    const QString text = lines.join(QStringLiteral("\r\n"));
    for (auto _ : state) {
        model->select(0, SheetColumn::title);
        benchmark::DoNotOptimize(model->paste(text));
        state.PauseTiming();
        model->undo();
        state.ResumeTiming();
    }
}

void BM_FindReplace(benchmark::State& state) {
    const auto model = sheet();
    for (auto _ : state) {
        model->select(0, SheetColumn::title);
        // The titles spell it "Night", so the search has to ignore case to find them.
        benchmark::DoNotOptimize(model->findReplace(QStringLiteral("night"), QStringLiteral("Day")));
        state.PauseTiming();
        model->undo();
        state.ResumeTiming();
    }
}

void BM_NumberTracks(benchmark::State& state) {
    const auto model = sheet();
    for (auto _ : state) {
        model->numberTracks(true);
        state.PauseTiming();
        model->undo();
        state.ResumeTiming();
    }
}

void BM_Undo(benchmark::State& state) {
    const auto model = sheet();
    wholeColumn(*model, SheetColumn::album);
    for (auto _ : state) {
        state.PauseTiming();
        // Gives the timed undo a whole-column step to take back.
        model->set(QStringLiteral("One album"));
        state.ResumeTiming();
        model->undo();
    }
}

void BM_Plan(benchmark::State& state) {
    const auto model = sheet();
    wholeColumn(*model, SheetColumn::year);
    // Rows whose year is already 2004 keep their value: i % 30 is 14 for 333 of the 10,000 tracks.
    model->set(QStringLiteral("2004"));
    model->select(0, SheetColumn::title);
    model->findReplace(QStringLiteral("song"), QStringLiteral("Tune"));
    for (auto _ : state) benchmark::DoNotOptimize(model->plan());
}

void BM_Sort(benchmark::State& state) {
    const auto model = sheet();
    // Titles all differ, while years have only 30 values and so bring long runs of equal keys.
    const SheetColumn column = state.range(0) ? SheetColumn::year : SheetColumn::title;
    for (auto _ : state) model->sortBy(column);
}

// Bytes held by live allocations, as glibc's allocator counts them; freed memory that the process
// still keeps is left out.
size_t heapInUse() { return mallinfo2().uordblks; }

// The memory the history takes for 100 steps: single cells, or whole columns.
void BM_HistoryMemory(benchmark::State& state) {
    const bool columns = state.range(0) != 0;
    double megabytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto model = sheet();
        // Read once the rows exist, so that their own memory drops out of the difference.
        const size_t before = heapInUse();
        state.ResumeTiming();
        for (int step = 0; step < TagSheetModel::historyLimit; ++step) {
            if (columns) {
                // Step 0 fills the comment column, step 1 the album, and so on in turn. The text
                // carries the step number, so a column never receives the value it already has.
                wholeColumn(*model, step % 2 ? SheetColumn::album : SheetColumn::comment);
            } else {
                // Over 100 steps the product reaches at most 9603, so no row comes up twice and
                // the edits spread over the whole sheet.
                model->select(step * 97 % trackCount, SheetColumn::title);
            }
            model->set(QStringLiteral("Step %1").arg(step));
        }
        state.PauseTiming();
        // The model is still alive here, and its history with it; it goes only when the iteration
        // ends.
        megabytes = double(heapInUse() - before) / (1024.0 * 1024.0);
        state.ResumeTiming();
    }
    state.counters["history_mb"] = megabytes;
}

} // namespace

BENCHMARK(BM_FillDown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindReplace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NumberTracks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Undo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sort)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
