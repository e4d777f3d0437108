/*
 * Serves covers held in audio files at the widths asked for and keeps each made size as a file.
 * image() and file() both get the path from pathFor(), and a size that is missing is decoded from
 * the audio file and stored by keep(), which calls trim() at intervals. For image() the folder is
 * only a help, so a failure to store is logged and the picture returned all the same; file() has
 * to deliver a path and passes the failure on.
 */
#include "app/backends/local/cover_sizes.h"

#include "ks_core/base/atomic_file.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "ks_core/scanner/folder_lister.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace app {
namespace {

// Shared by all CoverSizes objects in the process and atomic, because keep() may run on several
// threads at once.
std::atomic<int> sizesMade{0};
// The folder is measured again after every so many sizes made.
constexpr int measureEvery = 64;

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

// A width of 0 decodes at full size. QBuffer only points at the byte array, so `bytes` has to
// outlive it.
QImage decodeCover(const ks::EmbeddedCover& cover, int width) {
    QByteArray bytes = cover.bytes();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImage image = decodeToWidth(buffer, width);
    if (image.isNull()) throw ks::Error(QStringLiteral("The cover of %1 could not be decoded.").arg(shown(cover.file)));
    return image;
}

} // namespace

QImage decodeToWidth(QIODevice& device, int width, QString* error) {
    QImageReader reader(&device);
    // Applies the orientation stored in the picture, so it comes out upright.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // A 1000×600 picture at width 300 becomes 300×180. A 2000×3 strip would round to height 0 and
    // is raised to 1. When the format does not tell its size beforehand, the picture is read
    // unscaled.
    if (width > 0 && size.isValid() && size.width() > width) {
        const int height = std::max(1, int(std::lround(double(size.height()) * width / size.width())));
        reader.setScaledSize(QSize(width, height));
    }
    QImage image = reader.read();
    if (image.isNull() && error) *error = QStringLiteral("The picture could not be decoded: %1.").arg(reader.errorString());
    return image;
}

CoverSizes::CoverSizes(QString folder, qint64 boundBytes) : folder_(std::move(folder)), boundBytes_(boundBytes) {}

QString CoverSizes::defaultFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(QStringLiteral("covers"));
}

int CoverSizes::madeCount() { return sizesMade.load(); }

QString CoverSizes::pathFor(const ks::EmbeddedCover& cover, int width) const {
    // The status is asked for on each call, so that a changed file leads to a new name and a
    // deleted one throws even while its old sizes are still in the folder.
    const auto status = ks::FolderLister::system().status(cover.file);
    if (!status || status->kind != ks::FolderLister::Kind::File)
        throw ks::Error(QStringLiteral("The cover of %1 could not be read: the file is gone.").arg(shown(cover.file)));
    const QString stamp =
        cover.file + QLatin1Char('\n') + QString::number(status->modifiedMs) + QLatin1Char('\n') + QString::number(status->size);
    // The hash turns a path of any length into a short valid file name; the width is added after
    // it, so each width has its own file.
    const QByteArray name = QCryptographicHash::hash(stamp.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QDir(folder_).filePath(QStringLiteral("%1-%2.cover").arg(QString::fromLatin1(name)).arg(width));
}

QImage CoverSizes::image(const ks::EmbeddedCover& cover, int width) const {
    if (width <= 0) return decodeCover(cover, 0);
    const QString path = pathFor(cover, width);
    QFile kept(path);
    if (kept.open(QIODevice::ReadOnly)) {
        // Width 0, because the kept picture already has its size. One that no longer decodes falls
        // through, is made anew and replaces the bad file.
        QImage image = decodeToWidth(kept, 0);
        if (!image.isNull()) return image;
    }
    QImage image = decodeCover(cover, width);
    try {
        keep(image, path);
    } catch (const std::exception& failure) {
        ks::debugLog(QStringLiteral("a cover's size could not be kept: ") + ks::messageOf(failure));
    }
    return image;
}

QString CoverSizes::file(const ks::EmbeddedCover& cover, int width) const {
    if (width <= 0) throw ks::Error(QStringLiteral("A cover's kept size needs a width."));
    const QString path = pathFor(cover, width);
    // An existing file is taken as it is, without being opened.
    if (!QFileInfo::exists(path)) keep(decodeCover(cover, width), path);
    return path;
}

void CoverSizes::keep(const QImage& image, const QString& path) const {
    if (!QDir().mkpath(folder_))
        throw ks::Error(QStringLiteral("The folder %1 could not be made.").arg(shown(folder_)));
    ks::writeFileAtomically(path, [&](QIODevice& out) {
        // JPEG has no transparency, so pictures with an alpha channel go to PNG. The name ends in
        // .cover either way, and the reader tells the format from the content.
        if (!image.save(&out, image.hasAlphaChannel() ? "PNG" : "JPG", 90))
            throw ks::Error(QStringLiteral("The cover could not be encoded."));
    });
    // The increment and its result are one atomic step, so exactly one thread sees each multiple
    // of 64 and trims.
    if (++sizesMade % measureEvery == 0) trim();
}

void CoverSizes::trim() const {
    QFileInfoList files = QDir(folder_).entryInfoList({QStringLiteral("*.cover")}, QDir::Files | QDir::Hidden);
    qint64 total = 0;
    for (const QFileInfo& file : files) total += file.size();
    if (total <= boundBytes_) return;
    // Oldest written first. Showing a size does not renew its time, so a size in frequent use can
    // go too and is then made again.
    std::sort(files.begin(), files.end(),
              [](const QFileInfo& a, const QFileInfo& b) { return a.lastModified() < b.lastModified(); });
    // Down to three quarters of the bound, so that the folder is not measured at every size.
    for (const QFileInfo& file : std::as_const(files)) {
        // For a bound of 256 MiB deleting stops at 192 MiB. A file that cannot be deleted stays in
        // the total, and the next one is tried.
        if (total <= boundBytes_ / 4 * 3) break;
        if (QFile::remove(file.filePath())) total -= file.size();
    }
}

} // namespace app
