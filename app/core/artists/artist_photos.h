#pragma once

#include "app/core/combined/combined_ports.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace app {

// The pictures the user gave to artists whose source cannot keep one (and to made-up artists),
// kept as plain image files: one subfolder per source, named by the safe form of its source id,
// holding one file per artist named "<stem>~<content digest><extension>". The stem comes from the
// artist's raw id, so the file name alone tells whose picture it is and needs no escaping. The map
// of names mirrors the folder: `load` fills it at start, `set`, `move` and `remove` keep it in step.
// UI thread only.
class ArtistPhotos final : public ArtistPhotosPort {
public:
    // Left-over ".tmp" files older than this are deleted at load.
    static constexpr qint64 staleTemporaryMs = 600'000;

    // The folder is "artist-photos" inside "artwork" in the application-support folder.
    explicit ArtistPhotos(QString folder);
    ~ArtistPhotos() override { *alive_ = false; }

    const QString& folder() const { return folder_; }

    // Fills the map from the folder; a missing or unreadable folder leaves it empty. Never fails.
    QCoro::Task<void> load();

    // The picture's file name, or none.
    std::optional<QString> nameOf(const QString& sourceId, const QString& rawArtistId) const override;
    bool holds(const QString& sourceId, const QString& fileName) const override;
    QUrl uriOf(const QString& sourceId, const QString& fileName) const override;
    // Keeps the bytes as the artist's picture; an older picture of the artist is deleted. Fails
    // with the write's error, leaving no ".tmp" file behind.
    QCoro::Task<void> set(QString sourceId, QString rawArtistId, QByteArray bytes) override;
    // Gives the picture of one artist to another; when that one has a picture, the moved one is
    // dropped instead.
    QCoro::Task<void> move(QString sourceId, QString fromRawId, QString toRawId) override;
    QCoro::Task<void> remove(QString sourceId, QString rawArtistId) override;

    // Every character outside A-Z, a-z, 0-9, ".", "_" and "-" becomes "_"; a name made only of
    // dots (or empty) becomes as many "_" (at least one), so that no name leads out of the folder.
    static QString safe(const QString& text);
    // The first 20 hexadecimal digits of the MD5 digest of the raw id in UTF-8.
    static QString stem(const QString& rawArtistId);
    // ".png", ".webp" or ".jpg", from the picture's first bytes.
    static QString extension(const QByteArray& bytes);
    // The picture's file name: stem, "~", 12 digits of the bytes' MD5 digest, extension.
    static QString fileNameOf(const QString& rawArtistId, const QByteArray& bytes);

private:
    QString folderOf(const QString& sourceId) const;
    static void deleteFile(const QString& path);

    QString folder_;
    // False once the map is gone: a load whose reading ends after that leaves it alone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    QHash<QString, QHash<QString, QString>> names_; // safe source id -> stem -> file name
};

} // namespace app
