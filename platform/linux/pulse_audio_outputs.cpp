/*
 * Finds out which output the sound server uses by default, blocking the caller while it asks. Each
 * reading opens its own connection, waits for it, asks for the default sink's name and then for
 * that sink's details, and closes everything again. A stop from another thread sets a flag and
 * wakes the main loop of the reading under way. The flag is not taken back, so later readings give
 * nothing.
 */
#include "platform/audio_outputs.h"

#include <QByteArray>
#include <QMutex>

#include <stdexcept>

#include <pulse/pulseaudio.h>

#include <atomic>
#include <chrono>

namespace platform {
namespace {

// Whether the readings were stopped, and the main loop of the one under way, which a stop wakes.
class StopSwitch {
public:
    bool stopped() const { return stopped_; }
    // The flag is set before the wake, so the woken loop finds it at its next check. The lock is
    // held through the wake because leave() needs it too: the loop cannot be freed in the
    // meantime.
    void stop() {
        stopped_ = true;
        const QMutexLocker locker(&lock_);
        if (running_) pa_mainloop_wakeup(running_);
    }
    void enter(pa_mainloop* loop) {
        const QMutexLocker locker(&lock_);
        running_ = loop;
    }
    void leave() {
        const QMutexLocker locker(&lock_);
        running_ = nullptr;
    }

private:
    // Atomic because the reading thread checks it between polls without taking the lock.
    std::atomic<bool> stopped_ = false;
    QMutex lock_;
    pa_mainloop* running_ = nullptr;
};

// One short-lived connection to the sound server (PulseAudio, or PipeWire through its PulseAudio
// service), driven by a private main loop until the answer is in, the time is up or the readings
// are stopped.
class PulseQuery {
public:
    explicit PulseQuery(StopSwitch& stop)
        : stop_(stop), loop_(pa_mainloop_new()), context_(pa_context_new(pa_mainloop_get_api(loop_), "Kestrand")) {
        stop_.enter(loop_);
    }
    ~PulseQuery() {
        // The switch must forget the loop before it is freed, and the context goes before the loop
        // whose API it uses.
        stop_.leave();
        if (context_) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        pa_mainloop_free(loop_);
    }
    PulseQuery(const PulseQuery&) = delete;
    PulseQuery& operator=(const PulseQuery&) = delete;

    // False when no sound server can be reached.
    bool connect() {
        // NOAUTOSPAWN keeps a mere question from starting a sound server.
        if (!context_ || pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
        bool settled = false;
        bool ready = false;
        runUntil([&] {
            const pa_context_state_t state = pa_context_get_state(context_);
            // Settled means ready or failed for good; the states in between, such as authorizing,
            // still count as good and keep the wait going.
            settled = state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
            ready = state == PA_CONTEXT_READY;
            return settled;
        });
        // A refused connection gives false, but running out of time throws. A stop ends up here
        // too, and defaultOutput tells the two apart.
        if (!settled) throw std::runtime_error("The sound server did not answer in time.");
        return ready;
    }

    QString defaultSinkName() {
        struct Answer {
            bool done = false;
            QString sink;
        } answer;
        // The callback writes into a struct on this stack frame. That holds because wait() cancels
        // the operation before it returns or throws.
        wait(pa_context_get_server_info(
                 context_,
                 [](pa_context*, const pa_server_info* info, void* data) {
                     auto* out = static_cast<Answer*>(data);
                     if (info && info->default_sink_name) out->sink = QString::fromUtf8(info->default_sink_name);
                     out->done = true;
                 },
                 &answer),
             answer.done);
        return answer.sink;
    }

    std::optional<AudioOutputDevice> sink(const QString& name) {
        struct Answer {
            bool done = false;
            std::optional<AudioOutputDevice> device;
        } answer;
        const QByteArray key = name.toUtf8();
        wait(pa_context_get_sink_info_by_name(
                 context_, key.constData(),
                 [](pa_context*, const pa_sink_info* info, int eol, void* data) {
                     auto* out = static_cast<Answer*>(data);
                     // The callback runs once per entry with eol at 0, then with a nonzero eol:
                     // positive at the end, negative on an error such as an unknown sink. Either
                     // finishes the wait, and after an error the device stays empty.
                     if (eol) {
                         out->done = true;
                         return;
                     }
                     if (!info || out->device) return;
                     AudioOutputDevice device;
                     device.id = QString::fromUtf8(info->name);
                     // A missing or empty description falls back to the sink's internal name.
                     device.name = info->description && *info->description ? QString::fromUtf8(info->description)
                                                                             : device.id;
                     if (const char* form = pa_proplist_gets(info->proplist, PA_PROP_DEVICE_FORM_FACTOR))
                         device.formFactor = QString::fromUtf8(form);
                     if (const char* bus = pa_proplist_gets(info->proplist, PA_PROP_DEVICE_BUS))
                         device.bus = QString::fromUtf8(bus);
                     out->device = device;
                 },
                 &answer),
             answer.done);
        return answer.device;
    }

private:
    // Counts for each wait separately; a reading has three (connection, server, sink), so it can
    // take about 3 seconds.
    static constexpr auto limit = std::chrono::milliseconds(1000);

    template <typename Done>
    void runUntil(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done() && !stop_.stopped()) {
            // The deadline is fixed and the rest is worked out anew each round: after 400 ms of
            // other events the next poll waits 600,000 µs at most.
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return;
            if (pa_mainloop_prepare(loop_, int(left.count())) < 0 || pa_mainloop_poll(loop_) < 0 ||
                pa_mainloop_dispatch(loop_) < 0)
                return;
        }
    }

    // done is a reference because the callback changes it while the loop runs; a copy would stay
    // false until the time is up.
    void wait(pa_operation* operation, const bool& done) {
        if (!operation)
            throw std::runtime_error(QStringLiteral("The sound server refused the question: %1.")
                                         .arg(QString::fromUtf8(pa_strerror(pa_context_errno(context_))))
                                         .toStdString());
        // A connection that breaks would bring no answer, so it ends the wait early.
        runUntil([&] { return done || !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)); });
        pa_operation_cancel(operation);
        pa_operation_unref(operation);
        if (!done) throw std::runtime_error("The sound server did not tell which output is in use.");
    }

    StopSwitch& stop_;
    pa_mainloop* loop_;
    pa_context* context_;
};

class PulseAudioOutputs final : public AudioOutputs {
public:
    std::optional<AudioOutputDevice> defaultOutput() override {
        if (stop_.stopped()) return std::nullopt;
        try {
            PulseQuery query(stop_);
            if (!query.connect()) return std::nullopt;
            const QString sink = query.defaultSinkName();
            if (sink.isEmpty()) return std::nullopt;
            return query.sink(sink);
        } catch (const std::runtime_error&) {
            // A stopped wait throws just like one that ran out of time; the flag shows that the
            // caller wanted it, so it is no error.
            if (stop_.stopped()) return std::nullopt;
            throw;
        }
    }
    void stop() override { stop_.stop(); }

private:
    StopSwitch stop_;
};

} // namespace

std::unique_ptr<AudioOutputs> AudioOutputs::system() { return std::make_unique<PulseAudioOutputs>(); }

} // namespace platform
