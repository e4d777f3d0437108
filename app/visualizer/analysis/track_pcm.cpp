/*
 * Shares one decoded PCM file per URI among its users and reads windows of samples from it by
 * time. A new instance starts a worker that has libmpv write the file and polls it until the
 * decode ends. The outcome settles once, but the worker's thread stays on after that, keeping the
 * file until the last reference is given back; the stop then makes it delete the file and quit.
 * Reading goes straight to the file and does not wait for the outcome.
 */
#include "app/visualizer/analysis/track_pcm.h"

#include "app/visualizer/analysis/decode_folder.h"
#include "app/visualizer/analysis/pcm_decode.h"
#include "ks_core/base/log.h"
#include "ks_core/base/signal_wait.h"
#include "ks_core/base/worker_thread.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <mpv/client.h>

#include <atomic>
#include <stdexcept>
#include <cmath>

namespace app {

namespace {

std::atomic<int> decodersRunning{0};

// Weak pointers, so the table keeps no instance alive; an entry may have expired and must be
// locked before use.
QHash<QString, std::weak_ptr<TrackPcm>>& running() {
    static QHash<QString, std::weak_ptr<TrackPcm>> instances;
    return instances;
}

// The decode worker: its own libmpv instance writing the file, polled every 100 ms. It ends on a
// stop from the owner, deleting the file; it talks to the owner by queued signals only.
class PcmDecoder final : public QObject {
    Q_OBJECT

public:
    PcmDecoder(QString uri, QString path) : uri_(std::move(uri)), path_(std::move(path)) {}

    void begin() {
        try {
            open();
        } catch (const std::exception& error) {
            end(QString::fromUtf8(error.what()));
            return;
        }
        poll_.setInterval(100);
        connect(&poll_, &QTimer::timeout, this, &PcmDecoder::drain);
        poll_.start();
    }

    void stop() { end({}); }

Q_SIGNALS:
    void decoded();
    void failed(const QString& text); // the decode failed; the worker waits for the stop
    void stopped(const QString& unreported); // the worker is gone and the file deleted

private:
    // Must agree with TrackPcm::rate and frameBytes, from which read() works out file offsets.
    void open() { startPcmDecode(handle_, uri_, path_, "44100", "stereo"); }

    void drain() {
        const DecodeEvents events = takeDecodeEvents(handle_, started_);
        if (!events.error.isEmpty()) error_ = events.error;
        if (events.duration) duration_ = events.duration;
        if (!events.ended) return;
        // Only the polling stops here. The thread keeps running so that a later stop can delete
        // the file.
        poll_.stop();
        finishPcmDecode(handle_);
        // Measured after the decoder is finished. The expected rate is 44100 * 4 = 176400 bytes a
        // second, or 35,280,000 bytes for 200 s.
        if (error_.isEmpty()) error_ = shortfallOf(QFileInfo(path_).size(), TrackPcm::rate * TrackPcm::frameBytes, duration_);
        if (error_.isEmpty()) {
            Q_EMIT decoded();
        } else {
            Q_EMIT failed(error_);
            // Already told through `failed`; left in place, it would be told again by `stopped`.
            error_.clear();
        }
    }

    void end(const QString& error) {
        if (ended_) return;
        ended_ = true;
        poll_.stop();
        finishPcmDecode(handle_);
        // Deleting can fail while something still has the file open, so it is tried up to 20
        // times, 50 ms apart. The sleep holds up this worker's thread only.
        for (int attempt = 0; attempt < 20 && QFileInfo::exists(path_); ++attempt) {
            if (QFile::remove(path_)) break;
            QThread::msleep(50);
        }
        // Without an error of its own, a stop passes on one that drain() noted but had not
        // reported yet.
        Q_EMIT stopped(error.isEmpty() ? error_ : error);
        thread()->quit();
    }

    QString uri_;
    QString path_;
    mpv_handle* handle_ = nullptr;
    QTimer poll_{this};
    bool started_ = false;
    bool ended_ = false;
    std::optional<double> duration_;
    QString error_;
};

} // namespace

TrackPcm::TrackPcm(QString uri, QString path) : uri_(std::move(uri)), path_(std::move(path)) {}

TrackPcm::~TrackPcm() {
    // An instance dropped without its last dispose still stops its worker.
    if (!released_) Q_EMIT stopRequested();
}

int TrackPcm::liveWorkers() { return decodersRunning.load(); }

std::shared_ptr<TrackPcm> TrackPcm::start(const QString& uri) {
    // A released instance can still be held by someone, but its file is about to go, so a new
    // decode is started instead.
    if (const std::shared_ptr<TrackPcm> live = running().value(uri).lock(); live && !live->released_) {
        ++live->references_;
        return live;
    }
    static quint64 sequence = 0;
    // The counter keeps names apart within one millisecond, and a new decode of the same URI never
    // writes to the file an old worker is still deleting.
    const QString name = QStringLiteral("%1-%2.pcm").arg(QDateTime::currentMSecsSinceEpoch() * 1000).arg(++sequence);
    std::shared_ptr<TrackPcm> made(new TrackPcm(uri, QDir(DecodeFolder::ofThisProcess()).filePath(name)));
    running().insert(uri, made);
    made->run();
    return made;
}

void TrackPcm::run() {
    if (!DecodeFolder::prepare()) {
        ks::debugLog(QStringLiteral("track pcm could not start: the folder %1 could not be made private")
                         .arg(DecodeFolder::ofThisProcess()));
        // This happens before start() returns, so nobody can be connected to `settled` yet;
        // callers learn of it from readyNow() or ready().
        settle(false);
        return;
    }
    auto* decoder = new PcmDecoder(uri_, path_);
    connect(this, &TrackPcm::stopRequested, decoder, &PcmDecoder::stop, Qt::QueuedConnection);
    connect(decoder, &PcmDecoder::decoded, this, [this] { settle(true); });
    connect(decoder, &PcmDecoder::failed, this, [this](const QString& text) {
        ks::debugLog(QStringLiteral("track pcm: ") + text);
        settle(false);
    });
    connect(decoder, &PcmDecoder::stopped, this, [this](const QString& text) {
        if (!text.isEmpty()) ks::debugLog(QStringLiteral("track pcm: ") + text);
        // Matters when the decode never began or was stopped early; after an earlier outcome it
        // does nothing.
        settle(false);
    });
    ks::startOnOwnThread(decoder, QStringLiteral("track pcm"), &PcmDecoder::begin, decodersRunning);
}

void TrackPcm::settle(bool ready) {
    // The first outcome stands: the settle(false) of a dispose or of the worker's end does not
    // undo a true.
    if (ready_) return;
    ready_ = ready;
    Q_EMIT settled(ready);
}

QCoro::Task<bool> TrackPcm::ready(qint64 timeoutMs) {
    if (ready_) co_return *ready_;
    // The last owner may let go during the wait, so members are read only after this pointer has
    // been checked.
    QPointer<TrackPcm> self(this);
    const std::chrono::milliseconds timeout(timeoutMs);
    const auto outcome = co_await ks::nextSignal(this, &TrackPcm::settled, timeout);
    if (!self) co_return false;
    if (ready_) co_return *ready_;
    co_return outcome.has_value() && *outcome;
}

std::vector<float> TrackPcm::read(double from, double to) {
    const qint64 first = std::llround(from * rate);
    const qint64 last = std::llround(to * rate);
    // The length depends on the times alone, and whatever cannot be read stays 0. From −0.5 to 0.5
    // s gives 88200 values, of which the first 44100 lie before the track and are skipped by
    // `offset`.
    std::vector<float> out(size_t(2 * std::max<qint64>(last - first, 0)), 0.0f);
    if (last <= 0 || first >= last || released_) return out;
    // Opened at the first read that needs it. A failed open is not remembered, so a later call
    // tries again once the file exists.
    if (!file_) {
        auto file = std::make_unique<QFile>(path_);
        if (!file->open(QIODevice::ReadOnly)) return out;
        file_ = std::move(file);
    }
    const qint64 start = std::max<qint64>(first, 0);
    QByteArray bytes(frameBytes * (last - start), Qt::Uninitialized);
    if (!file_->seek(start * frameBytes)) return out;
    const qint64 got = file_->read(bytes.data(), bytes.size());
    if (got <= 0) return out;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    // A file still growing can end inside a frame, and the rest is dropped: 4098 bytes give 1024
    // frames, 2048 samples.
    const qint64 samples = (got / frameBytes) * 2;
    const size_t offset = size_t(2 * (start - first));
    for (qint64 i = 0; i < samples; ++i) {
        const auto sample = static_cast<qint16>(static_cast<quint16>(data[2 * i] | (data[2 * i + 1] << 8)));
        out[offset + size_t(i)] = static_cast<float>(sample / 32768.0);
    }
    return out;
}

void TrackPcm::dispose() {
    if (released_) return;
    // Users are counted by their dispose calls, not by the shared pointers they hold.
    if (--references_ > 0) return;
    released_ = true;
    // The entry is erased only while it points to this instance, so another one's entry survives.
    if (auto found = running().find(uri_); found != running().end() && found->lock().get() == this) running().erase(found);
    // Closed before the stop is sent, so this handle does not get in the way of the worker's
    // deletion.
    file_.reset();
    Q_EMIT stopRequested();
    // Wakes anyone still waiting in ready() when the decode had not ended.
    settle(false);
}

} // namespace app

#include "track_pcm.moc"
