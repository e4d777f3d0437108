/*
 * Turns picture addresses into decoded images for QML, going from an image source string to a key,
 * then through a load to a response. A provider parses the string and queues the load onto the
 * loader's thread, where held pictures, the cache, the back-off and loads already running are
 * tried before any new work starts. Files, embedded covers and downloads are decoded on a small
 * thread pool, and each result returns to the loader's thread, where `finish` stores it and
 * answers everyone waiting. The mutex guards only the cache and the held pictures, which other
 * threads may read; the waiting lists and failures belong to the loader's thread alone. A second
 * provider serves held pictures directly, without a load.
 */
#include "app/ui/fx/art/fx_art_images.h"

#include "app/backends/local/cover_sizes.h"
#include "ks_core/base/error.h"

#include <QBuffer>
#include <QDir>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QQmlEngine>
#include <QQuickTextureFactory>
#include <QThread>
#include <QThreadPool>

#include <utility>

namespace app {

namespace {

// The width is part of the name, so one address at widths 128 and 256 makes two separate entries.
// The cache, held pictures, waiting lists and failures all use this name.
QString cacheKeyOf(const FxArtImages::Key& key) {
    return QString::number(key.decodeWidth) + QLatin1Char('/') + key.address.toString(QUrl::FullyEncoded);
}

// The pool is shared by all loaders and is never deleted, so it is not torn down among the other
// statics at exit. Two threads bound how many pictures are decoded at once.
QThreadPool& decoders() {
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(2);
        return made;
    }();
    return *pool;
}

QString networkErrorText(QNetworkReply& reply) {
    // Without an HTTP answer the attribute is empty and reads as 0, so the checks on the network
    // error below decide the text.
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400) return QStringLiteral("The server answered the picture's request with status %1.").arg(status);
    // The reply's own error text names the address, whose query may hold a server token.
    if (reply.error() == QNetworkReply::OperationCanceledError || reply.error() == QNetworkReply::TimeoutError)
        return QStringLiteral("The picture took too long to download.");
    return QStringLiteral("The picture could not be downloaded (network error %1).").arg(int(reply.error()));
}

class FxArtResponse;

// Joins a pending load to its response across threads: the response may be deleted by the
// engine at any time, and a result is posted only to a response that still exists.
struct ResponseSlot {
    QMutex mutex;
    // Null once the response is cancelled or destroyed; read and written under the mutex.
    FxArtResponse* response = nullptr;
};

class FxArtResponse : public QQuickImageResponse {
public:
    explicit FxArtResponse(std::shared_ptr<ResponseSlot> slot) : slot_(std::move(slot)) {
        QMutexLocker lock(&slot_->mutex);
        slot_->response = this;
    }
    ~FxArtResponse() override {
        // Taking the lock makes the destructor wait for a `post` in progress. A call that was
        // already queued is dropped by Qt along with its receiver.
        QMutexLocker lock(&slot_->mutex);
        slot_->response = nullptr;
    }

    QQuickTextureFactory* textureFactory() const override {
        return QQuickTextureFactory::textureFactoryForImage(image_);
    }
    QString errorString() const override { return error_; }

    // The engine no longer wants the picture: its image went, or the engine itself is ending. The
    // response ends now without it, since the engine frees a response only once it has finished,
    // and a load that ends later finds no response to tell. Called on any thread; the end runs
    // on the response's own.
    void cancel() override {
        {
            QMutexLocker lock(&slot_->mutex);
            slot_->response = nullptr;
        }
        // On its own thread it ends at once: the engine that is ending stops that thread next, and
        // an end queued behind it would never run, leaving the response unfreed.
        if (QThread::currentThread() == thread()) {
            complete({}, QStringLiteral("The picture is no longer needed."));
            return;
        }
        QMetaObject::invokeMethod(
            this, [this] { complete({}, QStringLiteral("The picture is no longer needed.")); }, Qt::QueuedConnection);
    }

    void complete(const QImage& image, const QString& error) {
        // Only the first end counts, so a cancel and a late result cannot emit `finished` twice.
        if (std::exchange(ended_, true)) return;
        image_ = image;
        // Afterwards exactly one of the two is set: an image with an empty error, or a null image
        // with a text. The engine treats a non-empty error string as a failure.
        error_ = image.isNull() && error.isEmpty() ? QStringLiteral("The picture could not be shown.") : error;
        if (!image.isNull()) error_.clear();
        emit finished();
    }

    // Runs `complete` on the response's own thread, after the engine has connected to it.
    static void post(const std::shared_ptr<ResponseSlot>& slot, const QImage& image, const QString& error) {
        // The lock is held until the call is queued, so the response cannot be deleted between the
        // check and its use.
        QMutexLocker lock(&slot->mutex);
        if (FxArtResponse* response = slot->response) {
            QMetaObject::invokeMethod(
                response, [response, image, error] { response->complete(image, error); }, Qt::QueuedConnection);
        }
    }

private:
    std::shared_ptr<ResponseSlot> slot_;
    QImage image_;
    QString error_;
    bool ended_ = false;
};

FxArtImages*& sharedImages() {
    static FxArtImages* images = nullptr;
    return images;
}

} // namespace

std::optional<int> fxDecodeWidthFor(double logicalWidth, double devicePixelRatio) {
    // Widths round up to the next step, so a picture is not decoded smaller than it is shown: 150
    // at ratio 1.5 is 225 pixels, which becomes 4 * 64 = 256. An unusable ratio counts as 1.
    if (!std::isfinite(logicalWidth) || logicalWidth <= 0) return std::nullopt;
    const double ratio = std::isfinite(devicePixelRatio) && devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    return int(std::ceil(logicalWidth * ratio / 64.0)) * 64;
}

QString fxArtSource(const QUrl& address, std::optional<int> decodeWidth) {
    if (address.isEmpty()) return {};
    // The URL-safe alphabet has no slash, question mark or hash, so the address stays one path
    // segment and the first slash in the id ends the width. FxArtImageProvider::keyOf reverses
    // this encoding.
    const QByteArray encoded = address.toEncoded().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return QStringLiteral("image://fxart/%1/%2").arg(decodeWidth.value_or(0)).arg(QString::fromLatin1(encoded));
}

QString fxHeldArtSource(const QUrl& address, std::optional<int> decodeWidth) {
    QString source = fxArtSource(address, decodeWidth);
    if (!source.isEmpty()) source.replace(0, int(qstrlen("image://fxart/")), QStringLiteral("image://fxartheld/"));
    return source;
}

FxArtImages::FxArtImages(const QString& diskCacheFolder, ks::Clock& clock, QObject* parent)
    : QObject(parent), clock_(clock), network_(new QNetworkAccessManager(this)), cache_(defaultCapBytes) {
    network_->setTransferTimeout(transferTimeoutMs);
    if (!diskCacheFolder.isEmpty()) {
        // The network manager takes ownership of the disk cache and deletes it with itself.
        auto* disk = new QNetworkDiskCache(network_);
        disk->setCacheDirectory(diskCacheFolder);
        disk->setMaximumCacheSize(256LL * 1024 * 1024);
        network_->setCache(disk);
    }
}

FxArtImages::~FxArtImages() {
    // Jobs in the pool use `this`, so the destructor waits for them. Results they have queued for
    // this object are then discarded by Qt when it is destroyed.
    decoders().waitForDone();
    if (sharedImages() == this) sharedImages() = nullptr;
}

void FxArtImages::setCapBytes(qint64 bytes) {
    QMutexLocker lock(&mutex_);
    // Lowering the cap drops the least recently used pictures at once until the rest fit.
    cache_.setMaxCost(bytes);
}

qint64 FxArtImages::capBytes() const {
    QMutexLocker lock(&mutex_);
    return cache_.maxCost();
}

qint64 FxArtImages::cachedBytes() const {
    QMutexLocker lock(&mutex_);
    return cache_.totalCost();
}

int FxArtImages::cachedCount() const {
    QMutexLocker lock(&mutex_);
    return int(cache_.count());
}

bool FxArtImages::isCached(const Key& key) const {
    QMutexLocker lock(&mutex_);
    return cache_.contains(cacheKeyOf(key));
}

void FxArtImages::evict(const Key& key) {
    QMutexLocker lock(&mutex_);
    // A held copy and a recorded failure stay as they are, so a held picture is still served from
    // its hold after this.
    cache_.remove(cacheKeyOf(key));
}

void FxArtImages::hold(const Key& key, const QImage& image) {
    // A null image adds no hold, so isHeld and `load` do not take a failed picture for a held one.
    if (image.isNull()) return;
    QMutexLocker lock(&mutex_);
    // A new entry starts with a count of 0. Holding the same name again replaces the picture and
    // raises the count.
    auto& [held, count] = held_[cacheKeyOf(key)];
    held = image;
    ++count;
}

void FxArtImages::release(const Key& key) {
    QMutexLocker lock(&mutex_);
    const auto found = held_.find(cacheKeyOf(key));
    // After two holds, the first release leaves a count of 1 and the second erases the entry.
    // Releasing a name that is not held does nothing.
    if (found != held_.end() && --found->second <= 0) held_.erase(found);
}

bool FxArtImages::isHeld(const Key& key) const {
    QMutexLocker lock(&mutex_);
    return held_.contains(cacheKeyOf(key));
}

QImage FxArtImages::heldImage(const Key& key) const {
    QMutexLocker lock(&mutex_);
    const auto found = held_.constFind(cacheKeyOf(key));
    // The returned QImage shares its pixels by reference count, so it stays valid if the picture
    // is released on another thread.
    return found != held_.constEnd() ? found->first : QImage();
}

// `done` may run before this returns, for a held or cached picture or during a back-off; otherwise
// it runs later from `finish`.
void FxArtImages::load(const Key& key, Done done) {
    const QString name = cacheKeyOf(key);
    {
        QMutexLocker lock(&mutex_);
        const auto held = held_.constFind(name);
        if (held != held_.constEnd()) {
            const QImage image = held->first;
            // The mutex is not recursive, and `done` may call hold, release or evict, so it has to
            // be unlocked first.
            lock.unlock();
            done(image, {});
            return;
        }
        if (const QImage* found = cache_.object(name)) {
            // The cache owns the object behind the pointer and may delete it once the lock is
            // gone, so the image is copied before unlocking.
            const QImage image = *found;
            lock.unlock();
            done(image, {});
            return;
        }
    }
    // The failure record outlives its back-off, so the next failure waits longer; only a
    // successful load removes it.
    if (const auto failed = failures_.constFind(name);
        failed != failures_.constEnd() && clock_.monotonicMs() < failed->retryAtMs) {
        done({}, QStringLiteral("The picture could not be loaded a moment ago; it is tried again later."));
        return;
    }
    auto waiting = waiting_.find(name);
    if (waiting != waiting_.end()) {
        waiting->append(std::move(done));
        return;
    }
    // The name is entered before the work starts, so later requests join this load. Every path
    // below must end in `finish`, which removes the entry; otherwise all later requests for the
    // picture would wait without an answer.
    waiting_.insert(name, {std::move(done)});
    ++loadsStarted_;
    if (key.address.isLocalFile()) {
        decodeInBackground(key, {}, key.address.toLocalFile());
        return;
    }
    if (const auto cover = ks::EmbeddedCover::fromUrl(key.address)) {
        decodeEmbedded(key, *cover);
        return;
    }
    QNetworkRequest request(key.address);
    // A copy in the disk cache is used even if it is stale, and the network is asked only when
    // there is none. Redirects from https to http are refused.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network_->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, key, reply] {
        // The deletion happens only when control returns to the event loop, so the reply can still
        // be read below.
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            finish(key, {}, networkErrorText(*reply));
            return;
        }
        decodeInBackground(key, reply->readAll(), {});
    });
}

// This path uses neither the decoded pictures nor the waiting lists and back-off: each call does
// its own reading. For a local file `done` runs before the function returns, otherwise later.
void FxArtImages::fetchBytes(const QUrl& address, std::function<void(const QByteArray& bytes)> done) {
    if (const auto cover = ks::EmbeddedCover::fromUrl(address)) {
        // A cover left in its audio file gives the bytes of a size made of it: what the callers
        // make of the bytes (a palette, a small copy) needs no more.
        decoders().start([this, cover = *cover, done = std::move(done)]() mutable {
            QByteArray bytes;
            try {
                QFile file(CoverSizes().file(cover, fetchedCoverWidth));
                if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
            } catch (const std::exception&) {
            }
            QMetaObject::invokeMethod(this, [bytes, done = std::move(done)] { done(bytes); }, Qt::QueuedConnection);
        });
        return;
    }
    if (address.isLocalFile()) {
        QFile file(address.toLocalFile());
        done(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        return;
    }
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network_->get(request);
    connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
        reply->deleteLater();
        done(reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray());
    });
}

void FxArtImages::decodeInBackground(const Key& key, QByteArray bytes, QString path) {
    decoders().start([this, key, bytes = std::move(bytes), path = std::move(path)]() mutable {
        QString error;
        QImage image;
        // A path that is not empty selects the file; otherwise the downloaded bytes are decoded.
        // `load` fills in just one of the two.
        if (!path.isEmpty()) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly)) image = decodeToWidth(file, key.decodeWidth, &error);
            else error = QStringLiteral("The picture file could not be opened: %1.").arg(file.errorString());
        } else {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            image = decodeToWidth(buffer, key.decodeWidth, &error);
        }
        // The queued call brings the result back to the loader's thread, since `finish` touches
        // the waiting lists and failures without a lock.
        QMetaObject::invokeMethod(this, [this, key, image, error] { finish(key, image, error); },
                                  Qt::QueuedConnection);
    });
}

void FxArtImages::decodeEmbedded(const Key& key, const ks::EmbeddedCover& cover) {
    decoders().start([this, key, cover] {
        QString error;
        QImage image;
        try {
            image = CoverSizes().image(cover, key.decodeWidth);
        } catch (const std::exception& failure) {
            // The failure becomes an error text, so `finish` still runs and the waiting requests
            // get their answer.
            error = ks::messageOf(failure);
        }
        QMetaObject::invokeMethod(this, [this, key, image, error] { finish(key, image, error); },
                                  Qt::QueuedConnection);
    });
}

void FxArtImages::finish(const Key& key, const QImage& image, const QString& error) {
    const QString name = cacheKeyOf(key);
    if (!image.isNull()) {
        failures_.remove(name);
        QMutexLocker lock(&mutex_);
        // The cache takes ownership of this copy, with its bytes as the cost. A picture larger
        // than the whole cap is deleted at once, so the callbacks below are given `image` and not
        // the cached object.
        cache_.insert(name, new QImage(image), image.sizeInBytes());
    } else {
        Failure& failure = failures_[name];
        failure.count = std::min(failure.count + 1, 30);
        // The first failure waits 1000 ms, the fourth 8000 and the ninth 256000; the tenth would
        // be 512000 and is cut to 300000. Limiting the shift to 20 keeps the product well within
        // 64 bits.
        const qint64 backOff = std::min(longestBackOffMs, firstBackOffMs << std::min(failure.count - 1, 20));
        failure.retryAtMs = clock_.monotonicMs() + backOff;
    }
    // The list is taken out before the callbacks run, so a callback that asks for the same picture
    // again does not change the list being walked. The cache or failure entry is already in place
    // for such a request.
    const QList<Done> waiting = waiting_.take(name);
    for (const Done& done : waiting) done(image, error);
}

void FxArtImages::install(QQmlEngine& engine) {
    // The engine owns the providers it is given. They refer to this object through a QPointer,
    // which becomes null if the object is destroyed first.
    engine.addImageProvider(QStringLiteral("fxart"), new FxArtImageProvider(*this));
    engine.addImageProvider(QStringLiteral("fxartheld"), new FxHeldArtProvider(*this));
}

FxArtImages& FxArtImages::shared() {
    if (!sharedImages()) sharedImages() = new FxArtImages; // kept for the life of the process
    return *sharedImages();
}

void FxArtImages::setShared(FxArtImages* images) {
    // Only the pointer changes: the previous loader is not deleted, and ownership of the new one
    // stays with the caller. The destructor clears the pointer if it still names the loader being
    // destroyed.
    sharedImages() = images;
}

std::optional<FxArtImages::Key> FxArtImageProvider::keyOf(const QString& id) {
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    // Rejects an id without a slash and one with nothing before it. A width of 0 is accepted below
    // and means full size.
    if (slash <= 0) return std::nullopt;
    bool number = false;
    const int width = id.left(slash).toInt(&number);
    if (!number || width < 0) return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(id.mid(slash + 1).toLatin1(),
                                                        QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    const QUrl address = QUrl::fromEncoded(*decoded, QUrl::StrictMode);
    if (!address.isValid() || address.isEmpty()) return std::nullopt;
    return FxArtImages::Key{address, width};
}

QQuickImageResponse* FxArtImageProvider::requestImageResponse(const QString& id, const QSize&) {
    auto slot = std::make_shared<ResponseSlot>();
    auto* response = new FxArtResponse(slot);
    const auto key = keyOf(id);
    if (!key || !images_) {
        FxArtResponse::post(slot, {}, QStringLiteral("The picture's address is not one this program can load."));
        return response;
    }
    // The engine may call this on its own thread, so the load is queued onto the loader's thread
    // and the response is returned before any result exists. The callback holds the slot, not the
    // response, which may be deleted meanwhile.
    QMetaObject::invokeMethod(images_.data(), [images = images_, key = *key, slot] {
        if (!images) return;
        images->load(key, [slot](const QImage& image, const QString& error) { FxArtResponse::post(slot, image, error); });
    }, Qt::QueuedConnection);
    return response;
}

QImage FxHeldArtProvider::requestImage(const QString& id, QSize* size, const QSize&) {
    // The requested size is ignored, because the width is already in the id. A malformed id or a
    // picture that is not held gives a null image at once, and no load is started.
    const auto key = FxArtImageProvider::keyOf(id);
    const QImage image = key && images_ ? images_->heldImage(*key) : QImage();
    if (size) *size = image.size();
    return image;
}

} // namespace app
