/*
 * Decides what a format badge says and how it looks, without drawing anything. The texts are
 * composed first from codec, depth, rate and bit rate; the look then takes its colours and frame
 * from the format's tier and codec family, and lists ever narrower forms by composing the texts
 * again without the sample rate.
 */
#include "app/ui/fx/controls/format_badge_rules.h"

#include "app/theme/codec_family.h"
#include "app/theme/fx_colors.h"

namespace app {

namespace {

QString rateText(qint64 sampleRate) {
    if (sampleRate % 1000 == 0) return QString::number(sampleRate / 1000);
    // One decimal of the binary value: 22,050 Hz reads 22.1, 11,025 Hz reads 11.0.
    return QString::number(double(sampleRate) / 1000.0, 'f', 1);
}

// Takes the codec off the front to leave the numbers: "FLAC 24/96" with cap "FLAC" gives "24/96",
// and a bare "MP3" gives an empty string.
QString numbersOf(const QString& main, const QString& cap) {
    QString rest = main;
    if (rest.startsWith(cap)) rest.remove(0, cap.size());
    return rest.trimmed();
}

} // namespace

FormatParts formatPartsFor(std::optional<qint64> bitDepth, const std::optional<QString>& codec,
                           std::optional<qint64> sampleRate, bool withRate, std::optional<qint64> bitrate,
                           bool showBitrate) {
    const QString name = codec.value_or(QString()).toUpper();
    if (name.isEmpty()) return {};
    std::optional<QString> rate;
    if (withRate && sampleRate.value_or(0) >= 1) rate = rateText(*sampleRate);
    std::optional<qint64> depth;
    // A lossy format shows no bit depth even when one is given. Here and for both rates, a value
    // below 1 counts as missing.
    if (formatTierOf(bitDepth, codec, sampleRate) != FormatTier::lossy && bitDepth.value_or(0) >= 1) depth = bitDepth;
    QString suffix;
    // Depth 24 at 96,000 Hz gives " 24/96", the rate alone " 96", and the depth alone " 24-bit",
    // where the unit keeps it from being read as a rate.
    if (depth && rate) suffix = QStringLiteral(" %1/%2").arg(*depth).arg(*rate);
    else if (rate) suffix = QLatin1Char(' ') + *rate;
    else if (depth) suffix = QStringLiteral(" %1-bit").arg(*depth);
    FormatParts parts{name + suffix, std::nullopt};
    if (showBitrate && bitrate.value_or(0) >= 1) parts.extra = QString::number(*bitrate);
    return parts;
}

QString formatLabelFor(std::optional<qint64> bitDepth, const std::optional<QString>& codec,
                       std::optional<qint64> sampleRate) {
    return formatPartsFor(bitDepth, codec, sampleRate, true, std::nullopt, false).main;
}

QString formatNumbersText(const QString& numbers, const std::optional<QString>& extra) {
    if (!extra) return numbers;
    if (numbers.isEmpty()) return *extra;
    return numbers + QStringLiteral("·") + *extra;
}

FormatBadgeLook FormatBadgeLook::of(const std::optional<QString>& codec, std::optional<qint64> bitrate,
                                    std::optional<qint64> sampleRate, std::optional<qint64> bitDepth, bool outline,
                                    const FormatBadgeSettings& settings) {
    FormatBadgeLook look;
    const FormatParts parts = formatPartsFor(bitDepth, codec, sampleRate, settings.sampleRate, bitrate,
                                             settings.bitrate);
    // Returns the default look, whose `empty` is true and whose `forms` has no entries.
    if (!settings.show || parts.main.isEmpty()) return look;
    look.empty = false;
    look.cap = codec.value_or(QString()).toUpper();
    const FxColors& colours = FxColors::standard();
    const CodecFamily family = settings.colours ? codecFamilyOf(codec) : CodecFamily::other;
    const FxCap& cap = colours.cap(family);
    look.capFill = cap.fill;
    look.capInk = cap.ink;
    look.tier = formatTierOf(bitDepth, codec, sampleRate);
    switch (look.tier) {
    case FormatTier::hiRes:
        look.numbersColour = cap.hiRes.value_or(colours.lime);
        look.wash = cap.hiResWash.value_or(colours.limeWash);
        break;
    case FormatTier::lossless: look.numbersColour = colours.sub; break;
    case FormatTier::lossy: look.numbersColour = colours.dim; break;
    }
    // Right padding is only needed where a wash or frame has an edge to keep clear of.
    const bool padRight = outline || look.tier == FormatTier::hiRes;
    look.numbersPadding = QMarginsF(5, 3, padRight ? 5 : 0, 3);
    if (look.tier != FormatTier::hiRes && outline)
        look.frame = look.tier == FormatTier::lossy ? BadgeFrame::dashed : BadgeFrame::solid;

    const QString numbers = numbersOf(parts.main, look.cap);
    const QString narrower =
        numbersOf(formatPartsFor(bitDepth, codec, sampleRate, false, bitrate, settings.bitrate).main, look.cap);
    // FLAC 24/96 at 2304 gives "24/96·2304", "24-bit·2304", "24-bit", then the cap alone. MP3 44.1
    // at 320 gives "44.1·320", "320", then the cap alone.
    QList<BadgePiece> candidates{{numbers, parts.extra}, {narrower, parts.extra}};
    if (!narrower.isEmpty()) candidates.append({narrower, std::nullopt});
    candidates.append({QString(), std::nullopt});
    for (BadgePiece piece : candidates) {
        if (!piece.hasNumbersPart()) piece = BadgePiece{};
        // Equal forms are listed once, for instance when the sample rate setting is off and the
        // first two candidates match.
        if (!look.forms.contains(piece)) look.forms.append(piece);
    }
    return look;
}

} // namespace app
