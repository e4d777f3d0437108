#pragma once

#include "app/ui/settings/ks/ks_screen_clock.h"

#include <QString>

#include <functional>
#include <memory>

namespace app {

// "Copied" feedback: `copy` puts a text on the system clipboard as plain text and raises the flag
// for a while; a second copy while it is up starts the while again. The flag falls only while
// its owner lives (the timer ends with it), and the text is kept nowhere but on the clipboard.
class KsCopyFlag {
public:
    KsCopyFlag(qint64 forMs, std::function<void()> changed);
    ~KsCopyFlag();

    void setClock(ks::Clock& clock);
    void copy(const QString& text);
    bool up() const { return up_; }
    void stop();

private:
    qint64 forMs_;
    std::function<void()> changed_;
    ks::Clock* clock_ = &ksScreenClock();
    std::unique_ptr<ks::ClockTimer> timer_;
    bool up_ = false;
};

} // namespace app
