/*
 * Adapts the file-tag reading to the port that the artists index works with. Calls are handed on
 * to the FileTagReading; what is added here is the test whether a source can be read, by a cast to
 * ReadsFileTags, and a guard around each pass, so that pages stop once the source is gone.
 */
#include "app/core/file_tags/index_file_reading.h"

#include <QPointer>

namespace app {
namespace {

// A pass of the reading over one source's tracks. It holds the source only weakly: pages seen
// after the source went away are not looked at.
class IndexFilePass : public FileTagPassPort {
public:
    IndexFilePass(ks::MusicBackend& source, std::unique_ptr<FileTagPass> pass)
        : source_(&source), pass_(std::move(pass)) {}

    QCoro::Task<void> see(QList<ks::Track> tracks) override {
        // The wrapped pass was made from a reference to this source, so a page must not reach it
        // after the source is destroyed.
        if (!source_) co_return;
        co_await pass_->see(std::move(tracks));
    }

    QCoro::Task<qint64> finish(std::optional<qint64> trackTotal, std::optional<FileTagProgress> progress,
                               std::function<bool()> stillWanted) override {
        // Handed on without looking at the source, so a run is finished even when the source is
        // gone.
        co_return co_await pass_->finish(trackTotal, std::move(progress), std::move(stillWanted));
    }

private:
    QPointer<ks::MusicBackend> source_;
    std::unique_ptr<FileTagPass> pass_;
};

} // namespace

bool IndexFileReading::readsFileTags(const ks::MusicBackend& source) const {
    return dynamic_cast<const ReadsFileTags*>(&source) != nullptr;
}

QCoro::Task<bool> IndexFileReading::readingComplete(QString sourceId) {
    const FileTagMeta meta = co_await reading_.meta(std::move(sourceId));
    co_return meta.complete;
}

QCoro::Task<bool> IndexFileReading::backedOff(QString sourceId) {
    co_return co_await reading_.backedOff(std::move(sourceId));
}

std::shared_ptr<FileTagPassPort> IndexFileReading::pass(QString sourceId, ks::MusicBackend& source) {
    const auto* readable = dynamic_cast<const ReadsFileTags*>(&source);
    if (!readable) return nullptr;
    return std::make_shared<IndexFilePass>(source, reading_.pass(sourceId, *readable));
}

QCoro::Task<void> IndexFileReading::forget(QString sourceId) { co_await reading_.forget(std::move(sourceId)); }

} // namespace app
