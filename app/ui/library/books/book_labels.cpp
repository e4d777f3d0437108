/*
 * Holds the fixed lists of speeds and sleep times and turns speeds and durations into short texts.
 * The functions keep no state besides the two constant lists, which are built on first use. The
 * player overload of the sleep label reads the timer and hands it to the other overload, which
 * does the wording.
 */
#include "app/ui/library/books/book_labels.h"

#include "app/playback/book_player.h"
#include "app/playback/player_service.h"
#include "app/ui/fx/text/credit_lines.h"

#include <cmath>

namespace app {

const QList<double>& BookLabels::speedSteps() {
    static const QList<double> steps{0.5, 0.75, 1.0, 1.1, 1.2, 1.25, 1.3, 1.4, 1.5, 1.75, 2.0, 2.5, 3.0};
    return steps;
}

const QList<int>& BookLabels::sleepMinutes() {
    static const QList<int> minutes{5, 10, 15, 30, 45, 60, 90};
    return minutes;
}

QString BookLabels::speedLabel(double speed) {
    QString text = QString::number(speed, 'f', 2);
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    // The zeros go first and the point after them: "1.00" becomes "1." and then "1", while "1.25"
    // stays whole.
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text + QStringLiteral("×");
}

QString BookLabels::speedShort(double speed) {
    QString label = speedLabel(speed);
    // The sign counts as a character: "1.5×" has four and stays, "1.25×" has five and becomes
    // "1.25".
    if (label.size() < 5) return label;
    label.chop(1);
    return label;
}

double BookLabels::wheelSpeed(double speed, bool up) {
    // Rounding to the grid first keeps errors from adding up over many turns: 1.12 is nearest to
    // step 22, so one step up gives 23 × 0.05 = 1.15.
    const double step = std::round(speed / wheelStep);
    return (step + (up ? 1 : -1)) * wheelStep;
}

std::optional<QString> BookLabels::sleepLabel(const PlayerService& player) {
    const BookPlayer* books = player.books();
    if (!books) return std::nullopt;
    return sleepLabel(books->sleepsAtChapterEnd(), books->sleepLeft());
}

std::optional<QString> BookLabels::sleepLabel(bool atChapterEnd, std::optional<ks::Duration> left) {
    if (atChapterEnd) return QStringLiteral("End of chapter");
    if (!left) return std::nullopt;
    if (*left < std::chrono::seconds(60)) return QStringLiteral("Under a minute");
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(*left).count();
    // Adding 59 before the whole-number division rounds up: 60 seconds give 1 min, 61 seconds give
    // 2 min.
    return QStringLiteral("%1 min").arg((seconds + 59) / 60);
}

QString BookLabels::sleepChoice(int minutes) {
    if (minutes < 60) return QStringLiteral("%1 minutes").arg(minutes);
    if (minutes == 60) return QStringLiteral("1 hour");
    return QString::number(double(minutes) / 60.0) + QStringLiteral(" hours");
}

QString BookLabels::bookLeftLabel(ks::Duration left) {
    if (left < std::chrono::seconds(60)) return QStringLiteral("Under a minute left");
    return formatLength(left) + QStringLiteral(" left");
}

} // namespace app
