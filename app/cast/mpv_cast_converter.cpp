/*
 * Makes a WAV in two steps on a worker thread: libmpv decodes the track into a raw PCM file, which
 * writeWav24 then wraps. convert asks on the caller's thread whether the library is ready and
 * hands the worker copies of what it needs. decode drives a private player through its event loop,
 * returning when the file has ended and throwing ks::Error on a failure or a passed limit.
 */
#include "app/cast/mpv_cast_converter.h"

#include "app/cast/wav24.h"
#include "aulo_mevik/aulo_mevik.h"
#include "ks_core/base/error.h"
#include "ks_core/base/worker_thread.h"

#include <QCoroFuture>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <mpv/client.h>

#include <cmath>
#include <utility>

namespace app {

namespace {

constexpr double waitSeconds = 0.25; // how often the limits are looked at while libmpv decodes
constexpr qint64 mostPcmBytes = 1'431'655'753LL * 4; // what a WAV can still hold

// Ends the player on every way out of decode, thrown errors included. mpv_terminate_destroy waits
// until the player is gone, so the PCM file is no longer being written when writeWav24 reads it.
struct Handle {
    mpv_handle* mpv = nullptr;
    ~Handle() {
        if (mpv) mpv_terminate_destroy(mpv);
    }
};

void decode(const QString& source, const QString& pcmPath, int rate, const MpvCastConverter::Limits& limits) {
    Handle handle;
    handle.mpv = mpv_create();
    if (!handle.mpv) throw ks::Error(QStringLiteral("mpv_create failed"));
    const QByteArray rateText = QByteArray::number(rate);
    const QByteArray pcmFile = pcmPath.toUtf8();
    const std::pair<const char*, const char*> options[] = {
        {"config", "no"}, {"terminal", "no"}, {"video", "no"}, {"audio-display", "no"}, {"sub", "no"},
        {"ytdl", "no"}, {"load-scripts", "no"}, {"input-default-bindings", "no"}, {"input-media-keys", "no"},
        {"media-controls", "no"}, {"idle", "yes"}, {"ao", "pcm"}, {"ao-pcm-waveheader", "no"},
        {"ao-pcm-file", pcmFile.constData()}, {"audio-format", "s32"}, {"audio-samplerate", rateText.constData()},
        {"audio-channels", "stereo"}, {"untimed", "yes"}, {"replaygain", "no"}, {"volume", "100"},
        {"cache-on-disk", "no"}, {"network-timeout", "30"},
        // libmpv's own scripts, which "load-scripts" leaves on.
        {"load-osd-console", "no"}, {"load-stats-overlay", "no"}, {"load-auto-profiles", "no"},
        // Paused until its length is known, so that a stream without one is not decoded at all.
        {"pause", "yes"},
    };
    // Set between mpv_create and mpv_initialize, since options such as config and load-scripts
    // have their effect during initialisation.
    for (const auto& [name, value] : options) mpv_set_option_string(handle.mpv, name, value);
    if (mpv_initialize(handle.mpv) < 0) throw ks::Error(QStringLiteral("mpv_initialize failed"));
    const QByteArray address = source.toUtf8();
    const char* command[] = {"loadfile", address.constData(), nullptr};
    if (mpv_command(handle.mpv, command) < 0) throw ks::Error(QStringLiteral("loadfile failed"));

    QElapsedTimer clock;
    clock.start();
    bool started = false;
    qint64 mostBytes = mostPcmBytes;
    for (;;) {
        // Both limits are looked at before each wait, so a passed one is noticed within about
        // waitSeconds even when no event comes.
        if (clock.elapsed() > limits.time.count())
            throw ks::Error(QStringLiteral("The conversion for the speaker took longer than %1 minutes.")
                                .arg(limits.time.count() / 60'000.0, 0, 'g', 3));
        if (QFileInfo(pcmPath).size() > mostBytes)
            throw ks::Error(QStringLiteral("The conversion for the speaker ran past the track's length."));
        const mpv_event* event = mpv_wait_event(handle.mpv, waitSeconds);
        switch (event->event_id) {
        case MPV_EVENT_START_FILE: started = true; break;
        case MPV_EVENT_SHUTDOWN: throw ks::Error(QStringLiteral("mpv shut down"));
        case MPV_EVENT_FILE_LOADED: {
            double seconds = 0.0;
            // Written as !(seconds > 0.0) so that NaN is refused as well.
            if (mpv_get_property(handle.mpv, "duration", MPV_FORMAT_DOUBLE, &seconds) < 0 || !(seconds > 0.0) ||
                !std::isfinite(seconds))
                throw ks::Error(QStringLiteral("This is a stream without an end: it cannot be converted for the speaker."));
            // With the default limits, a track of 200 s at 48000 Hz may take 200 × 1.05 + 30 = 240
            // s, and at 8 bytes for a stereo pair of s32 samples that is 92,160,000 bytes. Until
            // here only mostPcmBytes bounds the file.
            const double allowed = seconds * (1.0 + limits.slackShare) + limits.slackSeconds;
            mostBytes = std::min<qint64>(mostPcmBytes, static_cast<qint64>(allowed * rate * 8));
            mpv_set_property_string(handle.mpv, "pause", "no");
            break;
        }
        case MPV_EVENT_END_FILE: {
            // With idle on, the player outlives the file, so this event and not a shutdown marks
            // the end. One that comes before any start does not belong to this track.
            if (!started) break;
            const auto* end = static_cast<const mpv_event_end_file*>(event->data);
            if (end->reason == MPV_END_FILE_REASON_ERROR)
                throw ks::Error(QStringLiteral("could not decode (mpv error %1)").arg(end->error));
            return;
        }
        default: break;
        }
    }
}

// Tries up to 20 times, 50 ms apart, so for about a second, and gives up without an error, which
// keeps it from replacing the one that convert rethrows.
void removeQuietly(const QString& path) {
    for (int attempt = 0; attempt < 20 && QFileInfo::exists(path); ++attempt) {
        if (QFile::remove(path)) break;
        QThread::msleep(50);
    }
}

} // namespace

std::function<QString()>& MpvCastConverter::libmpv() {
    static std::function<QString()> where = [] {
        if (!aulo::AuloMevik::registered())
            throw ks::Error(QStringLiteral("The playback library is not ready, so nothing can be converted for the speaker."));
        return QStringLiteral("libmpv.so.2");
    };
    return where;
}

QCoro::Task<void> MpvCastConverter::convert(QUrl source, QString wavPath, int rate) {
    // Asked here, before the worker starts: the worker gets only its answer.
    const QString library = libmpv()();
    Q_UNUSED(library) // linked when the program is built; nothing to load by path here
    const QString text = source.isLocalFile() ? source.toLocalFile() : source.toString(QUrl::FullyEncoded);
    // Copied so that the worker does not reach into this object, which the lambda does not keep
    // alive.
    const Limits limits = limits_;
    QFuture<void> done = ks::runOnNewThread<void>([text, wavPath, rate, limits] {
        QThread::currentThread()->setObjectName(QStringLiteral("cast convert"));
        const QString pcmPath = wavPath + QStringLiteral(".pcm");
        try {
            decode(text, pcmPath, rate, limits);
            writeWav24(pcmPath, wavPath, rate);
        } catch (...) {
            removeQuietly(pcmPath);
            throw;
        }
        removeQuietly(pcmPath);
    });
    co_await done;
}

} // namespace app
