#include "app/eq/eq_output_watcher.h"

#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "platform/audio_outputs.h"

namespace app {
namespace {

const QString outputUnreadable = QStringLiteral("the output in use could not be read: ");

} // namespace

EqOutputKind deviceKind(const QString& formFactor, const QString& bus, const QString& name) {
    const EqOutputKind byName = kindFromName(name);
    const bool bluetooth = bus == QLatin1String("bluetooth") || byName == EqOutputKind::bluetooth;
    if (formFactor == QLatin1String("speaker")) return bluetooth ? EqOutputKind::bluetooth : EqOutputKind::speakers;
    if (formFactor == QLatin1String("headphone") || formFactor == QLatin1String("headset"))
        return bluetooth ? EqOutputKind::bluetooth : EqOutputKind::headphones;
    if (formFactor == QLatin1String("hdmi")) return EqOutputKind::hdmi;
    return bluetooth ? EqOutputKind::bluetooth : byName;
}

EqOutput eqOutputOf(const platform::AudioOutputDevice& device) {
    return {device.id, device.name, deviceKind(device.formFactor, device.bus, device.name)};
}

std::unique_ptr<EqOutputWatcher> EqOutputWatcher::platform(Reader reader, ks::Clock& clock) {
    EqOutput initial = EqOutput::fallback();
    try {
        if (std::optional<EqOutput> read = reader()) initial = std::move(*read);
    } catch (const std::exception& failure) {
        ks::debugLog(outputUnreadable + ks::messageOf(failure));
    }
    return std::make_unique<EqOutputWatcher>(std::move(reader), std::move(initial), clock);
}

EqOutputWatcher::Reader EqOutputWatcher::systemReader(std::shared_ptr<::platform::AudioOutputs> outputs) {
    return [outputs]() -> std::optional<EqOutput> {
        const std::optional<::platform::AudioOutputDevice> device = outputs->defaultOutput();
        if (!device) return std::nullopt;
        return eqOutputOf(*device);
    };
}

EqOutputWatcher::EqOutputWatcher(Reader reader, EqOutput initial, ks::Clock& clock)
    : reader_(std::move(reader)), current_(std::move(initial)), timer_(clock.makeTimer()) {
    timer_->setRepeating(true);
    timer_->onTimeout = [this] { poll(); };
    timer_->start(pollMs);
}

EqOutputWatcher::~EqOutputWatcher() = default;

void EqOutputWatcher::dispose() { timer_->stop(); }

void EqOutputWatcher::poll() {
    if (polling_) return;
    polling_ = true;
    try {
        std::optional<EqOutput> read = reader_();
        if (read && *read != current_) {
            current_ = std::move(*read);
            Q_EMIT changed(current_);
        }
    } catch (const std::exception& failure) {
        ks::debugLog(outputUnreadable + ks::messageOf(failure));
    }
    polling_ = false;
}

} // namespace app
