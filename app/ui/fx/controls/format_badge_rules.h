#pragma once

#include "app/state/format_tier.h"

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace app {

// The four settings every format badge follows; a badge without a settings store has them all on.
struct FormatBadgeSettings {
    bool show = true;       // "format.show"
    bool bitrate = true;    // "format.bitrate"
    bool sampleRate = true; // "format.sampleRate"
    bool colours = true;    // "format.colours"
};

struct FormatParts {
    QString main;                 // "FLAC 24/96", "MP3 44.1", or empty without a codec
    std::optional<QString> extra; // the bit rate as bare digits
    bool operator==(const FormatParts&) const = default;
};

// The texts of a format: the upper-cased codec with depth and rate, and the bit rate apart.
FormatParts formatPartsFor(std::optional<qint64> bitDepth, const std::optional<QString>& codec,
                           std::optional<qint64> sampleRate, bool withRate, std::optional<qint64> bitrate = {},
                           bool showBitrate = true);
// The one-line form ("FLAC 24/96", "MP3 44.1"): rate included, no bit rate; empty without a codec.
QString formatLabelFor(std::optional<qint64> bitDepth, const std::optional<QString>& codec,
                       std::optional<qint64> sampleRate);
// The numbers part's text: "24/96·2304", the extra alone, or the numbers alone.
QString formatNumbersText(const QString& numbers, const std::optional<QString>& extra);

enum class BadgeFrame { none, solid, dashed };

// One form the badge can take: the numbers text beside the cap and the bit rate, if any.
struct BadgePiece {
    QString numbers;
    std::optional<QString> extra;
    bool hasNumbersPart() const { return !numbers.isEmpty() || extra.has_value(); }
    QString numbersText() const { return formatNumbersText(numbers, extra); }
    bool operator==(const BadgePiece&) const = default;
};

// Everything a badge draws, decided from the track's format and the settings.
struct FormatBadgeLook {
    bool empty = true; // format badges off, or no codec: a box of zero size
    QString cap;       // the upper-cased codec
    QColor capFill;
    QColor capInk;
    FormatTier tier = FormatTier::lossy;
    QColor numbersColour;
    std::optional<QColor> wash; // behind hi-res numbers only
    QMarginsF numbersPadding;
    BadgeFrame frame = BadgeFrame::none;
    // The full form first; with `fit`, the narrower ones in the order they are tried. The last
    // one may be the cap alone (a piece without numbers part).
    QList<BadgePiece> forms;

    static FormatBadgeLook of(const std::optional<QString>& codec, std::optional<qint64> bitrate,
                              std::optional<qint64> sampleRate, std::optional<qint64> bitDepth, bool outline,
                              const FormatBadgeSettings& settings);
};

} // namespace app
