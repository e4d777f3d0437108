/*
 * Resolves a cover's address by one of three routes: a local file passes straight through, a cover
 * inside an audio file is sized on a worker thread, and an HTTP(S) picture is downloaded and
 * handed to keep(). keep() checks the bytes, writes them under a name made from the key and then
 * removes the earlier copies. The two slow routes suspend the coroutine, so each takes its own
 * share of the alive_ flag first and reads it before touching the object again.
 */
#include "app/playback/cover_copy.h"

#include "app/backends/local/cover_sizes.h"
#include "app/core/reply_finished.h"
#include "ks_core/base/atomic_file.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

#include <QCoroFuture>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QtConcurrent>

#include <coroutine>
#include <exception>

namespace app {

CoverCopy::CoverCopy(QString folder, QObject* parent) : QObject(parent), folder_(std::move(folder)) {}

CoverCopy::~CoverCopy() {
    // A fetch still running ends now; its coroutine sees the copier gone.
    *alive_ = false;
    // The replies are children of network_. abort() makes a reply emit finished() and so can wake
    // its coroutine, which is why the flag went down first.
    const QList<QNetworkReply*> replies = network_.findChildren<QNetworkReply*>();
    for (QNetworkReply* reply : replies) reply->abort();
}

QString CoverCopy::defaultFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(QStringLiteral("media-controls"));
}

QCoro::Task<std::optional<QUrl>> CoverCopy::localUrlOf(QUrl source, QString key) {
    if (source.isLocalFile()) co_return source;
    if (const auto cover = ks::EmbeddedCover::fromUrl(source)) {
        // A cover left in its audio file: the controls get a kept size of it.
        QFuture<QString> made = QtConcurrent::run([cover = *cover] {
            // Caught on the worker, so that a failure reaches the waiting side as an empty path.
            try {
                return CoverSizes().file(cover, embeddedWidth);
            } catch (const std::exception& failure) {
                ks::debugLog(QStringLiteral("media controls: ") + ks::messageOf(failure));
                return QString();
            }
        });
        // Copied into the coroutine's frame before the wait: alive_ goes with the object, but this
        // shared bool can still be read.
        const std::shared_ptr<bool> alive = alive_;
        const QString path = co_await made;
        if (!*alive || path.isEmpty()) co_return std::nullopt;
        co_return QUrl::fromLocalFile(path);
    }
    const QString scheme = source.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) co_return std::nullopt;

    QNetworkRequest request(source);
    request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = network_.get(request);
    // Stops an oversized download while it runs. The abort leaves an error on the reply, so the
    // check further down refuses it.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > sizeLimit) reply->abort();
    });
    const std::shared_ptr<bool> alive = alive_;
    ReplyFinished finished{reply};
    co_await finished;
    reply->deleteLater();
    if (!*alive) co_return std::nullopt;
    // Without an HTTP answer the attribute is empty and toInt() gives 0, which is refused like
    // every status but 200.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The reply's own error text holds the address, and with it the token: only numbers are logged.
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        ks::debugLog(QStringLiteral("media controls: the cover could not be fetched (HTTP %1, network error %2)")
                         .arg(status)
                         .arg(int(reply->error())));
        co_return std::nullopt;
    }
    const QByteArray bytes = reply->readAll();
    co_return keep(bytes, key);
}

std::optional<QUrl> CoverCopy::keep(const QByteArray& bytes, const QString& key) {
    if (bytes.isEmpty() || bytes.size() > sizeLimit) return std::nullopt;
    // Judged by the bytes themselves, not by the type the server names.
    const QMimeType type = QMimeDatabase().mimeTypeForData(bytes);
    if (!type.name().startsWith(QLatin1String("image/"))) {
        ks::debugLog(QStringLiteral("media controls: the cover is not a picture (%1)").arg(type.name()));
        return std::nullopt;
    }
    // The hash turns a key with any characters into 40 hex digits that fit a file name.
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex());
    const QString suffix = type.preferredSuffix().isEmpty() ? QStringLiteral("img") : type.preferredSuffix();
    const QString name = QStringLiteral("cover-%1.%2").arg(hash, suffix);
    try {
        if (!QDir().mkpath(folder_))
            throw ks::Error(QStringLiteral("The folder %1 could not be made.").arg(QDir::toNativeSeparators(folder_)));
        const QString path = QDir(folder_).filePath(name);
        // Written before the others are removed: if this throws, the earlier copy stays.
        ks::writeFileAtomically(path, bytes);
        // The copies of earlier covers are no longer shown.
        const QStringList others = QDir(folder_).entryList({QStringLiteral("cover-*")}, QDir::Files | QDir::Hidden);
        for (const QString& other : others)
            if (other != name) QFile::remove(QDir(folder_).filePath(other));
        return QUrl::fromLocalFile(path);
    } catch (...) {
        ks::debugLog(QStringLiteral("media controls: ") + ks::messageOf(std::current_exception()));
        return std::nullopt;
    }
}

} // namespace app
