/*
 * Finds server files whose tags are unread, changed or due for a retry, reads them through a
 * runner, and keeps the results in a layer per source and in the store. A pass collects tracks
 * through see, then finish settles gone and moved rows and calls begin, which starts a run or
 * extends the live one. From there feed hands jobs to the runner and got turns answers into rows,
 * until the work runs out or the server seems down; end then closes the run. Layers, runs and
 * stored state are shared through hashes keyed by source id, on one thread, so they can change at
 * any co_await.
 */
#include "app/core/file_tags/file_tag_reading.h"

#include "app/core/file_tags/failure_texts.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "ks_core/slices.h"

namespace app {
namespace {

constexpr qint64 dayMs = 86'400'000;
// Age at which a failed row is due again, counted from its readAtMs: one day after server trouble,
// seven days after another failure. A changed signature makes the file due at once.
constexpr qint64 serverTroubleRetryMs = dayMs;
constexpr qint64 otherFailureRetryMs = 7 * dayMs;

// The exception's message passes through withoutSecrets, but `what` is logged as given, so callers
// must not put secrets into it.
void logFailure(const QString& what, const std::exception_ptr& failure) {
    ks::debugLog(what + withoutSecrets(ks::messageOf(failure)));
}

// The runner of the program, seen through the interface the runs use.
class RunnerRunning : public FileTagRunning {
public:
    explicit RunnerRunning(std::shared_ptr<FileTagRunner> runner) : runner_(std::move(runner)) {
        QObject::connect(runner_.get(), &FileTagRunner::results, runner_.get(), [this](const QList<FileTagResult>& batch) {
            if (onResults) onResults(batch);
        });
    }
    // The connection's context is the runner and its lambda holds a raw `this`. As close() keeps
    // the runner alive in its own frame, the runner can outlive this object, and a late batch
    // would then call into freed memory without the disconnect.
    ~RunnerRunning() override { QObject::disconnect(runner_.get(), &FileTagRunner::results, runner_.get(), nullptr); }

    void add(const QList<FileTagJob>& jobs) override { runner_->add(jobs); }
    void setPaused(bool paused) override { runner_->setPaused(paused); }
    void clear() override { runner_->clear(); }
    QCoro::Task<void> close() override {
        auto runner = runner_; // kept while closing
        co_await runner->close();
    }

private:
    std::shared_ptr<FileTagRunner> runner_;
};

} // namespace

QCoro::Task<std::shared_ptr<FileTagRunning>> startFileTagRunner(FileTagReadOptions options) {
    std::shared_ptr<FileTagRunner> runner = co_await FileTagRunner::start(std::move(options));
    co_return std::make_shared<RunnerRunning>(std::move(runner));
}

struct FileTagReading::Run {
    QString sourceId;
    std::shared_ptr<FileTagLayer> layer;
    std::deque<Todo> queue;
    // Mirrors the ids in queue, so that begin can spot a duplicate without walking the deque.
    QSet<QString> queuedIds;
    QHash<QString, Todo> inFlight;
    QList<FileTagRow> toWrite;
    // Failed rows that may be the server's fault rather than the file's. They stay out of the
    // layer until another answer shows that the server works.
    QList<FileTagRow> held;
    qint64 accepted = 0;
    bool writeFailed = false;
    qint64 total = 0;
    qint64 answered = 0;
    qint64 laid = 0;
    std::shared_ptr<FileTagRunning> runner;
    std::unique_ptr<ks::ClockTimer> writeTimer;
    // Belongs to the latest write: commit puts in a new latch each time, and end waits on it.
    Latch lastWrite;
    qint64 lastNoticeMs = 0;
    bool changed = false;
    bool shown = false;
    std::optional<FileTagProgress> progress;
    bool givingUp = false;
    bool ended = false;
    Latch endSignal;

    // Opened at once, or end would wait forever on a run that never wrote a row.
    Run() { lastWrite.open(); }

    void tellProgress() const {
        if (shown && progress && progress->onProgress) progress->onProgress(answered, total);
    }
};

// An empty factory falls back to startFileTagRunner with default options. The clock is held by
// reference and must outlive this object.
FileTagReading::FileTagReading(std::shared_ptr<FileTagStore> store, ks::Clock& clock, RunnerFactory runnerFactory)
    : store_(std::move(store)), clock_(clock),
      runnerFactory_(runnerFactory ? std::move(runnerFactory) : RunnerFactory([] { return startFileTagRunner(); })) {}

FileTagReading::~FileTagReading() = default;

// ---- Layers and stored state ----

QCoro::Task<void> FileTagReading::load(QString sourceId) {
    // The task stays in loads_ after it has finished, so simultaneous and later calls share one
    // load, even a failed one, until forget removes it.
    std::shared_ptr<SharedTask<void>> loading = loads_.value(sourceId);
    if (!loading) {
        loading = std::make_shared<SharedTask<void>>(loadInto(sourceId));
        loads_.insert(sourceId, loading);
    }
    co_await loading->wait();
}

QCoro::Task<void> FileTagReading::loadInto(QString sourceId) {
    auto layer = std::make_shared<FileTagLayer>();
    try {
        QHash<QString, FileTagRow> rows = co_await store_->load(sourceId);
        co_await layer->replace(std::move(rows));
    } catch (...) {
        logFailure(QStringLiteral("the tags read from the files of %1 could not be loaded: ").arg(sourceId),
                   std::current_exception());
    }
    // Set after the fill is over, so layerOf does not hand out this layer while replace still
    // works in slices. A failed store read also ends here, with an empty layer, so the next pass
    // counts as a first reading.
    layers_.insert(sourceId, layer);
}

std::shared_ptr<const FileTagOverlay> FileTagReading::layerOf(const QString& sourceId) const {
    return layers_.value(sourceId);
}

QCoro::Task<FileTagMeta> FileTagReading::meta(QString sourceId) {
    if (const auto cached = metas_.constFind(sourceId); cached != metas_.cend()) co_return *cached;
    FileTagMeta read;
    try {
        read = co_await store_->meta(sourceId);
    } catch (...) {
        // The default value is cached like a good read, so a failing store is not asked again on
        // each call.
        read = FileTagMeta{};
    }
    // Of two reads that raced, the first to finish stays.
    if (!metas_.contains(sourceId)) metas_.insert(sourceId, read);
    // Looked up again instead of returning `read`, because noteBackOff may have stored a newer
    // value during the wait.
    co_return metas_.value(sourceId);
}

QCoro::Task<bool> FileTagReading::backedOff(QString sourceId) {
    // A cleared source is free at once, even while the stored retry time is still being read or
    // reset.
    if (cleared_.contains(sourceId)) co_return false;
    const FileTagMeta known = co_await meta(sourceId);
    co_return known.retryAtMs && *known.retryAtMs > clock_.nowMs();
}

// The task is not awaited. QCoro tasks start running when called, so the source is already in
// cleared_ when this returns.
void FileTagReading::clearBackOff(const QString& sourceId) { clearBackOffOf(sourceId); }

QCoro::Task<void> FileTagReading::clearBackOffOf(QString sourceId) {
    cleared_.insert(sourceId);
    const FileTagMeta known = co_await meta(sourceId);
    if (!known.retryAtMs) co_return;
    metas_.insert(sourceId, FileTagMeta{known.complete, std::nullopt});
    try {
        co_await store_->setRetryAt(sourceId, std::nullopt);
    } catch (...) {
    }
}

QCoro::Task<void> FileTagReading::noteComplete(QString sourceId, bool complete) {
    const FileTagMeta old = co_await meta(sourceId);
    // Completion lifts a back-off, but an incomplete end keeps it. giveUp relies on this: it notes
    // the back-off first, and the end that follows must not erase it.
    metas_.insert(sourceId, FileTagMeta{complete, complete ? std::nullopt : old.retryAtMs});
    try {
        co_await store_->setComplete(sourceId, complete);
        if (complete && old.retryAtMs) co_await store_->setRetryAt(sourceId, std::nullopt);
    } catch (...) {
        logFailure(QStringLiteral("the run over the files of %1 could not be noted: ").arg(sourceId), std::current_exception());
    }
}

QCoro::Task<void> FileTagReading::noteBackOff(QString sourceId) {
    // An earlier clearing would otherwise keep overruling the new back-off in backedOff.
    cleared_.remove(sourceId);
    const qint64 retryAt = clock_.nowMs() + tunables_.backOffMs;
    metas_.insert(sourceId, FileTagMeta{false, retryAt});
    try {
        co_await store_->setRetryAt(sourceId, retryAt);
    } catch (...) {
        logFailure(QStringLiteral("the back-off of the files of %1 could not be noted: ").arg(sourceId),
                   std::current_exception());
    }
}

// ---- Passes ----

std::unique_ptr<FileTagPass> FileTagReading::pass(const QString& sourceId, const ReadsFileTags& source) {
    std::shared_ptr<FileTagLayer> layer = layers_.value(sourceId);
    if (!layer) {
        layer = std::make_shared<FileTagLayer>();
        layers_.insert(sourceId, layer);
    }
    // The constructor is private to this friend, so std::make_unique cannot reach it. The pass
    // keeps references to this object and to `source`, and both must outlive it.
    return std::unique_ptr<FileTagPass>(new FileTagPass(*this, sourceId, source, std::move(layer)));
}

bool FileTagReading::needsReading(const FileTagRow* row, const QString& signature, qint64 nowMs) const {
    if (!row || row->signature != signature) return true;
    if (!row->failure) return false;
    // For a row that failed three days ago, server trouble makes it due now, while another failure
    // has four more days to wait.
    const qint64 after = isServerTrouble(*row->failure) ? serverTroubleRetryMs : otherFailureRetryMs;
    return nowMs - row->readAtMs >= after;
}

QCoro::Task<void> FileTagPass::see(QList<ks::Track> tracks) {
    const qint64 now = reading_.clock_.nowMs();
    ks::Slicer slicer;
    for (const ks::Track& track : tracks) {
        if (slicer.isDue()) co_await slicer.pause();
        const std::optional<QString> signature = source_.fileSignature(track);
        // A track without a signature is not noted as seen, so a row left from earlier can be
        // dropped as gone in finish.
        if (!signature) continue;
        if (seen_.contains(track.id)) continue;
        seen_.insert(track.id);
        // Used up before the next wait, because a live run may put rows into the same layer during
        // a pause.
        const FileTagRow* row = layer_->row(track.id);
        if (reading_.needsReading(row, *signature, now)) {
            todos_.append({track.id, *signature, track.albumId, source_.fileTagUri(track)});
        } else if (row->albumId != track.albumId) {
            // The row cannot be null here, as needsReading answers true for a missing one. The
            // file is unchanged, so its values and read time stay and just the album id is
            // replaced.
            FileTagRow moved = *row;
            moved.albumId = track.albumId;
            moves_.append(std::move(moved));
        }
    }
}

namespace {

// finish does not await this, so the store and lists are taken by value to outlive the pass, and
// failures are caught here. The same goes for writeMoves.
QCoro::Task<void> removeGone(std::shared_ptr<FileTagStore> store, QString sourceId, QStringList gone) {
    try {
        co_await store->remove(sourceId, gone);
    } catch (...) {
        logFailure(QStringLiteral("rows of tracks that are gone could not be let go: "), std::current_exception());
    }
}

QCoro::Task<void> writeMoves(std::shared_ptr<FileTagStore> store, QString sourceId, QList<FileTagRow> moves) {
    try {
        co_await store->write(sourceId, moves);
    } catch (...) {
        logFailure(QStringLiteral("the albums of tracks could not be kept: "), std::current_exception());
    }
}

} // namespace

QCoro::Task<qint64> FileTagPass::finish(std::optional<qint64> expected, std::optional<FileTagProgress> progress,
                                        std::function<bool()> stillWanted) {
    if (reading_.closed_) co_return 0;
    const qsizetype seenCount = seen_.size();
    // Example for the test below: with 100 rows, 50 seen tracks are enough to drop the rest, while
    // 49 are enough only if `expected` is 49 or less. A pass that saw nothing drops rows only when
    // the source is expected to be empty.
    const qsizetype rowCount = layer_->length();
    // A pass that saw fewer than half of the stored rows and fewer tracks than the source holds
    // may have missed pages: it drops nothing.
    if ((seenCount != 0 && 2 * seenCount >= rowCount) || (expected && seenCount >= *expected)) {
        QStringList gone;
        // A copy of the keys, since the layer may change during the pauses.
        const QStringList ids = layer_->rows().keys();
        ks::Slicer slicer;
        for (const QString& id : ids) {
            if (!seen_.contains(id)) gone.append(id);
            if (slicer.isDue()) co_await slicer.pause();
        }
        if (!gone.isEmpty()) {
            layer_->remove(gone);
            removeGone(reading_.store_, sourceId_, gone);
        }
    }
    if (!moves_.isEmpty()) {
        layer_->put(moves_);
        writeMoves(reading_.store_, sourceId_, moves_);
    }
    // While a run is active, completeness is left for its end to note, and even an empty list goes
    // on, so that begin can pass the new progress to that run.
    if (todos_.isEmpty() && !reading_.isReading(sourceId_)) {
        co_await reading_.noteComplete(sourceId_, true);
        co_return 0;
    }
    // Checked after gone and moved rows are settled, so that upkeep happens even when reading is
    // not allowed. `stillWanted` must hold a function, as calling an empty one throws.
    const bool backedOff = co_await reading_.backedOff(sourceId_);
    if (backedOff || !stillWanted()) co_return 0;
    const qint64 count = todos_.size();
    co_await reading_.begin(sourceId_, todos_, std::move(progress), firstReading_, std::move(stillWanted));
    co_return count;
}

// ---- Runs ----

void FileTagReading::decideShown(Run& run, bool firstReading) {
    // With the default threshold of 500, a run of 500 files stays unseen and one of 501 is shown.
    // The flag is never taken back, and extending a run can still set it.
    if (run.total > tunables_.showThreshold || firstReading) run.shown = true;
    run.tellProgress();
}

QCoro::Task<void> FileTagReading::begin(QString sourceId, QList<Todo> todos, std::optional<FileTagProgress> progress,
                                        bool firstReading, std::function<bool()> stillWanted) {
    for (;;) {
        std::shared_ptr<Run> ending = runs_.value(sourceId);
        if (!ending || !ending->ended) break;
        auto ended = ending->endSignal.wait(); // named: GCC 12 and co_await temporaries
        co_await ended;
    }
    if (!stillWanted()) co_return;

    if (std::shared_ptr<Run> run = runs_.value(sourceId)) {
        for (const Todo& todo : todos) {
            if (run->inFlight.contains(todo.id) || run->queuedIds.contains(todo.id)) continue;
            run->queue.push_back(todo);
            run->queuedIds.insert(todo.id);
            ++run->total;
        }
        if (progress) run->progress = std::move(progress);
        decideShown(*run, firstReading);
        feed(run);
        co_return;
    }

    auto run = std::make_shared<Run>();
    run->sourceId = sourceId;
    run->layer = layers_.value(sourceId);
    if (!run->layer) {
        run->layer = std::make_shared<FileTagLayer>();
        layers_.insert(sourceId, run->layer);
    }
    run->lastNoticeMs = clock_.nowMs();
    run->progress = std::move(progress);
    // Registered before the first wait, so that a begin arriving meanwhile extends this run
    // instead of starting a second one.
    runs_.insert(sourceId, run);
    bool failed = false;
    try {
        ks::Slicer slicer;
        for (const Todo& todo : todos) {
            if (slicer.isDue()) co_await slicer.pause();
            run->queue.push_back(todo);
            run->queuedIds.insert(todo.id);
            ++run->total;
        }
        if (!stillWanted()) {
            co_await end(run, false, false);
            co_return;
        }
        decideShown(*run, firstReading);
        // Noted before any file is read, so a program that stops midway does not leave the source
        // marked complete.
        co_await noteComplete(sourceId, false);
        std::shared_ptr<FileTagRunning> runner = co_await runnerFactory_();
        if (!run->ended && stillWanted()) {
            run->runner = runner;
            // Catches up with a setPaused that came before this run had a runner.
            runner->setPaused(paused_);
            // The run owns the runner, so a strong pointer in the runner's callback would form a
            // cycle and keep both alive.
            std::weak_ptr<Run> weak = run;
            runner->onResults = [this, weak](const QList<FileTagResult>& batch) {
                if (auto live = weak.lock()) got(live, batch);
            };
            feed(run);
        } else {
            // The run may have been ended while the runner was starting. That end saw no runner to
            // close, so it is closed here.
            co_await runner->close();
            if (!run->ended) co_await end(run, false, false);
        }
    } catch (...) {
        logFailure(QStringLiteral("the files of %1 could not be read: ").arg(sourceId), std::current_exception());
        failed = true;
    }
    // Done outside the handler because C++ forbids co_await inside a catch block.
    if (failed) co_await end(run, false, false);
}

void FileTagReading::feed(const std::shared_ptr<Run>& run) {
    if (!run->runner || run->ended) return;
    QList<FileTagJob> jobs;
    while (!run->queue.empty() && run->inFlight.size() < tunables_.inFlightLimit) {
        Todo todo = std::move(run->queue.front());
        run->queue.pop_front();
        run->queuedIds.remove(todo.id);
        jobs.append({todo.id, todo.address});
        run->inFlight.insert(todo.id, std::move(todo));
    }
    if (!jobs.isEmpty()) run->runner->add(jobs);
    if (run->inFlight.isEmpty() && run->queue.empty()) end(run, true, true);
}

void FileTagReading::lay(Run& run, const QList<FileTagRow>& rows) {
    if (rows.isEmpty()) return;
    // Readers see the rows in the layer at once, while the store gets them later, when commit
    // empties toWrite.
    run.layer->put(rows);
    run.laid += rows.size();
    run.toWrite += rows;
}

void FileTagReading::got(const std::shared_ptr<Run>& run, const QList<FileTagResult>& results) {
    if (run->ended || run->givingUp) return;
    const qint64 now = clock_.nowMs();
    QList<FileTagRow> accepted;
    qint64 taken = 0;
    for (const FileTagResult& result : results) {
        const auto found = run->inFlight.find(result.id);
        // Answers to ids that are not in flight are ignored, so a repeated one is not counted
        // twice.
        if (found == run->inFlight.end()) continue;
        const Todo todo = found.value();
        run->inFlight.erase(found);
        ++taken;
        FileTagRow row{todo.id, todo.signature, now, todo.albumId, std::nullopt, std::nullopt};
        if (result.read.tags) row.values = FileValues::of(*result.read.tags);
        if (result.read.error) row.failure = withoutSecrets(*result.read.error);
        // Good reads and faults of the file itself are accepted. An unclear failure is accepted
        // once the run has accepted something before, and server trouble is always held at first.
        const bool accept = !row.failure || isFileFault(*row.failure) ||
                            (!isServerTrouble(*row.failure) && run->accepted > 0);
        if (accept) {
            ++run->accepted;
            // An accepted answer shows that the server works, so the failures held before it are
            // released as real ones. Two troubles followed by a good read give three accepted
            // rows.
            accepted += run->held;
            run->held.clear();
            accepted.append(std::move(row));
        } else {
            run->held.append(std::move(row));
        }
    }
    run->answered += taken;

    // Tested after the whole batch, so 25 troubles followed by a good read do not end the run; 20
    // held with no accepted answer after them do, at the default limit.
    if (run->held.size() >= tunables_.heldLimit) {
        ks::debugLog(QStringLiteral("the files of %1 are not answered: the run is given up on").arg(run->sourceId));
        giveUp(run);
        return;
    }
    if (!accepted.isEmpty()) {
        const bool withValues = std::any_of(accepted.cbegin(), accepted.cend(), [](const FileTagRow& row) { return row.values.has_value(); });
        lay(*run, accepted);
        if (withValues) run->changed = true;
        run->tellProgress();
        if (run->toWrite.size() >= tunables_.writeBatch) {
            commit(run);
        } else if (!run->writeTimer) {
            // Started by the first waiting rows and not restarted by later batches, so a steady
            // stream cannot keep putting off the write.
            run->writeTimer = clock_.makeTimer();
            std::weak_ptr<Run> weak = run;
            run->writeTimer->onTimeout = [this, weak] {
                if (auto live = weak.lock()) commit(live);
            };
            run->writeTimer->start(tunables_.writeDelayMs);
        }
        // At most one notice per interval, counted from the start of the run. With the default
        // 300'000 ms, values laid at 299'000 ms wait for a later batch or for the notice at the
        // end.
        if (run->changed && now - run->lastNoticeMs >= tunables_.noticeIntervalMs) {
            run->lastNoticeMs = now;
            run->changed = false;
            if (onFilesRead_) onFilesRead_(run->sourceId, false);
        }
    } else if (taken > 0) {
        // All answers of this batch were held, but they still count as answered.
        run->tellProgress();
    }
    feed(run);
}

void FileTagReading::commit(const std::shared_ptr<Run>& run) {
    run->writeTimer.reset(); // a clock timer may be dropped from its own callback
    if (run->toWrite.isEmpty()) return;
    QList<FileTagRow> rows;
    // Leaves toWrite empty, so rows that arrive during the write go into the next one.
    rows.swap(run->toWrite);
    Latch written;
    run->lastWrite = written;
    // Everything is passed as a parameter because parameters are copied into the coroutine's
    // frame, whereas captures would die with the lambda when commit returns.
    auto write = [](FileTagReading* self, std::shared_ptr<Run> run, QList<FileTagRow> rows, Latch written) -> QCoro::Task<void> {
        try {
            co_await self->store_->write(run->sourceId, rows);
        } catch (...) {
            run->writeFailed = true;
            logFailure(QStringLiteral("the tags read from the files of %1 could not be kept: ").arg(run->sourceId),
                       std::current_exception());
        }
        // Opened after a failure too, or end would never get past its wait.
        written.open();
    };
    write(this, run, std::move(rows), written);
}

QCoro::Task<void> FileTagReading::giveUp(std::shared_ptr<Run> run) {
    run->givingUp = true; // later batches change nothing
    co_await noteBackOff(run->sourceId);
    QList<FileTagRow> kept;
    // Rows of server trouble are left out, so their files are due again as soon as the back-off is
    // over rather than judged by a stored failure.
    for (const FileTagRow& row : run->held)
        if (!row.failure || !isServerTrouble(*row.failure)) kept.append(row);
    run->held.clear();
    lay(*run, kept);
    co_await end(run, false, run->laid > 0);
}

QCoro::Task<void> FileTagReading::end(std::shared_ptr<Run> run, bool completed, bool notice) {
    // A second caller waits until the first end is through, so that stop and close return with the
    // run really over.
    if (run->ended) {
        auto ended = run->endSignal.wait();
        co_await ended;
        co_return;
    }
    run->ended = true;
    run->writeTimer.reset();
    if (run->runner) run->runner->clear();
    // In a completed run no further answer can release the held rows, so they are laid as they
    // are: three files that all met server trouble leave three failed rows, due again after a day.
    // An unfinished run drops them, and the next pass lists their files anew.
    if (completed) lay(*run, run->held);
    run->held.clear();
    commit(run);
    // Waited for before completeness is noted, since a failed write sets writeFailed and the
    // source must then stay incomplete.
    auto written = run->lastWrite.wait();
    co_await written;
    co_await noteComplete(run->sourceId, completed && !run->writeFailed);
    if (run->runner) {
        run->runner->onResults = nullptr;
        try {
            co_await run->runner->close();
        } catch (...) {
            logFailure(QStringLiteral("the reading of the files of %1 did not stop cleanly: ").arg(run->sourceId),
                       std::current_exception());
        }
    }
    // Removed before the callbacks and the signal, so that isReading is already false for them and
    // a waiting begin finds the place free.
    if (runs_.value(run->sourceId) == run) runs_.remove(run->sourceId);
    if (run->shown && run->progress && run->progress->onDone) run->progress->onDone();
    if (notice && run->laid > 0 && !closed_ && onFilesRead_) onFilesRead_(run->sourceId, true);
    run->endSignal.open();
}

QCoro::Task<void> FileTagReading::stop(QString sourceId) {
    if (std::shared_ptr<Run> run = runs_.value(sourceId)) co_await end(run, false, false);
}

QCoro::Task<void> FileTagReading::forget(QString sourceId) {
    // Ending a run still writes rows and notes, so it must be over before the store forgets the
    // source, or they would bring it back.
    co_await stop(sourceId);
    layers_.remove(sourceId);
    loads_.remove(sourceId);
    metas_.remove(sourceId);
    co_await store_->forget(sourceId);
}

void FileTagReading::setPaused(bool paused) {
    if (paused == paused_) return;
    // Remembered for runs whose runner has not started yet; begin applies it to them.
    paused_ = paused;
    for (const auto& run : std::as_const(runs_))
        if (run->runner) run->runner->setPaused(paused);
}

QCoro::Task<void> FileTagReading::close() {
    closed_ = true;
    // Dropped first, so that ending the runs below sends no more notices.
    onFilesRead_ = nullptr;
    // A copy, because end removes each run from runs_ while this loop is going on.
    const QList<std::shared_ptr<Run>> runs = runs_.values();
    for (const auto& run : runs) co_await end(run, false, false);
}

} // namespace app
