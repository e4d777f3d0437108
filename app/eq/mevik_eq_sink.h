#pragma once

#include "app/eq/eq_sink.h"

namespace app {

// The equalizer's sink over the libmpv bridge. A command goes to the mpv entry that carries its
// one filter: the chain labels each entry with its filter's label.
class MevikEqSink final : public EqSink {
public:
    QCoro::Task<void> setFilterString(QString af) override;
    QCoro::Task<bool> sendCommand(QString key, QString value, QString target) override;
    void keepFilterString(QString af) override;
    bool anyPlaying() const override;
};

} // namespace app
