#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace platform {

// The device the system sends sound to by default, as the sound system describes it.
struct AudioOutputDevice {
    QString id;         // stable while the device exists
    QString name;       // shown to the user
    QString formFactor; // "speaker", "headphone", "headset", "hdmi", … or empty when unknown
    QString bus;        // "bluetooth", "usb", "pci", … or empty when unknown
};

// Reads which output device the sound goes to, on one thread at a time (a worker's: a reading
// waits on the sound server).
class AudioOutputs {
public:
    virtual ~AudioOutputs() = default;

    // The default output device; none when there is no sound server or it has no default
    // device. Throws std::runtime_error (with a sentence) when the sound server answers but the device cannot be read.
    // Blocks for at most about a second.
    virtual std::optional<AudioOutputDevice> defaultOutput() = 0;
    // Ends a reading under way on another thread at once, with no device, and makes every later
    // one end so too. Safe from any thread.
    virtual void stop() = 0;

    // The outputs of this machine's sound server.
    static std::unique_ptr<AudioOutputs> system();
};

} // namespace platform
