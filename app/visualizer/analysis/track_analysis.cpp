/*
 * Turns a track's sound into feature chunks on a worker thread and gathers them in the owner on
 * the UI thread. After the start the two talk through signals: a stop goes to the worker, chunks
 * and one final result come back. On each timer tick the worker takes the decoder's events, reads
 * what the PCM file has gained, feeds the samples to the builder and emits the frames it yields.
 * The worker deletes the file when it ends; the owner records the outcome once and drops chunks
 * that arrive later.
 */
#include "app/visualizer/analysis/track_analysis.h"

#include "app/visualizer/analysis/decode_folder.h"
#include "app/visualizer/analysis/feature_builder.h"
#include "app/visualizer/analysis/pcm_decode.h"
#include "ks_core/base/log.h"
#include "ks_core/base/signal_wait.h"
#include "ks_core/base/worker_thread.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <mpv/client.h>

#include <atomic>
#include <cmath>
#include <stdexcept>

namespace app {

namespace {

std::atomic<int> workersRunning{0};

// Must match the format asked for in open(): 24000 bytes a second, so a 200 s track should leave
// about 4,800,000 bytes.
constexpr int bytesPerSecond = 12000 * 2; // 12 kHz mono, 16 bits

// The worker: decodes with its own libmpv instance, reads the file as it grows every 40 ms and
// sends the frames made. It ends on the stop or at the end of the decode, deleting the file.
class AnalysisWorker final : public QObject {
    Q_OBJECT

public:
    AnalysisWorker(QString uri, QString path) : uri_(std::move(uri)), path_(std::move(path)) {}

    void begin() {
        try {
            open();
        } catch (const std::exception& error) {
            // A decode that cannot start leaves by the same way as any other, so the owner still
            // gets `finished` and the thread still quits.
            end(QString::fromUtf8(error.what()));
            return;
        }
        tick_.setInterval(40);
        connect(&tick_, &QTimer::timeout, this, &AnalysisWorker::step);
        tick_.start();
    }

    void stop() {
        // Set before end(), which works out the result from it: a stop without an error must still
        // report false.
        stopped_ = true;
        end({});
    }

Q_SIGNALS:
    void chunk(const app::FeatureChunk& chunk);
    void finished(bool ok, const QString& error);

private:
    void open() { startPcmDecode(handle_, uri_, path_, "12000", "mono"); }

    void step() {
        const DecodeEvents events = takeDecodeEvents(handle_, started_);
        // Kept in members, so that a later tick without an error or a duration does not wipe what
        // an earlier one told.
        if (!events.error.isEmpty()) error_ = events.error;
        if (events.duration) duration_ = events.duration;
        const bool ended = events.ended;
        readPcm();
        if (ended) {
            finishPcmDecode(handle_);
            // Reads once more after the decoder is finished; bytes written since the read above
            // would otherwise be missing from the last chunk and count as a shortfall.
            readPcm();
            if (error_.isEmpty()) error_ = shortfallOf(bytesRead_, bytesPerSecond, duration_);
            // The closing chunk is sent for a whole decode only, and before end(), because the
            // owner ignores chunks once it has the result.
            if (error_.isEmpty()) Q_EMIT chunk(taken(true));
            end({});
            return;
        }
    }

    // Frames are taken after every block read: the decode runs far ahead of real time, and the
    // builder holds the samples it has been given until its frames are taken, so one step that
    // read a long track's whole file held it as doubles (gigabytes for hours of sound).
    void readPcm() {
        // Until the decoder has created the file a tick reads nothing, and the next one tries
        // again.
        if (!file_.isOpen()) {
            if (!QFileInfo::exists(path_)) return;
            file_.setFileName(path_);
            if (!file_.open(QIODevice::ReadOnly)) return;
        }
        // An empty read means the end of what is written so far; the next tick goes on from the
        // same position. A full block is 131072 samples, about 10.9 s.
        for (;;) {
            QByteArray bytes = file_.read(262144);
            if (bytes.isEmpty()) return;
            // Counted before the carried byte is put in front, so that byte is not counted twice.
            bytesRead_ += bytes.size();
            if (pending_) {
                bytes.prepend(char(*pending_));
                pending_.reset();
            }
            // A read can end in the middle of a sample. Of 5 bytes, 4 make two samples and the
            // last is held; 3 more bytes then become 4.
            if (bytes.size() % 2 != 0) {
                pending_ = quint8(bytes.back());
                bytes.chop(1);
            }
            samples_.resize(size_t(bytes.size() / 2));
            const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
            for (size_t i = 0; i < samples_.size(); ++i)
                samples_[i] = std::int16_t(quint16(data[2 * i] | (data[2 * i + 1] << 8)));
            builder_.add(samples_);
            FeatureChunk made = taken(false);
            // Late beats change frames already sent, so they are worth a chunk even without new
            // frames.
            if (!made.low.empty() || !made.lateBeats.empty()) Q_EMIT chunk(made);
        }
    }

    FeatureChunk taken(bool last) {
        FeatureChunk made = builder_.take(last);
        // The limit keeps the product within an int: 1e7 s would be 1e9 frames. Rounding up gives
        // 301 frames for 3.001 s.
        if (duration_ && *duration_ > 0 && *duration_ < 1e7)
            made.expectedFrames = int(std::ceil(*duration_ * TrackFeatures::framesPerSecond));
        return made;
    }

    // Both a stop and the end of the decode lead here, and only the first call acts. The decoder
    // and the file are closed before the removal, since some platforms refuse to delete an open
    // file.
    void end(const QString& error) {
        if (ended_) return;
        ended_ = true;
        tick_.stop();
        if (!error.isEmpty()) error_ = error;
        finishPcmDecode(handle_);
        file_.close();
        QFile::remove(path_);
        Q_EMIT finished(error_.isEmpty() && !stopped_, error_);
        thread()->quit();
    }

    QString uri_;
    QString path_;
    mpv_handle* handle_ = nullptr;
    QTimer tick_{this};
    QFile file_;
    std::optional<quint8> pending_;
    std::vector<std::int16_t> samples_;
    FeatureBuilder builder_;
    qint64 bytesRead_ = 0;
    std::optional<double> duration_;
    bool started_ = false;
    bool stopped_ = false;
    bool ended_ = false;
    QString error_;
};

} // namespace

TrackAnalysis::TrackAnalysis(QString uri) : uri_(std::move(uri)) {}

TrackAnalysis::~TrackAnalysis() {
    // The queued stop stays posted to the worker after this object is gone, so the destructor does
    // not wait for it.
    if (!succeeded_) Q_EMIT stopRequested();
}

int TrackAnalysis::liveWorkers() { return workersRunning.load(); }

std::unique_ptr<TrackAnalysis> TrackAnalysis::start(const QString& uri) {
    std::unique_ptr<TrackAnalysis> made(new TrackAnalysis(uri));
    made->run();
    return made;
}

void TrackAnalysis::run() {
    // Queued signals between threads copy their arguments, which needs the chunk's type
    // registered.
    static const int registered = qRegisterMetaType<app::FeatureChunk>("app::FeatureChunk");
    Q_UNUSED(registered);
    static quint64 sequence = 0;
    const QString name = QStringLiteral("analysis-%1%2.pcm")
                             .arg(QDateTime::currentMSecsSinceEpoch() * 1000)
                             .arg(++sequence, 3, 10, QLatin1Char('0'));
    const QString path = QDir(DecodeFolder::ofThisProcess()).filePath(name);
    if (!DecodeFolder::prepare()) {
        ks::debugLog(QStringLiteral("track analysis could not start: the folder %1 could not be made private")
                         .arg(DecodeFolder::ofThisProcess()));
        // Told after the caller has had the analysis, as a failed decode would be.
        QMetaObject::invokeMethod(this, [this] { finish(false); }, Qt::QueuedConnection);
        return;
    }
    auto* worker = new AnalysisWorker(uri_, path);
    // Queued, so a stop runs between two ticks and not in the middle of a step.
    connect(this, &TrackAnalysis::stopRequested, worker, &AnalysisWorker::stop, Qt::QueuedConnection);
    connect(worker, &AnalysisWorker::chunk, this, [this](const FeatureChunk& chunk) {
        if (succeeded_) return;
        features_->append(chunk);
        Q_EMIT changed();
    });
    connect(worker, &AnalysisWorker::finished, this, [this](bool ok, const QString& error) {
        if (!error.isEmpty()) ks::debugLog(QStringLiteral("track analysis: ") + error);
        // The worker may have finished well before the stop reached it; a cancelled analysis still
        // ends as false.
        finish(ok && !cancelled_);
    });
    ks::startOnOwnThread(worker, QStringLiteral("track analysis"), &AnalysisWorker::begin, workersRunning);
}

void TrackAnalysis::cancel() {
    if (std::exchange(cancelled_, true)) return;
    Q_EMIT stopRequested();
}

void TrackAnalysis::finish(bool ok) {
    if (succeeded_) return;
    // Set before the signals, so their receivers already see the outcome.
    succeeded_ = ok;
    Q_EMIT changed();
    Q_EMIT finished(ok);
}

QCoro::Task<bool> TrackAnalysis::done(qint64 timeoutMs) {
    if (succeeded_) co_return *succeeded_;
    // The analysis may be destroyed during the wait, so no member is touched afterwards until this
    // pointer has been checked. A time-out leaves the worker running.
    QPointer<TrackAnalysis> self(this);
    const auto outcome = co_await ks::nextSignal(this, &TrackAnalysis::finished, std::chrono::milliseconds(timeoutMs));
    if (!self) co_return false;
    if (succeeded_) co_return *succeeded_;
    co_return outcome.has_value() && *outcome;
}

} // namespace app

#include "track_analysis.moc"
