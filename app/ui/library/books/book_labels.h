#pragma once

#include "ks_core/models/time_values.h"

#include <QList>
#include <QString>

#include <optional>

namespace app {

class PlayerService;

// How the audiobook controls write a speed, the sleep timer and the time left in a book, and the
// speeds and sleep times they offer.
class BookLabels {
public:
    // The speeds of the speed menu, slowest first.
    static const QList<double>& speedSteps();
    // The sleep timer's durations in minutes.
    static const QList<int>& sleepMinutes();
    // One turn of the wheel over the speed button moves the speed this much.
    static constexpr double wheelStep = 0.05;
    // A speed this close to another counts as the same (a step of the menu, or normal speed).
    static constexpr double sameSpeed = 0.001;

    // The speed with two decimals, its trailing zeros and point dropped, and "×": 1×, 1.25×.
    static QString speedLabel(double speed);
    // The label when shorter than five characters, else without its "×": 1.5×, 2×, 1.25.
    static QString speedShort(double speed);
    // The speed one wheel step up or down from `speed`, on the grid of wheel steps.
    static double wheelSpeed(double speed, bool up);
    // "End of chapter" for the chapter timer; none without a timer; "<m> min" (whole minutes
    // rounded up) from a minute left on, else "Under a minute".
    static std::optional<QString> sleepLabel(const PlayerService& player);
    static std::optional<QString> sleepLabel(bool atChapterEnd, std::optional<ks::Duration> left);
    // A duration of the sleep menu: "<n> minutes", "1 hour", "1.5 hours".
    static QString sleepChoice(int minutes);
    // "<length> left" from a minute on, else "Under a minute left".
    static QString bookLeftLabel(ks::Duration left);
};

} // namespace app
