#pragma once

#include "ks_core/base/detached_task.h"
#include "ks_core/music_backend.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace app {

class AppState;
class CombinedBackend;
class LibraryFilter;

// Whether two library selections name the same libraries: none (every library) equals only
// none; two sets are the same when they have the same size and the first holds every id of the
// second.
bool sameSet(const ks::LibraryFilter& a, const ks::LibraryFilter& b);
// The libraries the filter has switched on, as the sources' calls take them: none for every
// library (and without a filter).
ks::LibraryFilter selectedLibraries(const LibraryFilter* filter);

// The loader a library page wraps around its content: it runs the page's query over the
// combined library for the selected libraries when the page is first shown, and again exactly
// when the selection (compared as a set), the library version or, when asked, the combined
// library's artists version has changed since the last run; every other notification of the
// stores keeps what it has. The stores' notifications are looked at once per turn of the event
// loop, as a page rebuilds once per frame: a library switched off and on again at once runs
// nothing. The outcome shown so far stays until the new run has ended, and the
// result of a run that a newer one replaced is dropped. This is the part without the result's
// type, which the display (FilteredFuture.qml) binds to. UI thread only.
class FilteredQuery : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the library pages")
    // No run has ended yet: the display shows the loading indicator.
    Q_PROPERTY(bool waiting READ waiting NOTIFY outcomeChanged)
    // The last run that ended failed: the display shows `error` (FxErrorText's title and hint).
    Q_PROPERTY(bool failed READ failed NOTIFY outcomeChanged)
    Q_PROPERTY(QVariantMap error READ errorView NOTIFY outcomeChanged)
    // A run is under way (the outcome shown, if any, is an older one).
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)

public:
    // The inputs of the last run; before the first the version is −1 and the revision 0.
    struct Inputs {
        ks::LibraryFilter selection;
        qint64 version = -1;
        qint64 revision = 0;
    };

    // The stores may be none (tests of a page without them); they must outlive this.
    FilteredQuery(AppState* app, LibraryFilter* filter, bool watchRevision, QObject* parent = nullptr);
    ~FilteredQuery() override;

    // The page is shown: the first run starts, and the stores are followed from now on. Later
    // calls do what a notification does.
    Q_INVOKABLE void start();
    // Runs again now when one of the inputs changed.
    void refresh();
    // The page's body went: the stores are not followed any more and nothing runs again.
    void stop();
    // Runs again now even when no input changed (after an edit the library version does not
    // count); nothing before the first start.
    void reload();

    bool waiting() const { return !hasOutcome_; }
    bool failed() const { return bool(failure_); }
    std::exception_ptr failure() const { return failure_; }
    QVariantMap errorView() const;
    bool running() const { return pending_ > 0; }
    bool watchesRevision() const { return watchRevision_; }
    const Inputs& lastInputs() const { return last_; }
    // How many runs have started.
    int runs() const { return int(run_); }

    // The inputs now: the selection of the library filter, the app state's library version and,
    // with `watchRevision`, the combined library's artists version (else 0).
    Inputs inputsNow() const;

Q_SIGNALS:
    void outcomeChanged();
    void runningChanged();

protected:
    // Starts the query of run `run`; it calls `succeeded` or `failedWith` when it ends.
    virtual void launch(CombinedBackend& library, ks::LibraryFilter selection, quint64 run) = 0;
    // Whether the run is the newest one: only its outcome is taken.
    bool isCurrent(quint64 run) const { return run == run_; }
    // The run ended; the subclass has kept its result when it succeeded.
    void ended(quint64 run, std::exception_ptr failure);

private:
    void follow();
    void notified();

    QPointer<AppState> app_;
    QPointer<LibraryFilter> filter_;
    bool watchRevision_ = false;
    bool started_ = false;
    bool stopped_ = false;
    bool ranOnce_ = false;
    bool checkQueued_ = false;
    Inputs last_;
    quint64 run_ = 0;
    int pending_ = 0;
    bool hasOutcome_ = false;
    std::exception_ptr failure_;
};

// The loader with its result: the query yields an R for the combined library and the selected
// libraries (none: every library). A new query given to a running loader is used from the next
// run on; it runs nothing by itself.
template <typename R>
class FilteredFuture : public FilteredQuery {
public:
    using Query = std::function<QCoro::Task<R>(CombinedBackend& library, ks::LibraryFilter selection)>;

    FilteredFuture(Query query, AppState* app, LibraryFilter* filter, bool watchRevision = false,
                   QObject* parent = nullptr)
        : FilteredQuery(app, filter, watchRevision, parent), query_(std::move(query)) {}

    void setQuery(Query query) { query_ = std::move(query); }
    // The result of the newest run that succeeded, kept while a later run is pending; none before
    // the first success and after a failure.
    const std::optional<R>& result() const { return result_; }

protected:
    void launch(CombinedBackend& library, ks::LibraryFilter selection, quint64 run) override {
        // The query is started here, so that it runs at once; its end is taken by `await`. A query
        // that is a coroutine lambda reads its captures from the lambda while it runs: the run
        // keeps its own copy, which outlives a replaced query and the loader itself.
        auto query = std::make_shared<Query>(query_);
        QCoro::Task<R> task = (*query)(library, std::move(selection));
        ks::runDetached(await(QPointer<FilteredFuture>(this), std::move(query), std::move(task), run),
                        QStringLiteral("page query not taken: "));
    }

private:
    static QCoro::Task<void> await(QPointer<FilteredFuture> self, std::shared_ptr<Query> query, QCoro::Task<R> task,
                                   quint64 run) {
        std::optional<R> value;
        std::exception_ptr failure;
        try {
            value = co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
        query.reset();
        // The page went while its query ran: nothing is shown.
        if (!self) co_return;
        if (self->isCurrent(run)) {
            if (failure) self->result_.reset();
            else self->result_ = std::move(value);
        }
        self->ended(run, failure);
    }

    Query query_;
    std::optional<R> result_;
};

} // namespace app
