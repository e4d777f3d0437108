#pragma once

#include "app/eq/eq_chain.h"
#include "app/eq/eq_sink.h"
#include "ks_core/base/clock.h"

#include <QObject>

#include <memory>
#include <optional>

namespace app {

// Brings every player to the newest chain with as little audible disturbance as possible: a
// chain that differs from the one in place only in live values goes to the running graphs as
// filter commands; any other sets "af", from which libmpv builds a new graph. Players also
// rebuild their graphs from "af" on their own (a new track, new audio parameters), so the engine
// restores the live values after such a rebuild, and brings "af" up to date once nothing plays.
class EqEngine final : public QObject {
    Q_OBJECT

public:
    // Failed command batches are resent every 100 ms, this many times at most between two rebuilds.
    static constexpr int maxRetries = 30;

    explicit EqEngine(EqSink& sink, ks::Clock& clock = ks::Clock::system());
    ~EqEngine() override;

    // The chain becomes the one to apply next, in place of any that waits.
    void apply(EqChain chain);
    // A player may have rebuilt its graph from "af".
    void rebuilt();

    // The chain the players were last brought to, and the "af" last set on them.
    const EqChain& current() const { return current_; }
    const QString& appliedText() const { return applied_; }

private:
    void start();
    QCoro::Task<void> drain();
    void settleLater(qint64 delayMs = 400);
    void settle();
    void cancelTimers();

    EqSink& sink_;
    EqChain current_ = EqChain::empty();
    std::optional<EqChain> pending_;
    QString applied_;
    bool rebuildWanted_ = false;
    bool resendWanted_ = false;
    int retries_ = 0;
    bool draining_ = false;
    std::unique_ptr<ks::ClockTimer> settleTimer_;
    std::unique_ptr<ks::ClockTimer> retryTimer_;
};

} // namespace app
