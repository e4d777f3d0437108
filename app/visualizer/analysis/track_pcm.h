#pragma once

#include <QCoroTask>
#include <QFile>
#include <QHash>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QThread;

namespace app {

// A track decoded a second time, privately, by its own libmpv instance on a worker thread, into
// a raw file of interleaved signed 16-bit little-endian stereo frames at 44100 Hz, read back by
// time. It is not paced by playback: windows can be read as soon as they are decoded. One
// instance serves every user of a URI, counted by references; the last `dispose` stops the
// worker, which deletes the file.
//
// The files live in this process's decode folder (see DecodeFolder). A decode whose file holds
// less than the track's length (a full disk) counts as failed. UI thread only.
class TrackPcm final : public QObject {
    Q_OBJECT

public:
    static constexpr int rate = 44100;
    static constexpr int frameBytes = 4;

    // The shared instance of the URI (a new one with a fresh decode when none is live); the
    // caller owns one reference and gives it back with `dispose`.
    static std::shared_ptr<TrackPcm> start(const QString& uri);

    ~TrackPcm() override;

    QString uri() const { return uri_; }
    QString path() const { return path_; }
    // True once the whole track is in the file; false when the decode could not start, failed
    // or was cut short, or the instance was released first; none while decoding.
    std::optional<bool> readyNow() const { return ready_; }
    // Waits for the outcome, at most `timeoutMs`; a time-out counts as false.
    QCoro::Task<bool> ready(qint64 timeoutMs);
    bool released() const { return released_; }
    int references() const { return references_; }

    // Interleaved left/right samples from `from` to `to` seconds, as fractions of full scale;
    // frames before 0 or not decoded yet are 0.
    std::vector<float> read(double from, double to);

    // Gives back one reference; the last stops the worker. Nothing happens once released.
    void dispose();

    // Decode workers whose thread still runs.
    static int liveWorkers();

Q_SIGNALS:
    void settled(bool ready);
    // To the worker only.
    void stopRequested();

private:
    TrackPcm(QString uri, QString path);
    void run();
    void settle(bool ready);

    QString uri_;
    QString path_;
    std::optional<bool> ready_;
    std::unique_ptr<QFile> file_;
    bool released_ = false;
    int references_ = 1;
};

} // namespace app
