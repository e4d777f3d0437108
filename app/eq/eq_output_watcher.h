#pragma once

#include "app/eq/eq_output.h"
#include "ks_core/base/clock.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace platform {
struct AudioOutputDevice;
class AudioOutputs;
} // namespace platform

namespace app {

// The kind of a device by what the sound server says of it: its form factor decides, except
// that a Bluetooth device stays bluetooth; without a known form factor the bus or the name does.
EqOutputKind deviceKind(const QString& formFactor, const QString& bus, const QString& name);
EqOutput eqOutputOf(const platform::AudioOutputDevice& device);

// Follows the output the sound goes to by reading it every 2 seconds.
class EqOutputWatcher final : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 pollMs = 2000;

    // Reads the output in use; none when there is none; throws when it cannot be read.
    using Reader = std::function<std::optional<EqOutput>()>;

    // Starts polling from the output the reader gives now, or from the fallback output when it
    // gives none or fails (which goes to the debug log).
    static std::unique_ptr<EqOutputWatcher> platform(Reader reader, ks::Clock& clock = ks::Clock::system());
    // A reader of the system's default output.
    static Reader systemReader(std::shared_ptr<::platform::AudioOutputs> outputs);

    EqOutputWatcher(Reader reader, EqOutput initial, ks::Clock& clock = ks::Clock::system());
    ~EqOutputWatcher() override;

    const EqOutput& current() const { return current_; }
    void setCurrent(EqOutput output) { current_ = std::move(output); }
    // Stops polling; no change is reported after it.
    void dispose();

Q_SIGNALS:
    // The output that became current.
    void changed(const app::EqOutput& output);

private:
    void poll();

    Reader reader_;
    EqOutput current_;
    std::unique_ptr<ks::ClockTimer> timer_;
    bool polling_ = false;
};

} // namespace app
