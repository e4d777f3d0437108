#include "app/visualizer/analysis/pcm_decode.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace app {

void startPcmDecode(mpv_handle*& handle, const QString& uri, const QString& pcmPath, const char* sampleRate,
                    const char* channels) {
    handle = mpv_create();
    if (!handle) throw std::runtime_error("mpv_create failed");
    const std::pair<const char*, const char*> options[] = {
        {"config", "no"}, {"terminal", "no"}, {"video", "no"}, {"audio-display", "no"}, {"sub", "no"},
        {"ytdl", "no"}, {"load-scripts", "no"}, {"input-default-bindings", "no"}, {"input-media-keys", "no"},
        {"media-controls", "no"}, {"idle", "yes"}, {"pause", "yes"}, {"ao", "pcm"}, {"ao-pcm-waveheader", "no"},
        {"audio-format", "s16"}, {"audio-samplerate", sampleRate}, {"audio-channels", channels},
        {"replaygain", "no"}, {"volume", "100"}, {"cache-on-disk", "no"}, {"demuxer-max-bytes", "8MiB"},
        {"demuxer-max-back-bytes", "0"}, {"network-timeout", "30"},
        // "load-scripts" covers only scripts of a configuration folder: libmpv's own console,
        // statistics and profile scripts would still start, each on a thread with a Lua state of its
        // own and the console with a subtitle renderer, in every decode of every track.
        {"load-osd-console", "no"}, {"load-stats-overlay", "no"}, {"load-auto-profiles", "no"},
    };
    for (const auto& [name, value] : options) mpv_set_option_string(handle, name, value);
    mpv_set_option_string(handle, "ao-pcm-file", pcmPath.toUtf8().constData());
    if (mpv_initialize(handle) < 0) throw std::runtime_error("mpv_initialize failed");
    const QByteArray address = uri.toUtf8();
    const char* command[] = {"loadfile", address.constData(), nullptr};
    if (mpv_command(handle, command) < 0) throw std::runtime_error("loadfile failed");
}

DecodeEvents takeDecodeEvents(mpv_handle* handle, bool& started) {
    DecodeEvents events;
    for (;;) {
        const mpv_event* event = mpv_wait_event(handle, 0);
        if (event->event_id == MPV_EVENT_NONE) break;
        if (event->event_id == MPV_EVENT_START_FILE) {
            started = true;
        } else if (event->event_id == MPV_EVENT_FILE_LOADED) {
            // The track is loaded paused, so that its length can be read before the decode,
            // which is fast, has ended and let go of it.
            double seconds = 0.0;
            if (mpv_get_property(handle, "duration", MPV_FORMAT_DOUBLE, &seconds) >= 0 && seconds > 0.0)
                events.duration = seconds;
            mpv_set_property_string(handle, "pause", "no");
        } else if (event->event_id == MPV_EVENT_END_FILE && started) {
            events.ended = true;
            const auto* end = static_cast<const mpv_event_end_file*>(event->data);
            if (end->reason == MPV_END_FILE_REASON_ERROR)
                events.error = QStringLiteral("could not decode (mpv error %1)").arg(end->error);
        } else if (event->event_id == MPV_EVENT_SHUTDOWN) {
            events.ended = true;
        }
    }
    return events;
}

void finishPcmDecode(mpv_handle*& handle) {
    if (handle) mpv_terminate_destroy(std::exchange(handle, nullptr));
}

QString shortfallOf(qint64 bytes, int bytesPerSecond, std::optional<double> duration) {
    if (!duration || bytesPerSecond <= 0) return {};
    const double decoded = double(bytes) / bytesPerSecond;
    const double allowed = std::max(1.0, 0.02 * *duration);
    if (*duration - decoded <= allowed) return {};
    return QStringLiteral("the decode stopped at %1 s of %2 s (its file could not be written in full)")
        .arg(decoded, 0, 'f', 1)
        .arg(*duration, 0, 'f', 1);
}

} // namespace app
