#pragma once

#include "app/core/artists/artists_indexing.h"
#include "app/core/file_tags/file_tag_reading.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace app {

// The file-tag reading as the artists index checks and builds see it: which sources it can read,
// what it knows of their runs, and passes over their tracks. The reading must outlive it and the
// passes it hands out.
class IndexFileReading : public IndexFileReadingPort {
public:
    explicit IndexFileReading(FileTagReading& reading) : reading_(reading) {}

    bool readsFileTags(const ks::MusicBackend& source) const override;
    bool isReading(const QString& sourceId) const override { return reading_.isReading(sourceId); }
    QCoro::Task<bool> readingComplete(QString sourceId) override;
    QCoro::Task<bool> backedOff(QString sourceId) override;
    // None when the source's files cannot be read.
    std::shared_ptr<FileTagPassPort> pass(QString sourceId, ks::MusicBackend& source) override;
    QCoro::Task<void> forget(QString sourceId) override;

private:
    FileTagReading& reading_;
};

} // namespace app
