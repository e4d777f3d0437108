/*
 * Keeps track of the audio output in use by taking readings from a worker thread and passing on
 * only real changes. platform builds the watcher, starts the worker and waits for the first
 * answer; report and failed receive the answers, and either one ends that wait. dispose ends the
 * worker in a fixed order and is also run by the destructor.
 */
#include "app/eq/eq_output_watcher.h"

#include "app/eq/eq_output_reading.h"
#include "ks_core/base/clock_wait.h"
#include "ks_core/base/log.h"
#include "platform/audio_outputs.h"

#include <QThread>

namespace app {
namespace {

const QString outputUnreadable = QStringLiteral("the output in use could not be read: ");

} // namespace

// On a bus other than “bluetooth”, a “speaker” named “USB Speaker” gives speakers, although the
// name alone would give usb. With an unknown form factor it does give usb.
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

EqOutputWatcher::EqOutputWatcher(EqOutput initial, QObject* parent)
    : QObject(parent), current_(std::move(initial)), firstReading_(std::make_shared<ks::OneShot>()) {}

EqOutputWatcher::~EqOutputWatcher() { dispose(); }

QCoro::Task<std::unique_ptr<EqOutputWatcher>> EqOutputWatcher::platform(std::shared_ptr<::platform::AudioOutputs> outputs,
                                                                         std::chrono::milliseconds period, ks::Clock& clock) {
    auto watcher = std::make_unique<EqOutputWatcher>(EqOutput::fallback());
    watcher->watch(std::move(outputs), period);
    QCoro::Task<bool> first = ks::OneShot::wait(watcher->firstReading_, clock, firstReadingMs);
    if (!co_await std::move(first)) ks::debugLog(outputUnreadable + QStringLiteral("the sound server did not answer in time."));
    co_return std::move(watcher);
}

void EqOutputWatcher::watch(std::shared_ptr<::platform::AudioOutputs> outputs, std::chrono::milliseconds period) {
    outputs_ = outputs;
    thread_ = std::make_unique<QThread>();
    thread_->setObjectName(QStringLiteral("output watcher"));
    reading_ = new EqOutputReading(std::move(outputs), period);
    // The move makes begin and the timer run on the worker's thread, while signals to this watcher
    // are queued to its own.
    reading_->moveToThread(thread_.get());
    connect(thread_.get(), &QThread::started, reading_, &EqOutputReading::begin);
    connect(thread_.get(), &QThread::finished, reading_, &QObject::deleteLater);
    connect(reading_, &EqOutputReading::read, this, &EqOutputWatcher::report);
    connect(reading_, &EqOutputReading::failed, this, &EqOutputWatcher::failed);
    thread_->start();
}

void EqOutputWatcher::report(const std::optional<EqOutput>& output) {
    if (disposed_) return;
    // Signalled before the comparison, so that a reading of no output, or of the same one, also
    // ends the wait in platform.
    firstReading_->signal();
    if (!output || *output == current_) return;
    current_ = *output;
    Q_EMIT changed(current_);
}

void EqOutputWatcher::failed(const QString& why) {
    if (disposed_) return;
    firstReading_->signal();
    ks::debugLog(outputUnreadable + why);
}

void EqOutputWatcher::dispose() {
    if (disposed_) return;
    disposed_ = true;
    if (!thread_) return;
    // disconnect does not recall signals already queued; the disposed_ test in report and failed
    // drops those. stop comes before quit, because the thread acts on quit only once the current
    // reading returns. The worker is deleted as its thread ends, so after wait its pointer must be
    // cleared.
    disconnect(reading_, nullptr, this, nullptr);
    outputs_->stop();
    thread_->quit();
    thread_->wait();
    reading_ = nullptr;
    thread_.reset();
}

} // namespace app
