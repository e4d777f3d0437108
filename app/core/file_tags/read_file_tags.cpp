/*
 * Reads a remote file's tags by fetching pieces of it until the tag reader no longer runs out of
 * bytes. readFileTags is a loop: Fetcher::fetch gets one range, the piece joins the RangedFile,
 * and the tag reader starts again over what is held. The first miss of that read picks the next
 * range; a read without a miss ends the loop. fetch waits on NextEvent, which turns silence into a
 * TimedOut. Time-outs, broken transfers and some statuses get one more try; other problems become
 * a failure text.
 */
#include "app/core/file_tags/read_file_tags.h"

#include "app/core/file_tags/failure_texts.h"
#include "ks_core/tags/ranged_file.h"
#include "ks_core/tags/tag_mapping.h"
#include "ks_core/tags/tag_reader.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QtEndian>

#include <algorithm>
#include <coroutine>
#include <memory>

namespace app {
namespace {

constexpr qint64 firstChunk = 32 * 1024;
constexpr qint64 smallestChunk = 32 * 1024;
constexpr qint64 largestChunk = 1024 * 1024;
constexpr qint64 readsOnWithin = 16 * 1024;
constexpr qint64 aheadOfMiss = 8 * 1024;
// The Ogg reader looks at every page header before it reads the bodies between them: a miss this
// far past the piece (one page at most) is a hop it will come back to fill.
constexpr qint64 pageHopWithin = 65'536;
// Room for a 32-byte APE footer followed by a 128-byte ID3v1 tag, the longer of the two layouts
// apeTagRange looks for.
constexpr qint64 tailLength = 160;
constexpr qint64 largestApeTag = 65'536;

class TimedOut : public ks::Error {
public:
    TimedOut() : Error(QStringLiteral("Timed out")) {}
};

class RangeNetworkFailure : public ks::Error {
public:
    using Error::Error;
};

// One range request's outcome.
struct Fetched {
    qint64 start = 0;
    QByteArray bytes;
    qint64 size = 0;
    std::optional<QString> error;
    int status = 206;

    static Fetched failed(qint64 start, const QString& text, int status) { return {start, {}, 0, text, status}; }
};

using ReplyPtr = std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)>;

void dropReply(QNetworkReply* reply) {
    if (!reply) return;
    // Cut the connections first: abort() emits finished(), which would otherwise still reach
    // whoever is connected.
    reply->disconnect();
    if (!reply->isFinished()) reply->abort();
    reply->deleteLater();
}

// Waits for the reply's next sign of life (head, data, end) or for the time-out; answers false
// on the time-out. Signals reach it through the event loop, never while the reply is busy.
struct NextEvent {
    struct State {
        std::unique_ptr<QObject> guard;
        std::unique_ptr<ks::ClockTimer> timer;
        bool settled = false;
        bool timedOut = false;
    };
    QNetworkReply* reply;
    ks::Clock& clock;
    qint64 timeoutMs;
    std::shared_ptr<State> state = std::make_shared<State>(); // shared: the awaiter may be copied

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) {
        state->guard = std::make_unique<QObject>();
        // The callbacks hold the state weakly, since the timer that stores one of them is itself
        // owned by the state: a strong reference would be a cycle and keep both alive.
        std::weak_ptr<State> weak = state;
        const auto resume = [weak, waiting](bool timedOut) {
            // Several events may queue up, but a coroutine may be resumed only once per
            // suspension, so the first one settles the wait and later ones return. `live` also
            // keeps the state in being while resume() runs, as the coroutine may destroy the
            // awaiter in that time.
            const auto live = weak.lock();
            if (!live || live->settled) return;
            live->settled = true;
            live->timedOut = timedOut;
            waiting.resume();
        };
        const auto event = [resume] { resume(false); };
        QObject::connect(reply, &QNetworkReply::metaDataChanged, state->guard.get(), event, Qt::QueuedConnection);
        QObject::connect(reply, &QIODevice::readyRead, state->guard.get(), event, Qt::QueuedConnection);
        QObject::connect(reply, &QNetworkReply::finished, state->guard.get(), event, Qt::QueuedConnection);
        state->timer = clock.makeTimer();
        state->timer->onTimeout = [resume] { resume(true); };
        state->timer->start(timeoutMs);
    }
    bool await_resume() {
        if (state->timer) state->timer->stop();
        // Destroying the receiver drops its connections and any queued event still addressed to
        // it, so nothing left over from this wait reaches the next one.
        state->guard.reset();
        return !state->timedOut;
    }
};

bool headArrived(QNetworkReply& reply) {
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() || reply.isFinished();
}

// A failure of the transfer itself (socket, protocol); none for an answer that came whole.
void throwTransferError(QNetworkReply& reply) {
    const auto error = reply.error();
    if (error == QNetworkReply::NoError || error == QNetworkReply::OperationCanceledError) return;
    if (error == QNetworkReply::TimeoutError) throw TimedOut();
    // Statuses are judged by the caller; this is for transfers that broke.
    const bool statusError = (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
                             (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
    // Qt reports an HTTP status such as 404 as an error as well; with a status at hand that is an
    // answer, not a broken transfer.
    if (statusError && reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) return;
    throw RangeNetworkFailure(reply.errorString());
}

struct Fetcher {
    QNetworkAccessManager& client;
    QUrl address;
    const FileTagReadOptions& times;

    void throwWhenStopped() const {
        // Thrown as a plain ks::Error, so the retry, which catches only the two types above, does
        // not try a stopped reading again.
        if (times.stopped && times.stopped->load()) throw ks::Error(QStringLiteral("The reading was stopped."));
    }

    // One GET of [start, end) with "Range"; reads at most `mostBytes` of the body.
    QCoro::Task<Fetched> fetch(qint64 start, qint64 end, std::optional<qint64> knownSize, qint64 mostBytes) {
        throwWhenStopped();
        QNetworkRequest request(address);
        request.setRawHeader("Range", "bytes=" + QByteArray::number(start) + '-' + QByteArray::number(end - 1));
        ReplyPtr reply(client.get(request), dropReply);
        while (!headArrived(*reply)) {
            // Each wait has a new timer, so the limit is on silence and not on the whole transfer.
            NextEvent next{reply.get(), *times.clock, times.headTimeoutMs};
            if (!co_await next) throw TimedOut();
            throwWhenStopped();
        }
        const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!statusValue.isValid()) {
            throwTransferError(*reply);
            throw RangeNetworkFailure(QStringLiteral("The answer has no status."));
        }
        const int status = statusValue.toInt();
        qint64 dataStart = 0;
        qint64 size = 0;
        if (status == 200) {
            // A whole-file answer serves only a request from byte 0; for any other start the body
            // would begin at the wrong place. The read below stops at `wanted`, so the rest of the
            // file is not taken.
            if (start != 0) co_return Fetched::failed(start, QStringLiteral("The server ignores Range"), 200);
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (knownSize) {
                size = *knownSize;
            } else if (length.isValid()) {
                size = length.toLongLong();
            } else {
                co_return Fetched::failed(start, QStringLiteral("No size in the answer"), 200);
            }
        } else if (status == 206) {
            static const QRegularExpression pattern(QStringLiteral("bytes (\\d+)-(\\d+)/(\\d+|\\*)"));
            const auto match = pattern.match(QString::fromLatin1(reply->rawHeader("content-range")));
            if (!match.hasMatch() || match.captured(3) == u"*")
                co_return Fetched::failed(start, QStringLiteral("No size in Content-Range"), 206);
            dataStart = match.captured(1).toLongLong();
            size = match.captured(3).toLongLong();
            // An answer for another range than asked is refused: its length would not be bounded
            // by what was asked for.
            if (dataStart != start || match.captured(2).toLongLong() >= end)
                co_return Fetched::failed(start, QStringLiteral("The server answered another range"), 206);
        } else if (status == 416) {
            co_return Fetched::failed(start, QStringLiteral("Range not satisfiable"), 416);
        } else {
            co_return Fetched::failed(start, QStringLiteral("HTTP ") + QString::number(status), status);
        }

        const qint64 wanted = std::min(end - dataStart, mostBytes);
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // When the announced body fits in `wanted`, the loop goes on until the reply has finished,
        // so dropReply has nothing to abort; a longer or unannounced body is left as soon as
        // enough bytes are in.
        const bool toTheEnd = status == 206 && length.isValid() && length.toLongLong() <= wanted;
        QByteArray bytes;
        for (;;) {
            if (reply->bytesAvailable() > 0) bytes.append(reply->read(std::max<qint64>(0, wanted - bytes.size())));
            if (bytes.size() >= wanted && !toTheEnd) break;
            if (reply->isFinished() && reply->bytesAvailable() == 0) {
                throwTransferError(*reply);
                break;
            }
            if (bytes.size() >= wanted && reply->bytesAvailable() > 0) break;
            NextEvent next{reply.get(), *times.clock, times.chunkTimeoutMs};
            if (!co_await next) throw TimedOut();
            throwWhenStopped();
        }
        if (bytes.size() > wanted) bytes.truncate(wanted);
        co_return Fetched{dataStart, std::move(bytes), size, std::nullopt, 206};
    }
};

bool retryable(const Fetched& piece) { return piece.error && (piece.status == 429 || piece.status >= 500); }

FileTagsRead failedWith(const QString& text) { return FileTagsRead::failed(withoutSecrets(text)); }

} // namespace

std::optional<std::pair<qint64, qint64>> apeTagRange(const ks::RangedFile& file, qint64 pieceStart, const QByteArray& piece) {
    const qint64 length = piece.size();
    // Only a piece that ends the file and is no longer than the tail is looked at, so the answer
    // to the tag's own range, which ends where this piece starts, does not lead to another one.
    if (pieceStart + length != file.size() || length > tailLength) return std::nullopt;
    std::optional<qint64> footer;
    if (length >= 32 && piece.mid(length - 32, 8) == "APETAGEX") {
        footer = length - 32;
    } else if (length >= 160 && piece.mid(length - 128, 3) == "TAG" && piece.mid(length - 160, 8) == "APETAGEX") {
        footer = length - 160;
    }
    if (!footer) return std::nullopt;
    const auto* bytes = reinterpret_cast<const uchar*>(piece.constData()) + *footer;
    const qint64 tagSize = qFromLittleEndian<quint32>(bytes + 12);
    const quint32 flags = qFromLittleEndian<quint32>(bytes + 20);
    const bool hasHeader = (flags & (1u << 31)) != 0;
    if (tagSize < 32 || tagSize > largestApeTag) return std::nullopt;
    // The stored size counts the footer but not the header. With a piece at 999,840 of a
    // 1,000,000-byte file, a footer at 128, a size of 2,000 and a header, this gives 999,840 + 128
    // + 32 - 2,000 - 32 = 997,968.
    const qint64 tagStart = pieceStart + *footer + 32 - tagSize - (hasHeader ? 32 : 0);
    // A tag that lies wholly in the piece needs no request, and neither does one whose bytes are
    // already held.
    if (tagStart < 0 || tagStart >= pieceStart) return std::nullopt;
    if (!file.firstMissing(tagStart, pieceStart)) return std::nullopt;
    return std::pair{tagStart, pieceStart};
}

QCoro::Task<FileTagsRead> readFileTags(QUrl address, QNetworkAccessManager& client, FileTagReadOptions times) {
    Fetcher fetcher{client, address, times};
    qint64 requests = 0;
    qint64 received = 0;
    std::optional<ks::RangedFile> file;
    qint64 from = 0;
    qint64 to = firstChunk;
    // The length that the next reading-on chunk doubles. It is the last piece's, but for a piece
    // stretched to what one read needed (a cover, a whole tag): doubling that would fetch as much
    // audio again after the tag for the few header bytes read next, so the chunks grow on from
    // the chunk the need replaced.
    std::optional<qint64> grownInsteadOfNeed;
    try {
        for (;;) {
            if (requests >= fileTagRequestLimit) co_return failedWith(QStringLiteral("Needs more than 10 requests"));
            if (received >= fileTagByteLimit) co_return failedWith(QStringLiteral("Needs more than 16 MB"));

            std::optional<qint64> knownSize;
            if (file) knownSize = file->size();
            // Never more than the cap allows, whatever the server sends.
            const qint64 mostBytes = fileTagByteLimit - received;
            Fetched piece;
            bool again = false;
            ++requests;
            try {
                piece = co_await fetcher.fetch(from, to, knownSize, mostBytes);
                again = retryable(piece);
            } catch (const TimedOut&) {
                again = true;
            } catch (const RangeNetworkFailure&) {
                again = true;
            }
            received += piece.bytes.size();
            if (again) {
                co_await times.clock->sleep(times.retryPauseMs);
                ++requests;
                piece = co_await fetcher.fetch(from, to, knownSize, fileTagByteLimit - received);
                received += piece.bytes.size();
            }
            if (piece.error) co_return failedWith(*piece.error);

            if (!file) file.emplace(piece.size, address.path());
            file->add(piece.start, piece.bytes);
            if (const auto ape = apeTagRange(*file, piece.start, piece.bytes)) {
                from = ape->first;
                to = ape->second;
                continue;
            }

            // The reader starts over on each round, so the miss of the last round has to be
            // cleared or it would be taken for a new one.
            file->clearFirstMiss();
            std::optional<ks::AudioMetadata> metadata;
            QString readError;
            try {
                metadata = ks::TagReader::readRanged(*file, false);
            } catch (const std::exception& error) {
                readError = ks::messageOf(error);
            }
            const auto miss = file->firstMiss();
            // The miss is looked at before the result: a reader that ran out of bytes may throw or
            // return only some of the tags, and neither counts. Without a miss, an error means
            // that the file itself cannot be read.
            if (!miss) {
                if (!metadata) co_return failedWith(QStringLiteral("Unreadable: ") + briefOf(readError));
                co_return FileTagsRead{ks::fileTagsOf(metadata), std::nullopt};
            }

            const qint64 size = file->size();
            if (miss->offset < size - tailLength) {
                const qint64 pieceLength = piece.bytes.size();
                const qint64 pieceEnd = piece.start + pieceLength;
                const qint64 grownFrom = grownInsteadOfNeed.value_or(pieceLength);
                const bool hopsOn = miss->offset > pieceEnd && miss->offset <= pieceEnd + pageHopWithin;
                const bool readsOn = hopsOn || (miss->offset <= pieceEnd && miss->offset >= pieceEnd - readsOnWithin);
                const qint64 need = miss->end - miss->offset;
                if (need > fileTagByteLimit - received) co_return failedWith(QStringLiteral("Needs more than 16 MB"));
                // After the piece [0, 32768) of a long file, a small miss at 32,000 reads on: the
                // chunk is 2 * 32,768 = 65,536, `to` becomes 97,536, and the bytes already held
                // are cut off below, leaving [32768, 97536) to fetch.
                qint64 chunk = readsOn ? std::clamp(2 * grownFrom, smallestChunk, largestChunk) : smallestChunk;
                grownInsteadOfNeed.reset();
                if (need > chunk) {
                    // With a miss of [20000, 520000) after that same piece, the need of 500,000
                    // replaces the chunk of 65,536, which is remembered: the next reading-on chunk
                    // is 131,072 and not twice the 487,232 bytes fetched.
                    grownInsteadOfNeed = chunk;
                    chunk = need;
                }
                // A hop starts at the end of the piece so that no gap is left, reading on starts
                // at the miss, and a jump starts 8 KiB before it. A jump to 5,000,000 with a small
                // need in a larger file asks for [4991808, 5032768).
                from = hopsOn ? pieceEnd : readsOn ? miss->offset : std::max<qint64>(0, miss->offset - aheadOfMiss);
                to = std::min(miss->offset + chunk, size);
            } else {
                // A miss near the end asks for the whole tail, so that apeTagRange can see a piece
                // that ends the file.
                from = std::max<qint64>(0, size - tailLength);
                to = size;
                grownInsteadOfNeed.reset();
            }
            // `to` is never past the end of the file, so when nothing is missing the reader wanted
            // bytes that do not exist; going on would only ask for what is already held.
            const auto missing = file->firstMissing(from, to);
            if (!missing) co_return failedWith(QStringLiteral("Read past the end of the file"));
            from = *missing;
        }
    } catch (const TimedOut&) {
        // Only the second try can bring a time-out or a network failure here; those of the first
        // are caught inside the loop.
        co_return failedWith(QStringLiteral("Timed out"));
    } catch (const RangeNetworkFailure& error) {
        co_return failedWith(QStringLiteral("Network: ") + error.message());
    } catch (const std::exception& error) {
        co_return failedWith(QStringLiteral("Failed: ") + briefOf(withoutSecrets(ks::messageOf(error))));
    }
}

} // namespace app
