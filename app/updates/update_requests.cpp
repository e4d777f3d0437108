/*
 * Runs the updater's requests as coroutines: an answer read whole, a status alone, and a download
 * streamed into a file and a digest together. Each coroutine owns its reply and lets go of it on
 * every way out, while the objects passed by reference must outlive the task. `downloadInto`
 * leaves the digest unfinished, so finishing and comparing it is up to the caller.
 */
#include "app/updates/update_requests.h"

#include "app/core/answer_body.h"
#include "app/core/reply_finished.h"
#include "app/core/transport_failure.h"
#include "app/updates/update_failure.h"
#include "ks_core/base/clock_wait.h"

#include <QFileDevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <memory>

namespace app {
namespace {

// The most of a download held in memory at once, between the network and the file.
constexpr qint64 downloadBuffer = 256 * 1024;

// Disconnects first because `abort` can emit `finished` at once, which would call into objects
// already being torn down. The deletion is deferred since this may run inside one of the reply's
// own signals.
struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const {
        reply->disconnect();
        reply->abort();
        reply->deleteLater();
    }
};
using OwnedReply = std::unique_ptr<QNetworkReply, ReplyDeleter>;

QNetworkRequest updateRequest(const QUrl& url) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Asks for the bytes as they are stored, so that the counted length and the digest refer to
    // the file itself. Setting this header by hand also turns off Qt's own decompression.
    request.setRawHeader("accept-encoding", "identity");
    return request;
}

// Aborts the reply on a later turn of the loop once the clock's time is up, and says so.
class ReplyLimit {
public:
    ReplyLimit(QNetworkReply* reply, ks::Clock& clock) : reply_(reply), timer_(clock.makeTimer()) {
        timer_->onTimeout = [this] {
            // Set before the abort, so that whoever handles the reply's end can tell a time-out
            // from another cancelled request.
            expired_ = true;
            QMetaObject::invokeMethod(reply_.data(), &QNetworkReply::abort, Qt::QueuedConnection);
        };
    }
    void start(qint64 ms) { timer_->start(ms); }
    void stop() { timer_->stop(); }
    bool expired() const { return expired_; }

private:
    QPointer<QNetworkReply> reply_;
    std::unique_ptr<ks::ClockTimer> timer_;
    bool expired_ = false;
};

UpdateFailure timedOut() { return UpdateFailure(UpdateFailure::Kind::timeout, QStringLiteral("The update server took too long to answer")); }

UpdateFailure unanswered(const QNetworkReply& reply) {
    return UpdateFailure(UpdateFailure::Kind::socket, reply.errorString());
}

UpdateFailure answered(int status) {
    return UpdateFailure(UpdateFailure::Kind::http, QStringLiteral("The update server answered %1").arg(status));
}

// Follows one download's reply: the head, then each piece into the file and the digest.
class DownloadStream : public QObject {
public:
    DownloadStream(QNetworkReply* reply, const StreamedDownload& how, QFileDevice& file, Sha512Stream& digest,
                   ks::Clock& clock)
        : reply_(reply), how_(how), file_(file), digest_(digest), head_(reply, clock), piece_(reply, clock) {
        // With a bounded buffer Qt stops reading from the connection when it is full, so a fast
        // server cannot fill memory ahead of the file.
        reply_->setReadBufferSize(downloadBuffer);
        connect(reply_, &QNetworkReply::metaDataChanged, this, &DownloadStream::headArrived);
        connect(reply_, &QNetworkReply::readyRead, this, &DownloadStream::piecesArrived);
        connect(reply_, &QNetworkReply::finished, this, &DownloadStream::ended);
        head_.start(how_.headLimitMs);
    }

    // Signalled on success and on failure alike; `failure` is set before the signal, so the waiter
    // can read it as soon as it wakes.
    std::shared_ptr<ks::OneShot> done = std::make_shared<ks::OneShot>();
    std::exception_ptr failure;

private:
    void headArrived() {
        // Called from three handlers, whichever comes first; `headSeen_` makes the checks below
        // run once.
        if (headSeen_ || failure) return;
        const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid()) return;
        headSeen_ = true;
        head_.stop();
        // Other successful statuses fail too: a 206, for one, would bring only a part of the file.
        if (status.toInt() != 200) return fail(std::make_exception_ptr(answered(status.toInt())));
        const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
        // The server's own length is preferred as the total for progress; the caller's figure
        // stands in when none is sent. A declared length over the limit fails before a byte is
        // written.
        expected_ = length.isValid() ? length.toLongLong() : how_.expectedBytes;
        if (length.isValid() && expected_ > how_.longestBody) return mismatch();
        piece_.start(how_.pieceLimitMs);
    }

    void piecesArrived() {
        headArrived();
        if (!headSeen_ || failure) return;
        drain();
        // The wait starts anew after each arrival, so it limits the silence between pieces and not
        // the length of the whole download.
        if (!failure) piece_.start(how_.pieceLimitMs);
    }

    // Takes what has arrived into the file and the digest.
    void drain() {
        while (reply_->bytesAvailable() > 0) {
            const QByteArray piece = reply_->read(downloadBuffer);
            if (piece.isEmpty()) break;
            received_ += piece.size();
            // Counted before writing, so the piece that passes the limit doesn't reach the file.
            // This also covers answers that declare no length or a false one.
            if (received_ > how_.longestBody) return mismatch();
            if (file_.write(piece) != piece.size())
                return fail(std::make_exception_ptr(
                    ks::Error(QStringLiteral("The update could not be saved: %1").arg(file_.errorString()))));
            // Fed the very bytes just written, so the file need not be read again to be hashed.
            digest_.add(piece);
        }
        if (how_.progress) how_.progress(received_, expected_);
    }

    void ended() {
        if (failure) return;
        // Asked first because a time-out ends the reply by aborting it, which leaves an error that
        // could pass for a lost connection.
        if (head_.expired() || piece_.expired()) return fail(std::make_exception_ptr(timedOut()));
        if (!reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() ||
            isTransportError(reply_->error()))
            return fail(std::make_exception_ptr(unanswered(*reply_)));
        // A short answer may finish with its head or last bytes not yet handled, so both steps are
        // repeated here before success is signalled.
        headArrived();
        if (failure) return;
        drain();
        if (failure) return;
        head_.stop();
        piece_.stop();
        done->signal();
    }

    void mismatch() {
        fail(std::make_exception_ptr(UpdateFailure(UpdateFailure::Kind::format, mismatchWords())));
    }

    void fail(std::exception_ptr why) {
        // The first failure wins; later ones are mostly its consequences.
        if (failure) return;
        failure = why;
        head_.stop();
        piece_.stop();
        // Cut off before the abort, so that the `finished` it causes doesn't come back here. The
        // abort is queued because this can run inside a signal of the same reply.
        disconnect(reply_, nullptr, this, nullptr);
        QMetaObject::invokeMethod(reply_, &QNetworkReply::abort, Qt::QueuedConnection);
        done->signal();
    }

    QNetworkReply* reply_;
    StreamedDownload how_;
    QFileDevice& file_;
    Sha512Stream& digest_;
    ReplyLimit head_;
    ReplyLimit piece_;
    bool headSeen_ = false;
    qint64 expected_ = 0;
    qint64 received_ = 0;
};

} // namespace

QString mismatchWords() { return QStringLiteral("The downloaded installer did not match the update feed"); }

QCoro::Task<UpdateAnswer> getWithin(QNetworkAccessManager& client, QUrl url, qint64 limitMs, qint64 longestBody,
                                    ks::Clock& clock) {
    const OwnedReply reply(client.get(updateRequest(url)));
    AnswerBody body(*reply, longestBody);
    ReplyLimit limit(reply.get(), clock);
    limit.start(limitMs);
    ReplyFinished finished{reply.get()};
    co_await finished;
    limit.stop();
    if (limit.expired()) throw timedOut();
    UpdateAnswer answer;
    answer.body = body.take(); // first: an answer past its limit ends as a cancelled request
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || isTransportError(reply->error())) throw unanswered(*reply);
    // The status is handed back unjudged, unlike in a download, so the caller has to check for
    // 200.
    answer.status = status.toInt();
    co_return answer;
}

QCoro::Task<std::optional<int>> statusWithin(QNetworkAccessManager& client, QUrl url, qint64 limitMs, ks::Clock& clock) {
    const OwnedReply reply(client.get(updateRequest(url)));
    auto headed = std::make_shared<ks::OneShot>();
    QNetworkReply* raw = reply.get();
    const auto look = [raw, headed] {
        // Finishing without a status also ends the wait, so a refused connection gives none at
        // once instead of using up the limit.
        if (raw->isFinished() || raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) headed->signal();
    };
    QObject::connect(raw, &QNetworkReply::metaDataChanged, headed.get(), look);
    QObject::connect(raw, &QNetworkReply::finished, headed.get(), look);
    // The body isn't wanted; a small buffer holds it back until the reply is aborted on return.
    raw->setReadBufferSize(4096);
    const bool inTime = co_await ks::OneShot::wait(headed, clock, limitMs);
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!inTime || !status.isValid()) co_return std::nullopt;
    co_return status.toInt();
}

QCoro::Task<void> downloadInto(QNetworkAccessManager& client, QUrl url, StreamedDownload how, QFileDevice& file,
                               Sha512Stream& digest, ks::Clock& clock) {
    const OwnedReply reply(client.get(updateRequest(url)));
    // Declared after the reply so that it is destroyed before it, as it keeps a plain pointer to
    // the reply.
    DownloadStream stream(reply.get(), how, file, digest, clock);
    std::shared_ptr<ks::OneShot> done = stream.done;
    // Every wait inside has its own limit: the head's and each piece's.
    while (!done->signalled()) co_await ks::nextSignal(done.get(), &ks::OneShot::fired);
    if (stream.failure) std::rethrow_exception(stream.failure);
}

} // namespace app
