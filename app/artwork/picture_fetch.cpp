/*
 * Downloads a chosen picture and shrinks it on a worker, and finds the sizes of offered pictures
 * from the first bytes of their files. Sizes are kept as one shared task per address, so repeated
 * questions lead to one probe. A counter and a queue of latches limit how many probes read at
 * once, and each finished probe wakes the next in line. A probe can outlive the object, so it
 * holds its own copy of the alive flag and looks at it after waiting, before it touches a member.
 */
#include "app/artwork/picture_fetch.h"

#include "app/artwork/artwork_errors.h"
#include "app/artwork/image_size.h"
#include "ks_core/base/clock_wait.h"
#include "ks_core/base/worker_thread.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

namespace app {

namespace {

// Wakes the probe on every sign of its reply: its head, more of its body, its end.
class ReplyProgress : public QObject {
    Q_OBJECT

public:
    // Joins three signals into one, so that a single wait covers each way the reply can move on.
    explicit ReplyProgress(QNetworkReply* reply) {
        connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyProgress::moved);
        connect(reply, &QNetworkReply::readyRead, this, &ReplyProgress::moved);
        connect(reply, &QNetworkReply::finished, this, &ReplyProgress::moved);
    }

Q_SIGNALS:
    void moved();
};

// Ends a reply that is still running and lets it go.
void letGo(QNetworkReply* reply) {
    if (!reply->isFinished()) reply->abort();
    // Deletion is left to the event loop, because the caller may have been woken by one of the
    // reply's own signals.
    reply->deleteLater();
}

} // namespace

PictureFetch::PictureFetch(ArtworkHttp& http, HttpHeaders headers) : http_(http), headers_(std::move(headers)) {}

PictureFetch::~PictureFetch() { *alive_ = false; }

QImage PictureFetch::decoded(const QByteArray& body) {
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Both settings must come before the read. The limit turns a picture that needs more memory
    // into a null image, and the transform applies the stored orientation, so width and height are
    // those of the picture as shown.
    reader.setAllocationLimit(decodeLimitMb);
    reader.setAutoTransform(true);
    return reader.read();
}

QByteArray PictureFetch::jpegOf(const QImage& picture) {
    QByteArray encoded;
    QBuffer out(&encoded);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "jpeg");
    writer.setQuality(jpegQuality);
    // JPEG has no transparency, so the picture is first brought to a format without it.
    if (!writer.write(picture.convertToFormat(QImage::Format_RGB32))) return {};
    return encoded;
}

QByteArray PictureFetch::shrunk(const QByteArray& body) {
    const QImage picture = decoded(body);
    if (picture.isNull()) throw ArtworkSearchError::unreadableImage();
    // A picture within the limit keeps its own bytes and is not encoded a second time. Beyond it
    // the longer side is set and the other follows: 6000 by 4000 becomes 3000 by 2000, and 2000 by
    // 5000 becomes 1200 by 3000.
    if (std::max(picture.width(), picture.height()) <= longestSide) return body;
    const QImage smaller = picture.width() >= picture.height()
                               ? picture.scaledToWidth(longestSide, Qt::SmoothTransformation)
                               : picture.scaledToHeight(longestSide, Qt::SmoothTransformation);
    const QByteArray encoded = jpegOf(smaller);
    if (encoded.isEmpty()) throw ArtworkSearchError::unreadableImage();
    return encoded;
}

QCoro::Task<QByteArray> PictureFetch::download(ks::ArtworkCandidate candidate) {
    HttpAnswer answer;
    try {
        answer = co_await http_.get(candidate.uri, headers_, downloadTimeoutMs, downloadLimit);
    } catch (const AnswerTooLarge&) {
        // A body over the limit is reported like an unreadable picture; other failures of the
        // request pass through unchanged.
        throw ArtworkSearchError::unreadableImage();
    }
    if (answer.status != 200)
        throw ArtworkSearchError(QStringLiteral("The image could not be downloaded (%1).").arg(answer.status), false);
    if (!imageSize(answer.body)) throw ArtworkSearchError::unreadableImage();
    // Decoded on a worker even when the header claims a small picture: the claim is not trusted.
    const QByteArray body = std::move(answer.body);
    // The work holds its own bytes and calls a static function, so the worker thread does not
    // touch this object.
    std::function<QByteArray()> work = [body] { return shrunk(body); };
    QFuture<QByteArray> shrinking = ks::runOnNewThread<QByteArray>(std::move(work));
    co_return co_await shrinking;
}

QCoro::Task<std::optional<QSize>> PictureFetch::sizeOf(ks::ArtworkCandidate candidate) {
    const QString key = candidate.uri.toString();
    auto found = sizes_.find(key);
    // Nothing is awaited between the lookup and the insert, so a second call for the same address
    // joins the first task even while that is still running. The first candidate seen for an
    // address decides its answer.
    if (found == sizes_.end()) {
        if (candidate.width && candidate.height) {
            const std::optional<QSize> own = QSize(int(*candidate.width), int(*candidate.height));
            const auto given = [](std::optional<QSize> size) -> QCoro::Task<std::optional<QSize>> { co_return size; };
            found = sizes_.insert(key, SharedTask<std::optional<QSize>>(given(own)));
        } else {
            found = sizes_.insert(key, SharedTask<std::optional<QSize>>(probe(candidate.uri)));
        }
    }
    // Copied before the wait, because other calls may insert meanwhile and make the iterator
    // invalid.
    const SharedTask<std::optional<QSize>> shared = *found;
    co_return co_await shared.wait();
}

QCoro::Task<std::optional<QSize>> PictureFetch::probe(QUrl address) {
    // A copy, because the member itself is gone once the object is destroyed.
    const std::shared_ptr<bool> alive = alive_;
    if (probing_ >= probesAtOnce) {
        auto turn = std::make_shared<Latch>();
        waiting_.push_back(turn);
        auto opened = turn->wait(); // named: GCC 12 destroys awaited temporaries twice
        co_await opened;
        if (!*alive) co_return std::nullopt;
    }
    ++probing_;
    std::optional<QSize> size;
    try {
        size = co_await readStart(address);
    } catch (...) {
        size.reset();
    }
    // After the object's end the size is still returned, but the counter and the queue must not be
    // touched.
    if (!*alive) co_return size;
    // The place is given up and the latch taken off the queue before it opens, so the woken probe
    // finds both up to date.
    --probing_;
    if (!waiting_.empty()) {
        const std::shared_ptr<Latch> next = waiting_.front();
        waiting_.pop_front();
        next->open();
    }
    co_return size;
}

QCoro::Task<std::optional<QSize>> PictureFetch::readStart(QUrl address) {
    QNetworkAccessManager* network = http_.network();
    if (!network) co_return std::nullopt;
    HttpHeaders headers = headers_;
    // The end of a range is inclusive, so 262144 bytes are asked for as 0 to 262143.
    headers.append({"Range", "bytes=0-" + QByteArray::number(probeBytes - 1)});
    QPointer<QNetworkReply> reply = network->get(ArtworkHttp::request(address, headers));
    // The reply holds little unread, so that a server that ignores the range is not read ahead.
    reply->setReadBufferSize(64 * 1024);
    ReplyProgress progress(reply);
    ks::Clock& clock = ks::Clock::system();
    // A deleted reply counts as done here, which ends the wait; the test for null below then ends
    // the read.
    const std::function<bool()> headed = [reply] {
        return !reply || reply->isFinished() || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    };
    const bool head = co_await ks::waitUntil(&progress, &ReplyProgress::moved, headed, clock, probeWaitMs);
    if (!reply) co_return std::nullopt;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // 206 is the partial answer asked for. 200 comes from a server that ignores the range, and it
    // serves as well, because the loop below stops by itself.
    if (!head || (status != 200 && status != 206)) {
        // Whatever else the server sends is of no use: the request ends here.
        letGo(reply);
        co_return std::nullopt;
    }
    QByteArray bytes;
    for (;;) {
        bytes += reply->readAll();
        // Tried again on everything read so far, because a header can be spread over several
        // pieces. The transfer ends as soon as the size is known.
        if (const std::optional<QSize> size = imageSize(bytes)) {
            letGo(reply);
            co_return size;
        }
        // A finished reply may still hold unread bytes, so both must be true before the file
        // counts as read to its end.
        if (bytes.size() > probeBytes || (reply->isFinished() && reply->bytesAvailable() == 0)) break;
        const std::function<bool()> more = [reply] { return !reply || reply->isFinished() || reply->bytesAvailable() > 0; };
        // The time limit starts anew in each round, so it ends a stalled transfer and not one that
        // is slow but still moving.
        const bool moved = co_await ks::waitUntil(&progress, &ReplyProgress::moved, more, clock, probeWaitMs);
        if (!reply || !moved) {
            if (reply) letGo(reply);
            co_return std::nullopt;
        }
    }
    letGo(reply);
    co_return imageSize(bytes);
}

} // namespace app

#include "picture_fetch.moc"
