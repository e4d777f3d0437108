#pragma once

#include "ks_core/base/clock.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace app {

// When a tooltip shows: 500 ms after the pointer rests on its anchor, or 40 ms when a tip was
// hidden less than 400 ms ago, so tips of neighbouring controls follow each other quickly.
// Leaving the anchor or pressing on it hides the tip. The time a tip was last hidden is shared
// by every tip of the process. UI thread only.
class FxTipState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool showing READ showing NOTIFY showingChanged)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)

public:
    static constexpr int restMs = 500;
    static constexpr int followMs = 40;
    static constexpr int followWindowMs = 400;

    explicit FxTipState(QObject* parent = nullptr);
    FxTipState(ks::Clock& clock, QObject* parent = nullptr);
    ~FxTipState() override;

    bool showing() const { return showing_; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);

    Q_INVOKABLE void enter();
    Q_INVOKABLE void leave();
    Q_INVOKABLE void press() { leave(); }

    // Forgets when a tip was last hidden (tests start from a process with no tip seen).
    static void forgetLastHidden();

signals:
    void showingChanged();
    void enabledChanged();

private:
    void setShowing(bool on);

    ks::Clock& clock_;
    std::unique_ptr<ks::ClockTimer> timer_;
    bool showing_ = false;
    bool enabled_ = true;
};

} // namespace app
