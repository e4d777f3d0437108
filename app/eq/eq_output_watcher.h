#pragma once

#include "app/eq/eq_output.h"
#include "ks_core/base/clock.h"

#include <QCoroTask>
#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

class QThread;

namespace ks {
class OneShot;
}

namespace platform {
struct AudioOutputDevice;
class AudioOutputs;
} // namespace platform

namespace app {

class EqOutputReading;

// The kind of a device by what the sound server says of it: its form factor decides, except
// that a Bluetooth device stays bluetooth; without a known form factor the bus or the name does.
EqOutputKind deviceKind(const QString& formFactor, const QString& bus, const QString& name);
EqOutput eqOutputOf(const platform::AudioOutputDevice& device);

// Follows the output the sound goes to. The readings come from a worker on a thread of its own
// (EqOutputReading, every 2 seconds), or from whoever calls `report`; the watcher keeps the
// output in use and tells of each change. UI thread only.
class EqOutputWatcher final : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 pollMs = 2000;
    // How long the start waits for the first reading before it goes on with the fallback output.
    static constexpr qint64 firstReadingMs = 3000;

    // A watcher of no worker, from the output given, told of each reading by `report`.
    explicit EqOutputWatcher(EqOutput initial, QObject* parent = nullptr);
    // Stops the worker first.
    ~EqOutputWatcher() override;

    // Watches the outputs through a worker that reads them every period. Completes once the
    // first reading is in, or after `firstReadingMs` on the clock; the output in use is the first
    // reading's, or the fallback output when it gave none, failed (which goes to the debug log)
    // or did not come.
    static QCoro::Task<std::unique_ptr<EqOutputWatcher>> platform(std::shared_ptr<::platform::AudioOutputs> outputs,
                                                                   std::chrono::milliseconds period = std::chrono::milliseconds(pollMs),
                                                                   ks::Clock& clock = ks::Clock::system());

    const EqOutput& current() const { return current_; }
    // A reading of the output in use: another output becomes current and is told; none keeps it.
    void report(const std::optional<EqOutput>& output);
    // Stops the worker, ending a reading under way, and waits for its thread; no change is told
    // after it.
    void dispose();
    // The worker's thread while it runs, else none.
    QThread* workerThread() const { return thread_.get(); }

Q_SIGNALS:
    // The output that became current.
    void changed(const app::EqOutput& output);

private:
    void watch(std::shared_ptr<::platform::AudioOutputs> outputs, std::chrono::milliseconds period);
    void failed(const QString& why);

    EqOutput current_;
    std::shared_ptr<::platform::AudioOutputs> outputs_;
    std::unique_ptr<QThread> thread_;
    EqOutputReading* reading_ = nullptr; // lives on the worker's thread, which deletes it as it ends
    std::shared_ptr<ks::OneShot> firstReading_;
    bool disposed_ = false;
};

} // namespace app
