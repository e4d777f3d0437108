#pragma once

#include "ks_core/base/clock.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace app {

// Turns two clicks less than 350 ms apart into one double click, by the wall clock: a single
// click never acts, and a third quick click starts a new pair. The bookshelf's rows use it in
// place of the platform's double-click.
class DoubleClickGate : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    static constexpr qint64 withinMs = 350;

    explicit DoubleClickGate(QObject* parent = nullptr);

    // Whether this click completes a double click.
    Q_INVOKABLE bool click();
    void setClock(ks::Clock& clock) { clock_ = &clock; }
    // The clock every gate made from now on reads (tests give a fake one); none: the system's.
    static void useClock(ks::Clock* clock);

private:
    ks::Clock* clock_;
    std::optional<qint64> last_;
};

} // namespace app
