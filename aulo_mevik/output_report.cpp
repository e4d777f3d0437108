/*
 * Writes a report as a single line of text, and builds the report that stands for a player that
 * has gone.
 */
#include "aulo_mevik/output_report.h"

namespace aulo {
namespace {

QString text(const std::optional<int>& value) { return value ? QString::number(*value) : QStringLiteral("null"); }
QString text(const std::optional<QString>& value) { return value ? *value : QStringLiteral("null"); }

} // namespace

// Flags appear only when set, while unknown rates and formats are written as "null":
// "OutputReport(p1 alsa playing 44100 null -> 48000 s16, volume 100)".
QString OutputReport::toString() const {
    QString out = QStringLiteral("OutputReport(") + playerId + QLatin1Char(' ') + device;
    if (exclusive) out += QStringLiteral(" exclusive");
    if (refused) out += QStringLiteral(" refused");
    if (playing) out += QStringLiteral(" playing");
    out += QLatin1Char(' ') + text(sourceRate) + QLatin1Char(' ') + text(sourceFormat) + QStringLiteral(" -> ") +
           text(outputRate) + QLatin1Char(' ') + text(outputFormat) + QStringLiteral(", volume ") +
           QString::number(volume);
    if (filters) out += QStringLiteral(", filters");
    return out + QLatin1Char(')');
}

// Everything but the id keeps its default, so the device is empty and noDevice() is false.
OutputReport OutputReport::gone(const QString& playerId) {
    OutputReport report;
    report.playerId = playerId;
    return report;
}

} // namespace aulo
