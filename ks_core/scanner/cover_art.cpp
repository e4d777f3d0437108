/*
 * Settles which picture stands for a folder or file: the preferred picture file names, the choice
 * among pictures held in tags, and the name for a picture taken out of a tag.
 */
#include "ks_core/scanner/cover_art.h"

#include <QCryptographicHash>

#include <algorithm>

namespace ks {
namespace {

// The ID3v2 picture type number for a front cover, which FLAC picture blocks share.
constexpr int pictureTypeFrontCover = 3;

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
    // The result points into the caller's vector, so it is valid only while that vector lives
    // unchanged.
    return front != pictures.end() ? &*front : &pictures.front();
}

QString extractedArtName(const QString& folder, const QString& mime) {
    // The same folder path always gives the same digest, so the name can be worked out again
    // without storing it.
    const QByteArray digest = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Md5).toHex();
    return QString::fromLatin1(digest) + (mime.contains(QStringLiteral("png")) ? QStringLiteral(".png")
                                                                                : QStringLiteral(".jpg"));
}

} // namespace ks
