#pragma once

#include "app/eq/eq_output.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class QTimer;

namespace platform {
class AudioOutputs;
}

namespace app {

// Reads the output the sound goes to on a thread of its own, once when it begins and then every
// period: a reading waits on the sound server. Each reading is told by `read` (none: there is no
// output), each failure by `failed`, queued to whoever listens. Owned by EqOutputWatcher.
class EqOutputReading : public QObject {
    Q_OBJECT

public:
    EqOutputReading(std::shared_ptr<platform::AudioOutputs> outputs, std::chrono::milliseconds period);
    ~EqOutputReading() override;

    // On the worker's thread: the first reading, then the timer of the others.
    void begin();

Q_SIGNALS:
    void read(const std::optional<app::EqOutput>& output);
    void failed(const QString& why);

private:
    void readNow();

    std::shared_ptr<platform::AudioOutputs> outputs_;
    std::chrono::milliseconds period_;
    QTimer* timer_ = nullptr; // made on the worker's thread, a child of this
};

} // namespace app
