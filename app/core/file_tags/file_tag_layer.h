#pragma once

#include "app/core/combined/combined_ports.h"
#include "app/core/file_tags/file_tag_row.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace app {

// What the files of one album's tracks say about the album as a whole.
struct AlbumFacts {
    std::optional<QString> releaseType;
    std::optional<QString> label;
    std::optional<qint64> originalYear;
    bool compilation = false;
    std::optional<QString> albumArtist;
    QStringList albumArtists;

    friend bool operator==(const AlbumFacts&, const AlbumFacts&) = default;

    // The facts of the value sets of an album of `trackCount` known tracks.
    static AlbumFacts of(const QList<FileValues>& values, qsizetype trackCount);
};

// The tags read from one server source's files, by track id and indexed by album, laid over the
// source's tracks and albums where the server leaves gaps. Main thread only.
class FileTagLayer : public FileTagOverlay {
public:
    FileTagLayer() = default;

    // The layer's rows become exactly these; done in time slices, so that reads in between see a
    // partly filled layer. The caller keeps the layer alive until it completes.
    QCoro::Task<void> replace(QHash<QString, FileTagRow> rows);
    void put(const QList<FileTagRow>& rows);
    void remove(const QStringList& trackIds);

    const QHash<QString, FileTagRow>& rows() const { return rows_; }
    const FileTagRow* row(const QString& trackId) const;
    qsizetype length() const override { return rows_.size(); }

    ks::Track track(const ks::Track& track) const override;
    ks::Album album(const ks::Album& album) const override;

private:
    void index(const FileTagRow& row);
    void unindex(const QString& trackId, const QString& albumId);
    const AlbumFacts* factsOf(const QString& albumId) const;

    QHash<QString, FileTagRow> rows_;
    QHash<QString, QSet<QString>> albums_;
    mutable QHash<QString, std::optional<AlbumFacts>> facts_; // none: known to have no facts
};

} // namespace app
