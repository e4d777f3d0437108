/*
 * Polls the default audio output and turns each result, or exception, into a signal.
 */
#include "app/eq/eq_output_reading.h"

#include "app/eq/eq_output_watcher.h"
#include "ks_core/base/error.h"
#include "platform/audio_outputs.h"

#include <QTimer>

namespace app {

EqOutputReading::EqOutputReading(std::shared_ptr<platform::AudioOutputs> outputs, std::chrono::milliseconds period)
    : outputs_(std::move(outputs)), period_(period) {}

EqOutputReading::~EqOutputReading() = default;

void EqOutputReading::begin() {
    readNow();
    // Made here and not in the constructor, so that it belongs to the worker's thread: a timer
    // cannot be started from another.
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &EqOutputReading::readNow);
    timer_->start(period_);
}

void EqOutputReading::readNow() {
    // An exception must not escape into Qt's event loop; the timer runs on and tries again.
    try {
        const std::optional<platform::AudioOutputDevice> device = outputs_->defaultOutput();
        Q_EMIT read(device ? std::optional<EqOutput>(eqOutputOf(*device)) : std::nullopt);
    } catch (const std::exception& failure) {
        Q_EMIT failed(ks::messageOf(failure));
    }
}

} // namespace app
