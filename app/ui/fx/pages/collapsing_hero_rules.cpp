/*
 * Computes the sizes, opacities and gradient stops of a collapsing header from its collapse
 * fraction, and measures how bright its photo is. The rules are pure static functions; FxHero
 * forwards to them and turns optionals and structs into values QML can read, such as -1 or a map.
 * Brightness takes a longer path: measure loads a small picture asynchronously, lightOf reduces it
 * to one number, and the result stays in a table shared by the process. A view reads that table
 * first and then waits for lightMeasured.
 */
#include "app/ui/fx/pages/collapsing_hero_rules.h"

#include "app/ui/fx/art/fx_art_images.h"

#include <QEasingCurve>
#include <QPointF>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <vector>

namespace app {

namespace {

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// Eases like a CSS cubic-bezier: the two control points are given, the ends are fixed at (0, 0)
// and (1, 1), and progress is the x for which y is returned.
double bezier(double x1, double y1, double x2, double y2, double progress) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve.valueForProgress(clamp01(progress));
}

double heroEaseOut(double v) { return bezier(0, 0, 0.58, 1, v); }
double easeInOut(double v) { return bezier(0.42, 0, 0.58, 1, v); }
double sineInOut(double v) { return bezier(0.445, 0.05, 0.55, 0.95, v); }

// Brightness of photos, shared by every hero of the process; measurements in flight.
QHash<QString, double>& lights() {
    static QHash<QString, double> made;
    return made;
}
QSet<QString>& measuring() {
    static QSet<QString> made;
    return made;
}

} // namespace

double CollapsingHeroRules::fraction(double expanded, double height) {
    // An expanded height no larger than the bar leaves nothing to collapse; returning here also
    // keeps the divisor below positive. With expanded 400 and height 240 the fraction is 160 / 320
    // = 0.5.
    if (expanded <= barHeight) return 1;
    return clamp01((expanded - height) / (expanded - barHeight));
}

double CollapsingHeroRules::photoAt(double t) { return std::clamp(1 - t / 0.8, 0.0, 1.0); }

double CollapsingHeroRules::seam(double y, double devicePixelRatio) {
    // Rounds down to a whole device pixel, so that an edge placed here is not blended across two.
    // For y = 10.5 at a ratio of 1.25: floor(13.125) / 1.25 = 10.4.
    return std::floor(y * devicePixelRatio) / devicePixelRatio;
}

CollapsingHeroRules::Fold CollapsingHeroRules::eyebrow(double t) {
    // Opacity reaches 0 at t = 0.35, while the size still has 0.3 of its extent left, so the part
    // is invisible before its room closes at 0.5.
    return {1 - clamp01(t / 0.5), 1 - clamp01(t / 0.35)};
}

CollapsingHeroRules::Fold CollapsingHeroRules::details(double t) { return eyebrow(t); }

CollapsingHeroRules::Fold CollapsingHeroRules::actions(double t) {
    // Fading starts at 0.5 and the room closes between 0.6 and 0.7; at t = 0.6 the part is half
    // transparent but still full size.
    return {1 - clamp01((t - 0.6) / 0.1), 1 - clamp01((t - 0.5) / 0.2)};
}

CollapsingHeroRules::Fold CollapsingHeroRules::barActions(double t) {
    // These grow in as the actions above fade: full width by t = 0.6, full opacity by 0.8.
    return {easeInOut(clamp01((t - 0.5) / 0.1)), heroEaseOut(clamp01((t - 0.5) / 0.3))};
}

std::optional<double> CollapsingHeroRules::libraryTag(double t) {
    if (t >= 0.35) return std::nullopt;
    return 1 - t / 0.35;
}

int CollapsingHeroRules::titleLines(double t) { return t < 0.5 ? 2 : 1; }

double CollapsingHeroRules::titleSize(double heroSize, double t) { return lerp(heroSize, 24, t); }

double CollapsingHeroRules::artEdge(double artSize, double t) { return lerp(artSize, 48, t); }

// Scrim alpha at the hero's bottom edge when expanded. It equals the curve of heroFade at f = 1
// and that of spillFade at i = 0, which makes the two gradients meet without a step; change the
// three formulas together. For expanded = 240 the curve is read at 180 / 360 = 0.5.
double CollapsingHeroRules::ground(double expanded) {
    return sineInOut(clamp01(0.75 * expanded / (0.75 * expanded + spill)));
}

QList<CollapsingHeroRules::Stop> CollapsingHeroRules::heroFade(double expanded, double t, std::optional<double> over) {
    const double E = expanded;
    // With a current height given, the gradient covers 2 px more than that height, so the stops
    // are squeezed into its share: 238 / 240 for a height of 238. The extra stop below then holds
    // the last alpha over those 2 px.
    const double k = over ? *over / (2 + *over) : 1.0;
    QList<Stop> stops;
    for (int i = 0; i <= 12; ++i) {
        const double f = i / 12.0;
        const double curve = sineInOut(clamp01((E * f - 0.25 * E) / (spill + E - 0.25 * E)));
        // The eased curve stays at 0 for the top quarter when expanded and turns into a straight 0
        // to 1 ramp as t reaches 1.
        stops << Stop{f * k, lerp(curve, f, t)};
    }
    if (over) stops << Stop{1.0, lerp(ground(E), 1, t)};
    return stops;
}

QList<CollapsingHeroRules::Stop> CollapsingHeroRules::spillFade(double expanded, double t) {
    const double E = expanded;
    QList<Stop> stops;
    stops << Stop{0, lerp(ground(E), 1, t)};
    for (int i = 0; i <= 12; ++i) {
        const double u = sineInOut(clamp01((15.0 * i + 0.75 * E) / (0.75 * E + spill)));
        // The first 2 of the 182 px hold the starting alpha, then 12 steps of 15 px lead to
        // position 1, where the alpha is 1 for any t.
        stops << Stop{(2 + 15.0 * i) / 182, u * (1 - t) + t};
    }
    return stops;
}

double CollapsingHeroRules::dimFor(double light) {
    const double d = std::abs(light - panelLuma);
    if (d <= 0.25) return 0;
    // Shrinks the distance from the panel's luma to 0.25: at d = 0.5 the dim is 0.5, and 0.5 × (1
    // - 0.5) = 0.25. From about d = 0.735 the cap of 0.66 applies, so very bright photos stay
    // further away.
    return std::clamp(1 - 0.25 / d, 0.0, 0.66);
}

std::optional<double> CollapsingHeroRules::lightOf(const QByteArray& rgba) {
    std::vector<double> lumas;
    const auto* bytes = reinterpret_cast<const uchar*>(rgba.constData());
    for (qsizetype i = 0; i + 3 < rgba.size(); i += 4) {
        if (bytes[i + 3] < 128) continue;
        lumas.push_back(0.2126 * bytes[i] / 255 + 0.7152 * bytes[i + 1] / 255 + 0.0722 * bytes[i + 2] / 255);
    }
    if (lumas.empty()) return std::nullopt;
    std::sort(lumas.begin(), lumas.end());
    // Nearest rank without interpolation: 11 counted pixels give index 8, the ninth darkest.
    return lumas[size_t(std::lround((lumas.size() - 1) * 0.8))];
}

double CollapsingHeroRules::foldRoom(double heroFold, double before, double viewport) {
    if (before <= viewport) return 0;
    // Without extra room the page scrolls by before - viewport. With heroFold 300, before 900 and
    // viewport 800 that is 100, so 200 is added. The inner max keeps the clamp's bounds in order
    // for a negative fold.
    return std::clamp(viewport + heroFold - before, 0.0, std::max(0.0, heroFold));
}

void HeroSpillLink::set(const QUrl& photo, double extent) {
    if (extent == extent_ && photo == photo_) return;
    // Both values are stored before the one signal, so a listener never reads a new extent with an
    // old photo.
    extent_ = extent;
    photo_ = photo;
    emit changed();
}

double FxHero::fraction(double expanded, double height) const { return CollapsingHeroRules::fraction(expanded, height); }
double FxHero::photoAt(double t) const { return CollapsingHeroRules::photoAt(t); }
double FxHero::seam(double y, double devicePixelRatio) const { return CollapsingHeroRules::seam(y, devicePixelRatio); }

// A part name that matches none of the three gives the bar's fold.
QVariantMap FxHero::fold(const QString& part, double t) const {
    CollapsingHeroRules::Fold fold;
    if (part == QLatin1String("eyebrow")) fold = CollapsingHeroRules::eyebrow(t);
    else if (part == QLatin1String("details")) fold = CollapsingHeroRules::details(t);
    else if (part == QLatin1String("actions")) fold = CollapsingHeroRules::actions(t);
    else fold = CollapsingHeroRules::barActions(t);
    return {{QStringLiteral("size"), fold.size}, {QStringLiteral("opacity"), fold.opacity}};
}

double FxHero::libraryTag(double t) const { return CollapsingHeroRules::libraryTag(t).value_or(-1); }
int FxHero::titleLines(double t) const { return CollapsingHeroRules::titleLines(t); }
double FxHero::titleSize(double heroSize, double t) const { return CollapsingHeroRules::titleSize(heroSize, t); }
double FxHero::artEdge(double artSize, double t) const { return CollapsingHeroRules::artEdge(artSize, t); }

namespace {
QVariantList stopsList(const QList<CollapsingHeroRules::Stop>& stops) {
    QVariantList list;
    for (const auto& stop : stops)
        list << QVariantMap{{QStringLiteral("position"), stop.position}, {QStringLiteral("alpha"), stop.alpha}};
    return list;
}
} // namespace

QVariantList FxHero::heroFade(double expanded, double t, double over) const {
    return stopsList(CollapsingHeroRules::heroFade(expanded, t, over < 0 ? std::nullopt : std::optional<double>(over)));
}

QVariantList FxHero::spillFade(double expanded, double t) const {
    return stopsList(CollapsingHeroRules::spillFade(expanded, t));
}

double FxHero::dimFor(double light) const { return CollapsingHeroRules::dimFor(light); }

double FxHero::foldRoom(double heroFold, double before, double viewport) const {
    return CollapsingHeroRules::foldRoom(heroFold, before, viewport);
}

double FxHero::lightOf(const QUrl& photo) const {
    return lights().value(photo.toString(), -1);
}

// Does nothing for an empty address, a photo already measured or one in flight. A known photo
// sends no signal, so callers read lightOf as well.
void FxHero::measure(const QUrl& photo) {
    const QString name = photo.toString();
    if (photo.isEmpty() || lights().contains(name) || measuring().contains(name)) return;
    measuring().insert(name);
    QPointer<FxHero> self(this);
    FxArtImages::shared().load({photo, 48}, [self, photo, name](const QImage& image, const QString&) {
        // A failed or empty measurement is forgotten, so that a later request measures again.
        measuring().remove(name);
        if (image.isNull()) return;
        // Four bytes per pixel leave no padding at the row ends, so the whole buffer can be read
        // as one run of pixels in R, G, B, A order.
        const QImage pixels = image.convertToFormat(QImage::Format_RGBA8888);
        const auto light = CollapsingHeroRules::lightOf(
            QByteArray(reinterpret_cast<const char*>(pixels.constBits()), pixels.sizeInBytes()));
        if (!light) return;
        lights().insert(name, *light);
        // The value is kept even if the hero that asked has been destroyed; only the signal needs
        // it alive.
        if (self) emit self->lightMeasured(photo);
    });
}

bool FxHero::isCached(const QUrl& photo, const QVariant& decodeWidth) const {
    return FxArtImages::shared().isCached({photo, decodeWidth.isValid() ? decodeWidth.toInt() : 0});
}

} // namespace app
