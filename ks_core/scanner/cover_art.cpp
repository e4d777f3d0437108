#include "ks_core/scanner/cover_art.h"

#include "ks_core/base/error.h"

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>
#include <cstring>

namespace ks {
namespace {

constexpr int pictureTypeFrontCover = 3;
constexpr qint64 pieceBytes = 256 << 10;

} // namespace

const QStringList& coverArtNames() {
    static const QStringList names{QStringLiteral("cover"), QStringLiteral("folder"), QStringLiteral("front"),
                                   QStringLiteral("album"), QStringLiteral("artwork")};
    return names;
}

const QStringList& coverArtExtensions() {
    static const QStringList extensions{QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".png"),
                                        QStringLiteral(".webp")};
    return extensions;
}

const MetadataPicture* coverPictureOf(const std::vector<MetadataPicture>& pictures) {
    if (pictures.empty()) return nullptr;
    const auto front = std::find_if(pictures.begin(), pictures.end(),
                                    [](const MetadataPicture& picture) { return picture.type == pictureTypeFrontCover; });
    return front != pictures.end() ? &*front : &pictures.front();
}

QString extractedArtName(const QString& folder, const QString& mime) {
    const QByteArray digest = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Md5).toHex();
    return QString::fromLatin1(digest) + (mime.contains(QStringLiteral("png")) ? QStringLiteral(".png")
                                                                                : QStringLiteral(".jpg"));
}

CoverBytes::CoverBytes(const MetadataPicture& picture, const QString& audioFile)
    : data_(picture.data), audioFile_(audioFile), place_(picture.place) {}

qint64 CoverBytes::size() const { return place_ ? place_->size : data_.size(); }

void CoverBytes::forEachPiece(const std::function<bool(QByteArrayView)>& take) const {
    if (!place_) {
        for (qint64 at = 0; at < data_.size(); at += pieceBytes) {
            if (!take(QByteArrayView(data_).sliced(at, std::min(pieceBytes, data_.size() - at)))) return;
        }
        return;
    }
    const auto missing = [&] {
        return Error(QStringLiteral("The cover in %1 could not be read: the file changed.").arg(audioFile_));
    };
    QFile file(audioFile_);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || !file.seek(place_->offset)) throw missing();
    std::vector<char> buffer(size_t(std::min(pieceBytes, place_->size)));
    for (qint64 at = 0; at < place_->size;) {
        const qint64 read = file.read(buffer.data(), std::min(pieceBytes, place_->size - at));
        if (read <= 0) throw missing();
        if (!take(QByteArrayView(buffer.data(), read))) return;
        at += read;
    }
}

bool CoverBytes::sameAs(const QString& path) const {
    QFile file(path);
    if (file.size() != size() || !file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return false;
    std::vector<char> buffer(static_cast<size_t>(pieceBytes));
    bool same = true;
    try {
        forEachPiece([&](QByteArrayView piece) {
            same = file.read(buffer.data(), piece.size()) == piece.size() &&
                   std::memcmp(buffer.data(), piece.data(), size_t(piece.size())) == 0;
            return same;
        });
    } catch (const Error&) {
        return false;
    }
    return same && file.read(buffer.data(), 1) == 0;
}

void CoverBytes::writeTo(QIODevice& out) const {
    forEachPiece([&](QByteArrayView piece) {
        if (out.write(piece.data(), piece.size()) != piece.size())
            throw Error(QStringLiteral("The cover could not be written: %1").arg(out.errorString()));
        return true;
    });
}

} // namespace ks
