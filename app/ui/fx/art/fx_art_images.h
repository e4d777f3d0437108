#pragma once

#include "ks_core/base/clock.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QQuickAsyncImageProvider>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QQmlEngine;

namespace ks {
struct EmbeddedCover;
}

namespace app {

// The width in physical pixels a picture of `logicalWidth` decodes to at that device pixel
// ratio, in steps of 64 so that cards of nearly equal size share cache entries; none for a
// width that is not finite and above 0.
std::optional<int> fxDecodeWidthFor(double logicalWidth, double devicePixelRatio);

// The image source of an address at a decode width (0: full size): every component that shows
// the same address at the same width gets the same cache entry.
QString fxArtSource(const QUrl& address, std::optional<int> decodeWidth);
// The source of a held picture (FxArtImages::hold), which an image reads without waiting.
QString fxHeldArtSource(const QUrl& address, std::optional<int> decodeWidth);

// The one loader of cover pictures: files on this computer, covers left in audio files (through
// their kept sizes, see CoverSizes) and network addresses (through a disk cache), decoded on worker threads to their decode width and kept in a byte-capped
// in-memory LRU. Requests for the same picture while it loads share one load. A picture that
// fails is never cached; asking for it again within its back-off fails at once without a new
// load, and after the back-off (1 s, doubling up to 5 min) it is tried again, so a broken
// address is never fetched in a loop. Lives on the UI thread.
class FxArtImages : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 defaultCapBytes = 50'331'648; // 48 MiB
    static constexpr qint64 firstBackOffMs = 1000;
    static constexpr qint64 longestBackOffMs = 300'000;
    static constexpr int transferTimeoutMs = 30'000;
    // The width of the size fetchBytes gives of a cover left in its audio file.
    static constexpr int fetchedCoverWidth = 512;

    struct Key {
        QUrl address;
        int decodeWidth = 0;
        bool operator==(const Key&) const = default;
    };

    // `diskCacheFolder` empty: network pictures are not kept on disk.
    explicit FxArtImages(const QString& diskCacheFolder = {}, ks::Clock& clock = ks::Clock::system(),
                         QObject* parent = nullptr);
    ~FxArtImages() override;

    void setCapBytes(qint64 bytes);
    qint64 capBytes() const;
    qint64 cachedBytes() const;
    int cachedCount() const;
    bool isCached(const Key& key) const;
    // Drops a cached picture, so the next request loads it again.
    void evict(const Key& key);

    // Keeps a decoded picture beyond the cache's reach until it is released (the covers of the
    // current and next tracks stay decoded whatever else is shown). Holds of one picture count.
    void hold(const Key& key, const QImage& image);
    void release(const Key& key);
    bool isHeld(const Key& key) const;
    // The held picture, from any thread; a null image when it is not held.
    QImage heldImage(const Key& key) const;

    using Done = std::function<void(const QImage& image, const QString& error)>;
    // Loads (or finds) a picture; `done` runs on the UI thread with the image or an error sentence.
    void load(const Key& key, Done done);
    // How many loads actually started (cache hits, shared loads and back-offs do not count).
    int loadsStarted() const { return loadsStarted_; }

    // The encoded bytes of a picture: a file read whole, a network address through the same disk
    // cache as the pictures (downloaded into it when missing), or for a cover left in its audio
    // file a size of it `fetchedCoverWidth` wide. Empty bytes when it cannot be read; `done` runs
    // on the UI thread.
    void fetchBytes(const QUrl& address, std::function<void(const QByteArray& bytes)> done);

    // Registers the providers "fxart" and "fxartheld" with the engine; the images outlive them.
    void install(QQmlEngine& engine);

    // The loader the program's screens use; made on first use.
    static FxArtImages& shared();
    static void setShared(FxArtImages* images);

private:
    struct Failure {
        int count = 0;
        qint64 retryAtMs = 0;
    };
    void finish(const Key& key, const QImage& image, const QString& error);
    void decodeInBackground(const Key& key, QByteArray bytes, QString path);
    void decodeEmbedded(const Key& key, const ks::EmbeddedCover& cover);

    ks::Clock& clock_;
    QNetworkAccessManager* network_;
    mutable QMutex mutex_; // the cache is read from the image loader's threads too
    QCache<QString, QImage> cache_;
    QHash<QString, QList<Done>> waiting_;
    QHash<QString, Failure> failures_;
    QHash<QString, std::pair<QImage, int>> held_; // the picture and its count of holds
    int loadsStarted_ = 0;
};

// The QML image provider over FxArtImages: "image://fxart/<decode width>/<address>".
class FxArtImageProvider : public QQuickAsyncImageProvider {
public:
    explicit FxArtImageProvider(FxArtImages& images) : images_(&images) {}
    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

    // The key an id names, or none for a malformed id.
    static std::optional<FxArtImages::Key> keyOf(const QString& id);

private:
    QPointer<FxArtImages> images_;
};

// The QML image provider of held pictures: "image://fxartheld/<decode width>/<address>", read at
// once on the thread that asks, so an image shows a held cover on its first frame.
class FxHeldArtProvider : public QQuickImageProvider {
public:
    explicit FxHeldArtProvider(FxArtImages& images) : QQuickImageProvider(QQuickImageProvider::Image), images_(&images) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

private:
    QPointer<FxArtImages> images_;
};

} // namespace app
