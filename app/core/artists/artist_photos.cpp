/*
 * Keeps one picture per artist as a file in a folder per source, with an index in memory of the
 * current file names. A file name joins a hash of the artist id and a hash of the picture with a
 * tilde, so the index can be rebuilt from the folder listing alone. load() fills the index on a
 * worker thread; lookups then use only the index and do not touch the disk. set(), move() and
 * remove() change the files and the index together, and a file that cannot be deleted is logged,
 * not reported as a failure.
 */
#include "app/core/artists/artist_photos.h"

#include "ks_core/base/atomic_file.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

#include <QCoroFuture>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace app {
namespace {

QString md5Hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// Only ASCII letters and digits pass, unlike QChar::isLetter, which accepts letters of every
// script.
bool isSafeChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'.' ||
           u == u'_' || u == u'-';
}

} // namespace

ArtistPhotos::ArtistPhotos(QString folder) : folder_(std::move(folder)) {}

QString ArtistPhotos::safe(const QString& text) {
    QString made = text;
    bool onlyDots = true;
    for (QChar& c : made) {
        if (!isSafeChar(c)) c = QLatin1Char('_');
        if (c != QLatin1Char('.')) onlyDots = false;
    }
    // A name of dots alone would mean the folder itself or its parent. So ".." becomes "__" and an
    // empty text becomes "_", while "a/b:1" has already become "a_b_1".
    if (onlyDots) return QString(std::max<qsizetype>(1, made.size()), QLatin1Char('_'));
    return made;
}

// A fixed 20 hex digits whatever the id holds, so the first tilde in a file name is the separator.
QString ArtistPhotos::stem(const QString& rawArtistId) { return md5Hex(rawArtistId.toUtf8()).left(20); }

QString ArtistPhotos::extension(const QByteArray& bytes) {
    if (bytes.size() > 4 && quint8(bytes[0]) == 0x89 && bytes.mid(1, 3) == "PNG") return QStringLiteral(".png");
    // A RIFF file has its size in bytes 4 to 7, so the WEBP mark is looked for at byte 8.
    // Unrecognised bytes, even none at all, are named .jpg.
    if (bytes.size() >= 12 && bytes.left(4) == "RIFF" && bytes.mid(8, 4) == "WEBP") return QStringLiteral(".webp");
    return QStringLiteral(".jpg");
}

QString ArtistPhotos::fileNameOf(const QString& rawArtistId, const QByteArray& bytes) {
    // The picture's hash is part of the name, so a new picture gets a new URL and an image cached
    // under the old one is not shown for it. With .png the name has 20 + 1 + 12 + 4 = 37
    // characters.
    return stem(rawArtistId) + QLatin1Char('~') + md5Hex(bytes).left(12) + extension(bytes);
}

QString ArtistPhotos::folderOf(const QString& sourceId) const { return QDir(folder_).filePath(safe(sourceId)); }

void ArtistPhotos::deleteFile(const QString& path) {
    QFile file(path);
    if (!file.exists() || file.remove()) return;
    ks::debugLog(QStringLiteral("a picture kept for an artist could not be deleted: ") + file.errorString());
}

QCoro::Task<void> ArtistPhotos::load() {
    // The worker gets its own copy and so does not touch this object, which may be gone before the
    // reading ends.
    const QString folder = folder_;
    // Named before it is awaited: see the coroutine notes of the project.
    const auto read = [folder] {
        QHash<QString, QHash<QString, QString>> found;
        const QDateTime staleBefore = QDateTime::currentDateTimeUtc().addMSecs(-staleTemporaryMs);
        const QFileInfoList sources =
            QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden);
        for (const QFileInfo& source : sources) {
            QHash<QString, QString>& names = found[source.fileName()];
            const QFileInfoList files =
                QDir(source.filePath()).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::Name);
            for (const QFileInfo& file : files) {
                const QString name = file.fileName();
                if (name.endsWith(QStringLiteral(".tmp"))) {
                    // A younger temporary file may belong to a write still under way, so only
                    // stale ones are deleted.
                    if (file.lastModified().toUTC() < staleBefore) deleteFile(file.filePath());
                    continue;
                }
                const qsizetype tilde = name.indexOf(QLatin1Char('~'));
                // Skips names with no tilde (-1) and names that begin with one (0), which have no
                // artist part.
                if (tilde < 1) continue;
                // Files come in name order, so if two share an artist part the later name is the
                // one indexed.
                names.insert(name.left(tilde), name);
            }
        }
        return found;
    };
    QFuture<QHash<QString, QHash<QString, QString>>> reading = QtConcurrent::run(read);
    // The flag is shared and copied before the wait, so it can still be read after this object is
    // destroyed; no member may be touched until it has been checked.
    const std::shared_ptr<bool> alive = alive_;
    QHash<QString, QHash<QString, QString>> found = co_await reading;
    if (!*alive) co_return;
    for (auto source = found.begin(); source != found.end(); ++source) names_.insert(source.key(), source.value());
}

std::optional<QString> ArtistPhotos::nameOf(const QString& sourceId, const QString& rawArtistId) const {
    const auto source = names_.constFind(safe(sourceId));
    if (source == names_.cend()) return std::nullopt;
    const auto name = source->constFind(stem(rawArtistId));
    if (name == source->cend()) return std::nullopt;
    return *name;
}

bool ArtistPhotos::holds(const QString& sourceId, const QString& fileName) const {
    const auto source = names_.constFind(safe(sourceId));
    if (source == names_.cend()) return false;
    const qsizetype tilde = fileName.indexOf(QLatin1Char('~'));
    if (tilde < 1) return false;
    // True only for the artist's current file: the name of a replaced picture has the same part
    // before the tilde but differs after it.
    return source->value(fileName.left(tilde)) == fileName;
}

QUrl ArtistPhotos::uriOf(const QString& sourceId, const QString& fileName) const {
    return QUrl::fromLocalFile(QDir(folderOf(sourceId)).filePath(fileName));
}

QCoro::Task<void> ArtistPhotos::set(QString sourceId, QString rawArtistId, QByteArray bytes) {
    const QString dir = folderOf(sourceId);
    const QString name = fileNameOf(rawArtistId, bytes);
    const QString path = QDir(dir).filePath(name);
    // The worker holds copies of the paths and the bytes, and reports a failure by throwing, which
    // the future carries back.
    const auto write = [dir, path, bytes] {
        if (!QDir().mkpath(dir)) throw ks::Error(QStringLiteral("The folder %1 could not be made.").arg(dir));
        ks::writeFileAtomically(path, bytes);
    };
    QFuture<void> writing = QtConcurrent::run(write);
    co_await writing;
    writing.waitForFinished(); // passes the write's failure on
    // The reference is taken after the wait, since another call could insert into names_ meanwhile
    // and leave an earlier one dangling. A failed write has thrown by now, with the index and the
    // old file untouched.
    QHash<QString, QString>& names = names_[safe(sourceId)];
    const QString before = names.value(stem(rawArtistId));
    names.insert(stem(rawArtistId), name);
    // Setting the same picture again gives the same name, and deleting it then would remove the
    // file just written.
    if (!before.isEmpty() && before != name) deleteFile(QDir(dir).filePath(before));
}

QCoro::Task<void> ArtistPhotos::move(QString sourceId, QString fromRawId, QString toRawId) {
    const std::optional<QString> oldName = nameOf(sourceId, fromRawId);
    if (!oldName) co_return;
    // A picture the target already has wins, and the one being moved is deleted.
    if (nameOf(sourceId, toRawId)) {
        co_await remove(sourceId, fromRawId);
        co_return;
    }
    // Only the part before the tilde changes; the picture's hash and the extension are carried
    // over, so the file need not be read.
    const QString newName = stem(toRawId) + oldName->mid(oldName->indexOf(QLatin1Char('~')));
    QHash<QString, QString>& names = names_[safe(sourceId)];
    names.remove(stem(fromRawId));
    const QDir dir(folderOf(sourceId));
    QFile file(dir.filePath(*oldName));
    if (!file.rename(dir.filePath(newName))) {
        ks::debugLog(QStringLiteral("the picture ") + *oldName + QStringLiteral(" could not be moved: ") +
                     file.errorString());
        co_return;
    }
    names.insert(stem(toRawId), newName);
}

QCoro::Task<void> ArtistPhotos::remove(QString sourceId, QString rawArtistId) {
    const auto source = names_.find(safe(sourceId));
    if (source == names_.end()) co_return;
    // take() drops the entry and returns its name in one step; an artist without a picture gives
    // an empty name and no file is touched.
    const QString name = source->take(stem(rawArtistId));
    if (!name.isEmpty()) deleteFile(QDir(folderOf(sourceId)).filePath(name));
    co_return;
}

} // namespace app
