#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace app {

// A per-frame callback for the panel's analyzers, told the time since it was last started.
class EqTicker {
public:
    using Tick = std::function<void(qint64 elapsedUs)>;
    // Makes the ticker that calls `tick`; the analyzers make theirs on first follow.
    using Maker = std::function<std::unique_ptr<EqTicker>(Tick tick)>;

    virtual ~EqTicker() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool running() const = 0;

    // The program's ticker: a display-rate timer.
    static std::unique_ptr<EqTicker> timed(Tick tick);
};

// The display-rate ticker: about 60 calls a second while running.
class EqTimedTicker final : public EqTicker {
public:
    explicit EqTimedTicker(Tick tick);
    void start() override;
    void stop() override { timer_.stop(); }
    bool running() const override { return timer_.isActive(); }

private:
    Tick tick_;
    QTimer timer_;
    QElapsedTimer since_;
};

} // namespace app
