#pragma once

#include "app/core/combined/combined_ports.h"
#include "app/core/file_tags/file_tag_layer.h"
#include "app/core/file_tags/file_tag_progress.h"
#include "app/core/file_tags/file_tag_runner.h"
#include "app/core/file_tags/file_tag_store.h"
#include "app/core/file_tags/reads_file_tags.h"
#include "app/core/lyrics/shared_task.h"
#include "ks_core/base/clock.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace app {

// What a reading run asks of the runner that reads its files (FileTagRunner in the program).
class FileTagRunning {
public:
    virtual ~FileTagRunning() = default;
    virtual void add(const QList<FileTagJob>& jobs) = 0;
    virtual void setPaused(bool paused) = 0;
    virtual void clear() = 0;
    virtual QCoro::Task<void> close() = 0;
    // Told every batch of results until set to none.
    std::function<void(const QList<FileTagResult>&)> onResults;
};

class FileTagPass;

// Starts the program's runner (FileTagRunner) for one run; the options are for tests.
QCoro::Task<std::shared_ptr<FileTagRunning>> startFileTagRunner(FileTagReadOptions options = {});

// Reads the tags of server sources' own files, keeps them per source in the file-tags store and
// in a layer per source that the combined library lays over the source's items. One object
// serves all sources; runs over a source's files are started by passes over its tracks.
// Main thread only.
class FileTagReading : public FileTagReadingPort {
public:
    struct Tunables {
        qint64 noticeIntervalMs = 300'000;
        qint64 writeDelayMs = 2'000;
        qint64 showThreshold = 500;
        qsizetype writeBatch = 500;
        qsizetype inFlightLimit = 1'000;
        qsizetype heldLimit = 20;
        qint64 backOffMs = 86'400'000;
    };
    using RunnerFactory = std::function<QCoro::Task<std::shared_ptr<FileTagRunning>>()>;

    explicit FileTagReading(std::shared_ptr<FileTagStore> store, ks::Clock& clock = ks::Clock::system(),
                            RunnerFactory runnerFactory = {});
    ~FileTagReading() override;

    // The combined library's hook: told (source id, finished) when a run laid values.
    void setOnFilesRead(std::function<void(const QString& sourceId, bool finished)> onFilesRead) {
        onFilesRead_ = std::move(onFilesRead);
    }

    QCoro::Task<void> load(QString sourceId) override;
    std::shared_ptr<const FileTagOverlay> layerOf(const QString& sourceId) const override;
    std::shared_ptr<FileTagLayer> layerFor(const QString& sourceId) const { return layers_.value(sourceId); }
    QCoro::Task<FileTagMeta> meta(QString sourceId);
    QCoro::Task<bool> backedOff(QString sourceId);
    void clearBackOff(const QString& sourceId) override;
    QCoro::Task<void> clearBackOffOf(QString sourceId);
    bool isReading(const QString& sourceId) const { return runs_.contains(sourceId); }
    std::unique_ptr<FileTagPass> pass(const QString& sourceId, const ReadsFileTags& source);
    QCoro::Task<void> stop(QString sourceId) override;
    QCoro::Task<void> forget(QString sourceId);
    void setPaused(bool paused);
    bool isPaused() const { return paused_; }
    QCoro::Task<void> close();

private:
    friend class FileTagPass;

    struct Todo {
        QString id;
        QString signature;
        std::optional<QString> albumId;
        QUrl address;
    };
    struct Run;

    bool needsReading(const FileTagRow* row, const QString& signature, qint64 nowMs) const;
    QCoro::Task<void> begin(QString sourceId, QList<Todo> todos, std::optional<FileTagProgress> progress,
                            bool firstReading, std::function<bool()> stillWanted);
    void decideShown(Run& run, bool firstReading);
    void feed(const std::shared_ptr<Run>& run);
    void got(const std::shared_ptr<Run>& run, const QList<FileTagResult>& results);
    void commit(const std::shared_ptr<Run>& run);
    QCoro::Task<void> giveUp(std::shared_ptr<Run> run);
    QCoro::Task<void> end(std::shared_ptr<Run> run, bool completed, bool notice);
    QCoro::Task<void> noteComplete(QString sourceId, bool complete);
    QCoro::Task<void> noteBackOff(QString sourceId);
    QCoro::Task<void> loadInto(QString sourceId);
    void lay(Run& run, const QList<FileTagRow>& rows);

    std::shared_ptr<FileTagStore> store_;
    ks::Clock& clock_;
    RunnerFactory runnerFactory_;
    Tunables tunables_;
    QHash<QString, std::shared_ptr<FileTagLayer>> layers_;
    QHash<QString, std::shared_ptr<SharedTask<void>>> loads_;
    QHash<QString, std::shared_ptr<Run>> runs_;
    QHash<QString, FileTagMeta> metas_;
    QSet<QString> cleared_;
    bool paused_ = false;
    bool closed_ = false;
    std::function<void(const QString&, bool)> onFilesRead_;
};

// One pass over a source's tracks: notes which files need reading and which rows moved album,
// then starts or extends the source's reading run.
class FileTagPass {
public:
    // Notes a page of the source's tracks.
    QCoro::Task<void> see(QList<ks::Track> tracks);
    // Drops the rows of tracks that are gone, keeps album moves and reads what needs reading;
    // answers how many files were handed to a run.
    QCoro::Task<qint64> finish(std::optional<qint64> expected, std::optional<FileTagProgress> progress,
                               std::function<bool()> stillWanted);

    bool isFirstReading() const { return firstReading_; }

private:
    friend class FileTagReading;
    FileTagPass(FileTagReading& reading, QString sourceId, const ReadsFileTags& source,
                std::shared_ptr<FileTagLayer> layer)
        : reading_(reading), sourceId_(std::move(sourceId)), source_(source), layer_(std::move(layer)),
          firstReading_(layer_->length() == 0) {}

    FileTagReading& reading_;
    QString sourceId_;
    const ReadsFileTags& source_;
    std::shared_ptr<FileTagLayer> layer_;
    bool firstReading_;
    QSet<QString> seen_;
    QList<FileTagReading::Todo> todos_;
    QList<FileTagRow> moves_;
};

} // namespace app
