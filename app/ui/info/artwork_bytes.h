#pragma once

#include "ks_core/base/error.h"

#include <QByteArray>
#include <QCoroTask>

namespace app {

// Bytes that no decoder reads as a picture, or whose picture would take more memory to decode
// than a picture is allowed.
class NotAnImage : public ks::Error {
public:
    NotAnImage() : ks::Error(QStringLiteral("Not an image")) {}
};

// The one form of every picture the user supplies (a file, a drop, an online pick): JPEG and PNG
// stay byte for byte; any other picture is decoded on a worker, within the allocation limit of
// the artwork downloads, and stored as a JPEG at quality 92. Fails with NotAnImage.
QCoro::Task<QByteArray> artworkBytes(QByteArray bytes);

struct ArtworkBytes {
    static bool isJpeg(const QByteArray& bytes);
    static bool isPng(const QByteArray& bytes);
    // The worker's part: the decoded picture as a JPEG. Any thread.
    static QByteArray asJpeg(const QByteArray& bytes);
};

} // namespace app
