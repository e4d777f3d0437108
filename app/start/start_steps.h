#pragma once

#include <QList>
#include <QString>

namespace app {

// One step of the start, in its fixed place. `owner` names the part of the program that makes
// the step's objects when this version does not have them yet; the start then records the step
// as waiting for that part, in its place, and does nothing for it.
struct StartStep {
    int number = 0;
    QString what;
    QString owner; // empty: this version runs the step
};

// The 64 steps of the start in order.
const QList<StartStep>& startSteps();

// What the start did with one step.
struct StepDone {
    int number = 0;
    bool ran = false; // false: waiting for its owner
    friend bool operator==(const StepDone&, const StepDone&) = default;
};

} // namespace app
