/*
 * Puts the rules for format badges, stars, cover art and track rows within reach of callers that
 * deal in variants, strings and maps. A call turns its input into typed values, asks the rule
 * function and packs the answer into a plain value, list or map. The objects themselves hold no
 * state here: the press memory and the time a peek was last hidden are static, so all instances
 * share them.
 */
#include "app/ui/fx/rows/fx_views.h"

#include "app/state/app_settings.h"
#include "app/state/settings_enums.h"
#include "app/state/track_column.h"
#include "app/theme/fx_colors.h"
#include "app/ui/fx/art/art_peek_layout.h"
#include "app/ui/fx/controls/format_badge_rules.h"
#include "app/ui/fx/art/fx_art_images.h"
#include "app/ui/fx/controls/star_rating_rules.h"
#include "app/ui/fx/rows/track_row_rules.h"
#include "ks_core/base/thousands.h"

#include <QUrl>

namespace app {

namespace {

// Absent is kept apart from 0: a null variant of a number type would convert to 0, so it is caught
// before the conversion. Text that is not a number gives none as well.
std::optional<qint64> numberOf(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return std::nullopt;
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

// Only an absent value gives none; an empty string stays a text.
std::optional<QString> textOf(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return std::nullopt;
    return value.toString();
}

// A width of 0 or less counts as not given. artSource and evictArt then both put 0 into the
// picture's key.
std::optional<int> widthOf(const QVariant& value) {
    const auto number = numberOf(value);
    if (!number || *number <= 0) return std::nullopt;
    return int(*number);
}

// Names that are no column are dropped, so the result can be shorter than `names`, and positions
// match the input only when every name is known.
QList<TrackColumn> columnsOf(const QStringList& names) {
    QList<TrackColumn> columns;
    for (const QString& name : names)
        if (const auto column = enumFromString<TrackColumn>(name)) columns << *column;
    return columns;
}

// Without an object the struct's own defaults apply. An object other than AppSettings is read by
// property name, and a flag it does not have counts as true, so a plain object with just the flags
// of interest will do.
FormatBadgeSettings settingsOf(QObject* settings) {
    FormatBadgeSettings read;
    if (!settings) return read;
    // The program's settings keep the four flags behind getters, not properties.
    if (const auto* app = qobject_cast<const AppSettings*>(settings)) {
        read.show = app->showFormat();
        read.bitrate = app->showFormatBitrate();
        read.sampleRate = app->showFormatSampleRate();
        read.colours = app->formatColours();
        return read;
    }
    const auto flag = [&](const char* name, bool fallback) {
        const QVariant value = settings->property(name);
        return value.isValid() ? value.toBool() : fallback;
    };
    read.show = flag("showFormat", true);
    read.bitrate = flag("showFormatBitrate", true);
    read.sampleRate = flag("showFormatSampleRate", true);
    read.colours = flag("formatColours", true);
    return read;
}

QString tierName(FormatTier tier) {
    switch (tier) {
    case FormatTier::hiRes: return QStringLiteral("hiRes");
    case FormatTier::lossless: return QStringLiteral("lossless");
    case FormatTier::lossy: break;
    }
    // Also the answer for a value the switch does not list.
    return QStringLiteral("lossy");
}

QString frameName(BadgeFrame frame) {
    switch (frame) {
    case BadgeFrame::solid: return QStringLiteral("solid");
    case BadgeFrame::dashed: return QStringLiteral("dashed");
    case BadgeFrame::none: break;
    }
    return QStringLiteral("none");
}

// Empty until setPressClock fills it; while it is empty, trackPressed uses the shared memory. It
// is handed out by reference so that it can be replaced.
std::unique_ptr<TrackPressMemory>& pressMemory() {
    static std::unique_ptr<TrackPressMemory> memory;
    return memory;
}

// Empty until a peek has been hidden for the first time, so the very first one waits the full
// delay.
std::optional<qint64>& lastPeekHiddenMs() {
    static std::optional<qint64> at;
    return at;
}

} // namespace

FxViews::FxViews(QObject* parent) : QObject(parent) {}

QVariantMap FxViews::formatBadge(const QVariant& codec, const QVariant& bitrate, const QVariant& sampleRate,
                                 const QVariant& bitDepth, bool outline, QObject* settings) const {
    const FormatBadgeLook look = FormatBadgeLook::of(textOf(codec), numberOf(bitrate), numberOf(sampleRate),
                                                     numberOf(bitDepth), outline, settingsOf(settings));
    QVariantList forms;
    for (const BadgePiece& piece : look.forms) {
        // A piece without an extra gives an invalid variant, which a reader can tell from an extra
        // that is there but empty or 0.
        forms << QVariantMap{{QStringLiteral("numbers"), piece.numbers},
                             {QStringLiteral("extra"), piece.extra ? QVariant(*piece.extra) : QVariant()},
                             {QStringLiteral("text"), piece.numbersText()},
                             {QStringLiteral("hasNumbers"), piece.hasNumbersPart()}};
    }
    // Without a wash the colour is transparent, so painting it regardless of `hasWash` shows
    // nothing.
    return {
        {QStringLiteral("empty"), look.empty},
        {QStringLiteral("cap"), look.cap},
        {QStringLiteral("capFill"), look.capFill},
        {QStringLiteral("capInk"), look.capInk},
        {QStringLiteral("tier"), tierName(look.tier)},
        {QStringLiteral("numbersColour"), look.numbersColour},
        {QStringLiteral("wash"), look.wash.value_or(QColor(Qt::transparent))},
        {QStringLiteral("hasWash"), look.wash.has_value()},
        {QStringLiteral("padLeft"), look.numbersPadding.left()},
        {QStringLiteral("padTop"), look.numbersPadding.top()},
        {QStringLiteral("padRight"), look.numbersPadding.right()},
        {QStringLiteral("padBottom"), look.numbersPadding.bottom()},
        {QStringLiteral("frame"), frameName(look.frame)},
        {QStringLiteral("forms"), forms},
    };
}

QString FxViews::formatLabel(const QVariant& bitDepth, const QVariant& codec, const QVariant& sampleRate) const {
    return formatLabelFor(numberOf(bitDepth), textOf(codec), numberOf(sampleRate));
}

QString FxViews::countFigure(qint64 count) const { return ks::thousands(count); }

QString FxViews::starsText(double rating) const {
    return star_rating::starsText(rating);
}

QString FxViews::starsFigure(double rating) const {
    return star_rating::starsFigure(rating);
}

int FxViews::clampedRating(double rating) const {
    return star_rating::clampedRating(rating);
}

int FxViews::ratingAt(double x, double size, double gap) const {
    return star_rating::ratingAt(x, size, gap);
}

int FxViews::ratingAfterPick(double picked, double current) const {
    return star_rating::ratingAfterPick(picked, current);
}

int FxViews::ratingAfterKey(int key, double current) const {
    // -1 tells the caller that the rule gave no rating for this key.
    return star_rating::ratingAfterKey(key, current).value_or(-1);
}

QVariantMap FxViews::starRow(int rating, bool preview) const {
    const FxColors& c = FxColors::standard();
    QColor lit = c.accentSoft;
    // The preview's 0.75 replaces the accent's own alpha and touches only lit stars; the others
    // keep the dim colour.
    if (preview) lit.setAlphaF(0.75);
    QStringList glyphs;
    QVariantList colours;
    for (int i = 0; i < 5; ++i) {
        // Glyph and colour are added in the same pass, so entry i of both lists describes the same
        // star.
        switch (star_rating::glyphOf(i, rating)) {
        case star_rating::StarGlyph::filled: glyphs << QStringLiteral("filled"); break;
        case star_rating::StarGlyph::half: glyphs << QStringLiteral("half"); break;
        case star_rating::StarGlyph::outlined: glyphs << QStringLiteral("outlined"); break;
        }
        colours << (star_rating::isLit(i, rating) ? lit : c.dim);
    }
    return {{QStringLiteral("glyphs"), glyphs}, {QStringLiteral("colors"), colours}};
}

QPointF FxViews::starPickerPosition(QPointF anchor, QSizeF overlay) const {
    return star_rating::pickerPosition(anchor, overlay);
}

// No width comes back as an invalid variant, which artSource accepts as it is and reads as no
// width.
QVariant FxViews::decodeWidthFor(double logicalWidth, double devicePixelRatio) const {
    const auto width = fxDecodeWidthFor(logicalWidth, devicePixelRatio);
    return width ? QVariant(*width) : QVariant();
}

QString FxViews::artSource(const QString& address, const QVariant& decodeWidth) const {
    if (address.isEmpty()) return {};
    const QUrl url(address);
    const std::optional<int> width = widthOf(decodeWidth);
    // A held picture (a now-playing cover) is read at once, so it shows on the first frame.
    if (FxArtImages::shared().isHeld({url, width.value_or(0)})) return fxHeldArtSource(url, width);
    return fxArtSource(url, width);
}

// Needs the same width that artSource was given, or the key names another entry. Null, 0 and
// negative widths all give the same key.
void FxViews::evictArt(const QString& address, const QVariant& decodeWidth) const {
    if (address.isEmpty()) return;
    FxArtImages::shared().evict({QUrl(address), widthOf(decodeWidth).value_or(0)});
}

QVariantMap FxViews::artPeekPlacement(const QRectF& cover, QSizeF overlay) const {
    const ArtPeekPlacement placement = placeArtPeek(cover, overlay);
    return {{QStringLiteral("x"), placement.position.x()},
            {QStringLiteral("y"), placement.position.y()},
            {QStringLiteral("onLeft"), placement.onLeft},
            {QStringLiteral("arrowY"), placement.arrowY}};
}

// Going from one cover to the next opens the next peek quickly. With the last one hidden at 1000
// ms, a call at 1399 gives 40 and a call at 1400 gives 300. The clock is monotonic, so a change of
// the system time does not disturb the gap.
int FxViews::artPeekDelay() const {
    const auto& hidden = lastPeekHiddenMs();
    if (hidden && ks::Clock::system().monotonicMs() - *hidden < 400) return 40;
    return 300;
}

// Has to be called at each hide, since artPeekDelay measures from the latest call.
void FxViews::artPeekHidden() const {
    lastPeekHiddenMs() = ks::Clock::system().monotonicMs();
}

QColor FxViews::trackTitleColour(bool playingOrCurrent, bool off) const {
    // The `app::` is needed: without it the name finds this method first, which would call itself
    // without end.
    return app::trackTitleColour(playingOrCurrent, off);
}

QVariantList FxViews::trackColumnWidths(const QStringList& columns, double width) const {
    QVariantList widths;
    for (double w : app::trackColumnWidths(columnsOf(columns), width)) widths << w;
    return widths;
}

bool FxViews::trackColumnFixed(const QString& column) const {
    const auto parsed = enumFromString<TrackColumn>(column);
    // An unknown name is reported as not fixed; the test of `parsed` comes first because it is
    // dereferenced right after.
    return parsed && trackColumnSpace(*parsed).width.has_value();
}

QVariantMap FxViews::trackHeading(const QString& column, const QString& sortColumn, bool ascending,
                                  const QStringList& columns) const {
    const auto parsed = enumFromString<TrackColumn>(column);
    // An empty map, without any of the keys below, is the answer for a name that is no column.
    if (!parsed) return {};
    TrackSort sort;
    // A sort name that is no column leaves the sort without one; the heading is still built.
    sort.column = enumFromString<TrackColumn>(sortColumn);
    sort.ascending = ascending;
    const TrackHeadingCell cell = trackHeadingCell(*parsed, sort, columnsOf(columns));
    // A cell without a direction reports `ascending` as true, so that value alone does not show
    // that one was set.
    return {{QStringLiteral("text"), cell.text},
            {QStringLiteral("active"), cell.active},
            {QStringLiteral("ascending"), cell.ascending.value_or(true)},
            {QStringLiteral("alignRight"), cell.alignRight}};
}

bool FxViews::trackPressed(const QString& trackId) const {
    // Chosen anew at each press, so a memory set by setPressClock is used from the next press on,
    // by all instances.
    TrackPressMemory& memory = pressMemory() ? *pressMemory() : TrackPressMemory::shared();
    return memory.press(trackId);
}

// Swaps in a new memory, so presses noted by the earlier one no longer count toward the next.
void FxViews::setPressClock(ks::Clock& clock) {
    pressMemory() = std::make_unique<TrackPressMemory>(clock);
}

} // namespace app
