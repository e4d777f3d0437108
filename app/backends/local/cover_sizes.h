#pragma once

#include "ks_core/scanner/embedded_cover.h"

#include <QImage>
#include <QString>

class QIODevice;

namespace app {

// Decodes a picture `width` pixels wide (never wider than the picture itself; 0: as it is). A null
// image when it cannot be decoded, with the reason in `error` when one is given.
QImage decodeToWidth(QIODevice& device, int width, QString* error = nullptr);

// The sizes the screens show of covers that stay in their audio files: each size is made when it
// is first asked for, from the picture in the file, and kept as a small picture file in a folder
// of its own. A kept size is named for the audio file as it is now (path, modification time and
// size), so once the file changes its cover is made again from the file and the older size is
// never shown; once the file is gone, nothing is. The folder is kept below a bound by deleting
// the sizes made longest ago. Safe to use from any thread.
class CoverSizes {
public:
    static constexpr qint64 folderBoundBytes = 256LL << 20;

    explicit CoverSizes(QString folder = defaultFolder(), qint64 boundBytes = folderBoundBytes);
    // "covers" in the user's cache folder.
    static QString defaultFolder();

    // The cover `width` pixels wide (no wider than the picture itself; 0: the picture as it is,
    // which is not kept). Throws ks::Error when the file is gone, holds no cover now, or the
    // picture cannot be decoded.
    QImage image(const ks::EmbeddedCover& cover, int width) const;
    // The kept file of the cover `width` (above 0) pixels wide, made when missing. Throws ks::Error.
    QString file(const ks::EmbeddedCover& cover, int width) const;

    // Deletes the sizes made longest ago while the folder holds more than its bound, down to
    // three quarters of it. Runs by itself after every 64 sizes made.
    void trim() const;

    // How many sizes this process made from audio files.
    static int madeCount();

private:
    // The kept file's path for the audio file as it is now; throws when it is gone.
    QString pathFor(const ks::EmbeddedCover& cover, int width) const;
    void keep(const QImage& image, const QString& path) const;

    QString folder_;
    qint64 boundBytes_;
};

} // namespace app
