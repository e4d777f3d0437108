#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace app {

// A reader of interleaved stereo samples at 44100 Hz for a window in seconds.
using SampleReader = std::function<std::vector<float>(double from, double to)>;

// The sound after the equalizer: a copy of its filters over another reader's samples.
class EqTap {
public:
    virtual ~EqTap() = default;
    virtual std::vector<float> read(double from, double to) = 0;
    // Takes the equalizer's current settings.
    virtual void retune() = 0;
};

// What the analyzer asks of the equalizer, which lives elsewhere; `changed` tells of every new
// setting.
class EqTapSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    // Whether the equalizer is on (it then has a chain to copy).
    virtual bool on() const = 0;
    virtual std::unique_ptr<EqTap> tap(SampleReader source) = 0;

Q_SIGNALS:
    void changed();
};

} // namespace app
