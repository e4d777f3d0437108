/*
 * Settles a supplied picture's format from its leading bytes: JPEG and PNG return as they came,
 * anything else goes through a decode and re-encode on a new thread while the calling coroutine
 * waits.
 */
#include "app/ui/info/artwork_bytes.h"

#include "app/artwork/picture_fetch.h"
#include "ks_core/base/worker_thread.h"

#include <QCoroFuture>

#include <functional>

namespace app {

bool ArtworkBytes::isJpeg(const QByteArray& bytes) {
    return bytes.size() >= 4 && bytes.startsWith(QByteArrayLiteral("\xFF\xD8\xFF"));
}

bool ArtworkBytes::isPng(const QByteArray& bytes) {
    return bytes.size() >= 9 && bytes.startsWith(QByteArrayLiteral("\x89PNG"));
}

QByteArray ArtworkBytes::asJpeg(const QByteArray& bytes) {
    const QImage picture = PictureFetch::decoded(bytes);
    if (picture.isNull()) throw NotAnImage();
    QByteArray encoded = PictureFetch::jpegOf(picture);
    // An encoder that yields nothing counts as the same failure, so callers never get empty bytes
    // as a picture.
    if (encoded.isEmpty()) throw NotAnImage();
    return encoded;
}

QCoro::Task<QByteArray> artworkBytes(QByteArray bytes) {
    if (ArtworkBytes::isJpeg(bytes) || ArtworkBytes::isPng(bytes)) co_return bytes;
    // The lambda holds its own copy of the bytes, so the worker does not depend on this
    // coroutine's frame.
    std::function<QByteArray()> work = [bytes] { return ArtworkBytes::asJpeg(bytes); };
    QFuture<QByteArray> converting = ks::runOnNewThread<QByteArray>(std::move(work));
    co_return co_await converting;
}

} // namespace app
