/*
 * Keeps an edit to one picture apart from what was last saved. set and remove each overwrite the
 * other's effect, so the latest edit wins; revert empties the pending change, and saved first
 * copies it to the saved fields, which shownBytes falls back on.
 */
#include "app/ui/info/pending_picture.h"

#include "app/artwork/image_size.h"
#include "app/ui/info/artwork_bytes.h"

#include <QFileInfo>

namespace app {

void PendingPicture::set(QByteArray picture, std::optional<QString> from) {
    bytes = std::move(picture);
    credit = std::move(from);
    removed = false;
}

void PendingPicture::remove() {
    bytes.reset();
    credit.reset();
    removed = true;
}

void PendingPicture::revert() {
    bytes.reset();
    credit.reset();
    removed = false;
}

void PendingPicture::saved() {
    // With nothing pending, going on would replace the bytes of an earlier save with none.
    if (!pending()) return;
    savedBytes = bytes;
    savedRemoved = removed;
    revert();
}

std::optional<QByteArray> PendingPicture::shownBytes() const {
    if (removed) return std::nullopt;
    return bytes ? bytes : savedBytes;
}

bool PendingPicture::takesFile(const QString& path) {
    // QFileInfo takes what follows the last dot: "cover.old.PNG" gives "png" and is accepted, a
    // name without a dot gives an empty suffix and is refused.
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") || suffix == QLatin1String("png") ||
           suffix == QLatin1String("webp");
}

QString PendingPicture::detailOf(const QByteArray& picture) {
    const QString format = ArtworkBytes::isPng(picture) ? QStringLiteral("PNG") : QStringLiteral("JPEG");
    const std::optional<QSize> size = imageSize(picture);
    if (!size) return format;
    return QStringLiteral("%1 × %2  ·  %3").arg(size->width()).arg(size->height()).arg(format);
}

QString PendingPicture::addressOf(const QByteArray& picture) {
    const QString type = ArtworkBytes::isPng(picture) ? QStringLiteral("image/png") : QStringLiteral("image/jpeg");
    return QStringLiteral("data:%1;base64,").arg(type) + QString::fromLatin1(picture.toBase64());
}

} // namespace app
