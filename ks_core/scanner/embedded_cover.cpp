/*
 * Carries a reference to a picture inside an audio file as a URL and turns it back into image
 * bytes. url() writes the path, the file's modification time and size, and either a byte range or
 * a picture index; fromUrl() reads them back and refuses incomplete forms. bytes() compares the
 * time and size with the file on disk: if they match it goes for the recorded picture, otherwise
 * it reads the tags afresh and lets coverPictureOf choose.
 */
#include "ks_core/scanner/embedded_cover.h"

#include "ks_core/base/error.h"
#include "ks_core/scanner/cover_art.h"
#include "ks_core/scanner/folder_lister.h"
#include "ks_core/tags/tag_reader.h"

#include <QDir>
#include <QFile>
#include <QUrlQuery>

namespace ks {
namespace {

// A missing item, one that does not parse ("12x") and a negative one all give nothing, so callers
// need a single test.
std::optional<qint64> number(const QUrlQuery& query, const QString& name) {
    if (!query.hasQueryItem(name)) return std::nullopt;
    bool ok = false;
    const qint64 value = query.queryItemValue(name).toLongLong(&ok);
    if (!ok || value < 0) return std::nullopt;
    return value;
}

QString gone(const QString& file) {
    return QStringLiteral("The cover of %1 could not be read: the file is gone.").arg(QDir::toNativeSeparators(file));
}

QByteArray readPlace(const QString& file, const PicturePlace& place) {
    // Checked before the buffer is allocated, because the length may come straight from a URL.
    if (place.size <= 0 || place.size > EmbeddedCover::largestBytes)
        throw Error(QStringLiteral("The cover of %1 is too large to show.").arg(QDir::toNativeSeparators(file)));
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) throw Error(gone(file));
    // The file may have shrunk since the place was recorded: offset 900 with size 200 ends at 1100
    // and does not fit in 1000 bytes. The end is compared explicitly because QFile can seek beyond
    // the end of a file.
    if (place.offset < 0 || place.offset + place.size > in.size() || !in.seek(place.offset))
        throw Error(QStringLiteral("The cover of %1 could not be read: the file changed.").arg(QDir::toNativeSeparators(file)));
    QByteArray bytes(place.size, Qt::Uninitialized);
    qint64 at = 0;
    while (at < place.size) {
        // One read may return fewer bytes than asked for, so the loop continues from where it
        // stopped. Zero counts as failure too; otherwise an early end of file would loop forever.
        const qint64 read = in.read(bytes.data() + at, place.size - at);
        if (read <= 0)
            throw Error(QStringLiteral("The cover of %1 could not be read: %2").arg(QDir::toNativeSeparators(file), in.errorString()));
        at += read;
    }
    return bytes;
}

QByteArray bytesOf(const QString& file, const MetadataPicture& picture) {
    // A picture left in place is fetched from the file now, and readPlace applies the size limit
    // itself.
    if (picture.place) return readPlace(file, *picture.place);
    if (picture.data.size() > EmbeddedCover::largestBytes)
        throw Error(QStringLiteral("The cover of %1 is too large to show.").arg(QDir::toNativeSeparators(file)));
    return picture.data;
}

} // namespace

QString EmbeddedCover::scheme() { return QStringLiteral("kestrand-cover"); }

QUrl EmbeddedCover::url() const {
    QUrl url;
    url.setScheme(scheme());
    // DecodedMode takes the path literally, so a "%", "?" or "#" in a file name is encoded and not
    // read as URL syntax. fromUrl() undoes this with FullyDecoded.
    url.setPath(file, QUrl::DecodedMode);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("modified"), QString::number(modifiedMs));
    query.addQueryItem(QStringLiteral("size"), QString::number(size));
    if (place) {
        query.addQueryItem(QStringLiteral("at"), QString::number(place->offset));
        query.addQueryItem(QStringLiteral("length"), QString::number(place->size));
    } else {
        query.addQueryItem(QStringLiteral("picture"), QString::number(index));
    }
    url.setQuery(query);
    return url;
}

std::optional<EmbeddedCover> EmbeddedCover::fromUrl(const QUrl& url) {
    if (!url.isValid() || url.scheme() != scheme()) return std::nullopt;
    EmbeddedCover cover;
    cover.file = url.path(QUrl::FullyDecoded);
    // Only an absolute path already in its clean form passes: "/music/../a.flac" cleans to
    // "/a.flac", which differs, and is refused.
    if (!QDir::isAbsolutePath(cover.file) || QDir::cleanPath(cover.file) != cover.file) return std::nullopt;
    const QUrlQuery query(url);
    const auto modified = number(query, QStringLiteral("modified"));
    const auto size = number(query, QStringLiteral("size"));
    if (!modified || !size) return std::nullopt;
    cover.modifiedMs = *modified;
    cover.size = *size;
    const auto at = number(query, QStringLiteral("at"));
    const auto length = number(query, QStringLiteral("length"));
    // A complete byte range wins over an index; half a range is ignored and the index is tried.
    // The bound on the index also keeps the cast to int in range.
    if (at && length) {
        cover.place = PicturePlace{*at, *length};
    } else if (const auto index = number(query, QStringLiteral("picture")); index && *index < 1024) {
        cover.index = int(*index);
    } else {
        return std::nullopt;
    }
    return cover;
}

std::optional<EmbeddedCover> EmbeddedCover::fromKey(const QString& key) {
    if (!isKey(key)) return std::nullopt;
    return fromUrl(QUrl(key, QUrl::StrictMode));
}

bool EmbeddedCover::isKey(const QString& key) {
    // The colon must follow directly, so a longer scheme that merely starts with the same letters
    // is not a key. The size test has to come before at(), which requires a valid position.
    return key.startsWith(scheme()) && key.size() > scheme().size() && key.at(scheme().size()) == QLatin1Char(':');
}

bool EmbeddedCover::fileUnchanged() const {
    const auto status = FolderLister::system().status(file);
    return status && status->kind == FolderLister::Kind::File && status->modifiedMs == modifiedMs &&
           status->size == size;
}

QByteArray EmbeddedCover::bytes() const {
    const auto status = FolderLister::system().status(file);
    if (!status || status->kind != FolderLister::Kind::File) throw Error(gone(file));
    // The recorded offset or index is used only while both values match, since rewriting the tags
    // can move or reorder pictures.
    if (status->modifiedMs == modifiedMs && status->size == size) {
        if (place) return readPlace(file, *place);
        const AudioMetadata metadata = TagReader::read(file, true);
        // An index beyond the pictures found is no error here; control falls through to the fresh
        // choice below.
        if (index < int(metadata.pictures.size())) return bytesOf(file, metadata.pictures[size_t(index)]);
    }
    // Also the path for a changed file, so an old key still yields the file's present cover. Only
    // the chosen picture's bytes are then needed, through bytesOf.
    const AudioMetadata metadata = TagReader::readLeavingPicturesInPlace(file);
    const MetadataPicture* cover = coverPictureOf(metadata.pictures);
    if (!cover) throw Error(QStringLiteral("%1 holds no cover now.").arg(QDir::toNativeSeparators(file)));
    return bytesOf(file, *cover);
}

} // namespace ks
