/*
 * Plans and paints the map for one camera position. The constructor projects the scene, settles
 * which star has the focus, then plans star sprites and labels from that projection. Of the two
 * paint passes, paintUnder draws the chart and links, and paintOver the markers, selection marks,
 * planned labels and readout. Stars are only listed as sprites; neither pass draws them. Planning
 * and painting share laid-out text through the label cache, where one is given.
 */
#include "app/ui/genre_map/map_painter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace app::genre_map {

namespace {

constexpr double pi = 3.14159265358979323846;

QColor withAlpha(QRgb rgb, double alpha) {
    QColor c = QColor::fromRgba(rgb);
    c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

QColor mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// Has zero slope at both ends, so fades built on it show no edge. From 0.55 to 1 the midpoint
// 0.775 gives 0.5. The two edges must differ.
double smoothstep(double e0, double e1, double x) {
    const double y = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return y * y * (3 - 2 * y);
}

// One ray of the star's cross: a runs along it with a slow falloff, b across it with a very narrow
// one. The last factor brings it to zero at |a| = 1, so the ray isn't cut off at the image border.
double spike(double a, double b) {
    return std::exp(-std::pow(b / 0.013, 2)) / std::pow(std::abs(a) / 0.06 + 1, 1.6) * (1 - smoothstep(0.6, 1, std::abs(a)));
}

QImage render(bool halo) {
    const int n = StarSprites::side;
    QImage image(n, n, QImage::Format_RGBA8888_Premultiplied);
    for (int j = 0; j < n; ++j) {
        uchar* row = image.scanLine(j);
        for (int i = 0; i < n; ++i) {
            // Samples pixel centres in the range -1 to 1, which keeps the sprite symmetric: a side
            // of 4 would give -0.75, -0.25, 0.25 and 0.75.
            const double u = (i + 0.5) / n * 2 - 1;
            const double v = (j + 0.5) / n * 2 - 1;
            const double r = std::sqrt(u * u + v * v);
            double value = 0;
            // The halo adds a bright core, a wide skirt that fades out by r = 1, and two crossed
            // rays made by swapping the arguments of spike. The other sprite is just a small soft
            // dot.
            if (halo)
                value = (std::exp(-std::pow(r / 0.11, 2)) * 0.7 + 0.4 / std::pow(1 + std::pow(r / 0.1, 2), 1.4)) *
                            (1 - smoothstep(0.55, 1, r)) +
                        0.55 * (spike(u, v) + spike(v, u));
            else
                value = std::exp(-std::pow(r / 0.07, 2));
            // The halo's terms add up to about 2.2 at the centre, so without the clamp the byte
            // would wrap round.
            const uchar byte = uchar(std::lround(std::clamp(value, 0.0, 1.0) * 255));
            // Equal colour and alpha bytes are white in the premultiplied format, with value as
            // its opacity.
            row[i * 4] = row[i * 4 + 1] = row[i * 4 + 2] = row[i * 4 + 3] = byte;
        }
    }
    return image;
}

// Pads with zeros to three places, so 7 becomes 007.
QString padded(long value) { return QStringLiteral("%1").arg(value, 3, 10, QLatin1Char('0')); }

} // namespace

// The key alone decides a hit; text, font and alignment are read only on a miss. The returned
// reference is to the cached entry itself, not to a copy.
const LabelCache::Laid& LabelCache::get(const QString& key, const QString& text, const QFont& font, Qt::Alignment align) {
    auto found = laid_.find(key);
    if (found != laid_.end()) return *found;
    Laid laid;
    laid.text.setTextFormat(Qt::PlainText);
    laid.text.setText(text);
    const double natural = QFontMetricsF(font).horizontalAdvance(text);
    // Only text that is too wide gets a fixed width, and so wraps; shorter text keeps its natural
    // size.
    if (natural > maxWidth) laid.text.setTextWidth(maxWidth);
    QTextOption option;
    option.setAlignment(align);
    laid.text.setTextOption(option);
    // Lays the text out with this font now, after width and option are set, so that the size read
    // next is the one that will be drawn.
    laid.text.prepare(QTransform(), font);
    laid.size = laid.text.size();
    return *laid_.insert(key, laid);
}

// Keeps at most one readout in the cache. The text changes with the camera, so entries would
// otherwise pile up; a new text first evicts the old one, an unchanged text is simply found again.
const LabelCache::Laid& LabelCache::slot(const QString& text, const QFont& font) {
    const QString key = QStringLiteral("readout|") + text;
    if (!laid_.contains(key)) {
        for (auto it = laid_.begin(); it != laid_.end();)
            it = it.key().startsWith(QLatin1String("readout|")) ? laid_.erase(it) : std::next(it);
    }
    return get(key, text, font, Qt::AlignRight);
}

const StarSprites& StarSprites::get() {
    // Rendered once, on first use, and shared from then on.
    static const StarSprites sprites{render(true), render(false)};
    return sprites;
}

QFont MapPainter::baseFont() {
    QFont font(QStringLiteral("GeistMono"));
    // 10.5 logical pixels: points at the 96 dpi that logical pixels are counted in.
    font.setPointSizeF(10.5 * 72.0 / 96.0);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.3);
    font.setWeight(QFont::Medium);
    return font;
}

QString MapPainter::readout(const Camera& camera, const QString& caption) {
    // fmod keeps the sign of the yaw, hence the correction: -0.5 radians is -28.6 degrees and
    // reads as 331.
    double az = std::fmod(camera.yaw * 180 / pi, 360.0);
    if (az < 0) az += 360;
    // A negative pitch reads as positive elevation: -0.28 gives +016. The sign is written apart
    // from the number because a minus would use up one of the padded places.
    const double el = -camera.pitch * 180 / pi;
    return QStringLiteral("AZ ") + padded(std::lround(az)) + QStringLiteral("°   EL ") +
           (el >= 0 ? QStringLiteral("+") : QStringLiteral("-")) + padded(std::lround(std::abs(el))) +
           QStringLiteral("°   R ") + QString::number(camera.distance, 'f', 1) + QLatin1Char('\n') + caption;
}

MapPainter::MapPainter(Input input, QSizeF size) : in_(std::move(input)), size_(size) {
    // Without an area, scene or camera there is no projection, and nothing_ makes both paint
    // passes return before they would use it.
    if (size_.width() <= 0 || size_.height() <= 0 || !in_.scene || !in_.camera) {
        nothing_ = true;
        return;
    }
    projection_.emplace(*in_.scene, *in_.camera, size_, in_.top);
    // A still picture holds time at zero, so it doesn't depend on when it is made.
    t_ = in_.still ? 0 : in_.camera->clock;
    // Hover wins over selection. The focus must be settled before the planning below, which reads
    // focus_ and around_.
    focus_ = in_.hover ? in_.hover : in_.selected;
    if (focus_ && *focus_ >= in_.scene->count()) focus_.reset();
    if (focus_) {
        around_.append(*focus_);
        for (const auto& [star, weight] : in_.scene->neighbours[*focus_]) around_.append(star);
    }
    if (in_.sprites) planStars();
    if (in_.starsOnly) return;
    if (in_.fade > 0.6) planLabels();
    readoutShown_ = !(in_.artistShown && stripTakesCorner(size_.width()));
}

// Needs the scene and camera to be set.
QString MapPainter::readoutText() const { return readout(*in_.camera, in_.scene->caption); }

void MapPainter::planStars() {
    const Scene& scene = *in_.scene;
    const Projection& p = *projection_;
    // A glow whose list doesn't match the star count is ignored, which keeps the indices below in
    // range. Stars then count as fully lit.
    const Glow* glow = in_.glow && in_.glow->lit.size() == scene.count() ? in_.glow : nullptr;
    const double f = in_.fade;
    for (int i = 0; i < scene.count(); ++i) {
        if (!p.shown(i)) continue;
        const double lit = glow ? glow->lit[i] : 1;
        const double hot = glow ? glow->hot[i] : 0;
        // Size, fog, nearness and glow each scale the opacity. The constants set floors: the
        // smallest star keeps 75%, full fog leaves half, and an unlit star keeps 22%, so the rest
        // of the map dims but doesn't vanish.
        double alpha = (scene.sizes[i] * 0.25 + 0.75) * (1 - p.fog[i] * 0.5) * p.nearFade(i) * (lit * 0.78 + 0.22);
        if (hot > 0) alpha = std::min(alpha * (1 + hot * 0.25), 1.0);
        alpha = std::clamp(alpha * f, 0.0, 1.0);
        const double diameter = p.d[i] * (1 + hot * 0.15);
        const QColor color = scene.colors[i];
        halos_.append(Sprite{p.p[i], diameter, color, alpha});
        cores_.append(Sprite{p.p[i], diameter, mix(Qt::white, color, 0.2), alpha});
    }
    // What follows adds moving pulses from the focused star to its neighbours, which need running
    // time and a visible start.
    if (in_.still || !focus_ || !p.shown(*focus_)) return;
    const double hot = glow ? glow->hot[*focus_] : 0;
    for (const auto& [m, weight] : scene.neighbours[*focus_]) {
        if (!p.shown(m)) continue;
        // The star index shifts the phase, so the pulses don't travel in step. The sine below
        // makes each pulse fade in at the focused star and out at its neighbour. As it is scaled
        // by hot, no pulse shows without a glow.
        const double phase = std::fmod(t_ * 0.45 + m * 0.137, 1.0);
        const QPointF at = p.p[*focus_] + (p.p[m] - p.p[*focus_]) * phase;
        const double alpha = std::clamp(std::sin(phase * pi) * 0.85 * hot * f, 0.0, 1.0);
        halos_.append(Sprite{at, 30, scene.colors[m], alpha});
    }
}

// Places labels greedily: candidates are lined up by importance, and a plain label is dropped if
// it would touch one already placed. The order in which stars are added therefore decides who
// wins.
void MapPainter::planLabels() {
    const Scene& scene = *in_.scene;
    const Projection& p = *projection_;
    const Glow* glow = in_.glow && in_.glow->lit.size() == scene.count() ? in_.glow : nullptr;
    QList<int> candidates;
    QSet<int> seen;
    // Skips absent, out-of-range and repeated stars, so the groups below may overlap and a star
    // keeps its earliest place.
    auto add = [&](std::optional<int> star) {
        if (!star || *star < 0 || *star >= scene.count() || seen.contains(*star)) return;
        seen.insert(*star);
        candidates.append(*star);
    };
    add(scene.sun);
    add(in_.selected);
    if (in_.hover != in_.selected) add(in_.hover);
    const QSet<int> inFocus(around_.cbegin(), around_.cend());
    // The focused star and its neighbours go ahead of the rest, largest first, so they get room
    // before unrelated bigger stars.
    for (int star : scene.bySize)
        if (inFocus.contains(star)) add(star);
    for (int star : scene.bySize) add(star);

    QList<QRectF> boxes;
    for (int i : std::as_const(candidates)) {
        if (!p.shown(i)) continue;
        const bool emphasised = scene.sun == i || in_.selected == i || in_.hover == i;
        // Stars outside the 28 largest that also look small get a label only through the glow's
        // near value, that is around a focused star. Zooming in until the diameter reaches 60
        // lifts this.
        const bool small = scene.sizeRank[i] >= 28 && p.d[i] < 60;
        double o = (1 - p.fog[i] * 0.7) * p.nearFade(i);
        if (!emphasised) o *= ((glow ? glow->lit[i] : 1) * 0.7 + 0.3) * (small ? (glow ? glow->near[i] : 0) : 1);
        if (o < 0.12) continue;
        // Rounds the opacity to eighths: 0.45 gives step 4 and is painted at 0.5. A fading label
        // thus runs through at most eight plain cache keys instead of a new one per frame.
        const int step = emphasised ? 8 : std::clamp(int(std::lround(o * 8)), 1, 8);
        const QString key = QString::number(i) + (emphasised ? QStringLiteral("|true|") : QStringLiteral("|false|")) +
                            QString::number(step);
        QFont font = in_.font;
        font.setWeight(emphasised ? QFont::DemiBold : QFont::Medium);
        QSizeF laidSize;
        if (in_.labels) laidSize = in_.labels->get(key, scene.labels[i], font).size;
        else {
            const QFontMetricsF metrics(font);
            laidSize = QSizeF(metrics.horizontalAdvance(scene.labels[i]), metrics.height());
        }
        // The selected star needs room for its brackets and arcs: with a body of 10 these reach
        // out to 22 and 29, and the label starts at 36.
        const double gap = in_.selected == i ? p.body(i) + 26 : p.body(i) + 8;
        const QPointF at(p.p[i].x() + gap, p.p[i].y() - laidSize.height() / 2);
        const QRectF box = QRectF(at, laidSize).adjusted(-2, -2, 2, 2);
        // Emphasised labels skip the overlap test and are always kept. They come first in the
        // list, so plain ones give way to them.
        if (!emphasised) {
            const bool overlaps =
                std::any_of(boxes.cbegin(), boxes.cend(), [&](const QRectF& other) { return other.intersects(box); });
            if (overlaps) continue;
        }
        boxes.append(box);
        labels_.append(PlacedLabel{i, key, scene.labels[i], at, box, emphasised, step});
    }
}

void MapPainter::paintUnder(QPainter& painter) {
    if (nothing_) return;
    painter.setRenderHint(QPainter::Antialiasing);
    paintChart(painter);
    paintLinks(painter);
}

void MapPainter::paintOver(QPainter& painter) {
    if (nothing_) return;
    painter.setRenderHint(QPainter::Antialiasing);
    paintMarkers(painter);
    paintMarks(painter);
    for (const PlacedLabel& label : std::as_const(labels_)) {
        // The font is built as in planLabels, weight included, so that the text drawn matches the
        // box that was measured.
        QFont font = in_.font;
        font.setWeight(label.emphasised ? QFont::DemiBold : QFont::Medium);
        painter.setFont(font);
        painter.setPen(withAlpha(label.emphasised ? MapColors::text : MapColors::secondary, label.step / 8.0));
        if (in_.labels) painter.drawStaticText(label.at, in_.labels->get(label.key, label.text, font).text);
        else painter.drawText(QRectF(label.at, label.box.size()), Qt::TextSingleLine, label.text);
    }
    if (readoutShown_) {
        const QStringList lines = readoutText().split(QLatin1Char('\n'));
        painter.setFont(in_.font);
        painter.setPen(QColor::fromRgba(MapColors::dim));
        const double lineHeight = QFontMetricsF(in_.font).height() * 1.6;
        const double right = size_.width() - 24;
        double bottom = size_.height() - 24;
        // Works upward from the bottom margin, so the last line, normally the caption, sits
        // lowest.
        for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
            painter.drawText(QRectF(0, bottom - lineHeight, right, lineHeight), Qt::AlignRight | Qt::AlignVCenter, *it);
            bottom -= lineHeight;
        }
        if (in_.labels) in_.labels->slot(readoutText(), in_.font);
    }
}

void MapPainter::paintChart(QPainter& painter) {
    const Projection& p = *projection_;
    const double f = in_.fade;
    const double radii[3] = {0.55, 1.1, 1.65};
    const double alphas[3] = {0.05, 0.065, 0.09};
    for (int r = 0; r < 3; ++r) {
        painter.setPen(QPen(withAlpha(MapColors::text, alphas[r] * f), 0.8));
        QPainterPath path;
        bool open = false;
        // Runs to 144 inclusive, so the last point repeats the first and closes the ring in steps
        // of 2.5 degrees.
        for (int j = 0; j <= 144; ++j) {
            const double angle = j / 144.0 * 2 * pi;
            const auto at = p.point(std::cos(angle) * radii[r], 0, std::sin(angle) * radii[r]);
            // A point that can't be projected ends the stroke. The next good one starts with
            // moveTo, so no line bridges the gap.
            if (!at) {
                open = false;
                continue;
            }
            if (open) path.lineTo(*at);
            else path.moveTo(*at);
            open = true;
        }
        painter.drawPath(path);
    }
    painter.setPen(QPen(withAlpha(MapColors::text, 0.035 * f), 0.8));
    // The two axes are drawn whole or not at all, unlike the rings, which can be drawn in part.
    for (const auto& [a, b] : {std::pair{p.point(-1.65, 0, 0), p.point(1.65, 0, 0)},
                               std::pair{p.point(0, 0, -1.65), p.point(0, 0, 1.65)}})
        if (a && b) painter.drawLine(*a, *b);
    QFont bearing = in_.font;
    bearing.setPointSizeF(in_.font.pointSizeF() * 9.5 / 10.5);
    for (int deg = 0; deg < 360; deg += 10) {
        const double angle = deg * pi / 180;
        // Every third tick is longer and brighter, and only 0, 90, 180 and 270 go on to get a
        // number.
        const bool major = deg % 30 == 0;
        const double out = 1.65 + (major ? 0.07 : 0.035);
        const auto a = p.point(std::cos(angle) * 1.65, 0, std::sin(angle) * 1.65);
        const auto b = p.point(std::cos(angle) * out, 0, std::sin(angle) * out);
        if (!a || !b) continue;
        painter.setPen(QPen(withAlpha(MapColors::text, (major ? 0.18 : 0.1) * f), 0.8));
        painter.drawLine(*a, *b);
        if (deg % 90 != 0 || f <= 0.6) continue;
        const auto at = p.point(std::cos(angle) * 1.81, 0, std::sin(angle) * 1.81);
        if (!at) continue;
        const QString text = padded(deg);
        painter.setFont(bearing);
        painter.setPen(withAlpha(MapColors::dim, 0.7));
        if (in_.labels) {
            const LabelCache::Laid& laid = in_.labels->get(QStringLiteral("bearing|") + QString::number(deg), text, bearing);
            painter.drawStaticText(*at - QPointF(laid.size.width() / 2, laid.size.height() / 2), laid.text);
        }
    }
}

void MapPainter::paintLinks(QPainter& painter) {
    const Scene& scene = *in_.scene;
    const Projection& p = *projection_;
    // Link values are used only if the glow has as many as the scene has links; otherwise links
    // are drawn lit and without highlight.
    const Glow* glow = in_.glow && in_.glow->linkHot.size() == scene.links.size() ? in_.glow : nullptr;
    for (int l = 0; l < scene.links.size(); ++l) {
        const ks::GenreLink& link = scene.links[l];
        if (!p.shown(link.a) || !p.shown(link.b)) continue;
        const double w = std::min(link.weight, 1.0);
        const double fogMean = (p.fog[link.a] + p.fog[link.b]) / 2;
        const double nearest = std::min(p.nearFade(link.a), p.nearFade(link.b));
        const double h = glow ? glow->linkHot[l] : 0;
        const double lit = glow ? glow->linkLit[l] : 1;
        double alpha = (w * 0.35 + 0.2) * (1 - fogMean * 0.5) * nearest * (lit * 0.7 + 0.3);
        // Blends toward the highlight by h. At h = 1 the link's weight no longer matters, so weak
        // links of the focused star show as clearly as strong ones.
        alpha += ((1 - fogMean * 0.3) * 0.85 - alpha) * h;
        QColor color = mix(scene.colors[link.a], scene.colors[link.b], 0.5);
        const double hotA = glow ? glow->hot[link.a] : 0;
        const double hotB = glow ? glow->hot[link.b] : 0;
        // The link takes on the colour of the star at its far end: with a hot and b not, the inner
        // mix gives b's colour. The sum is tested because it is the divisor.
        if (h > 0 && hotA + hotB > 0)
            color = mix(color, mix(scene.colors[link.b], scene.colors[link.a], hotB / (hotA + hotB)), h);
        QPen pen(withAlpha(color, alpha * in_.fade), h * 0.5 + 0.9);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.drawLine(p.p[link.a], p.p[link.b]);
    }
}

void MapPainter::paintMarkers(QPainter& painter) {
    const Scene& scene = *in_.scene;
    const Projection& p = *projection_;
    if (scene.markers.isEmpty() || in_.fade <= 0.6) return;
    for (int i = 0; i < scene.markers.size(); ++i) {
        // The projected markers run parallel to the scene's; one without a position is skipped.
        if (!p.markers[i]) continue;
        const QPointF m = *p.markers[i];
        const Marker& marker = scene.markers[i];
        painter.setPen(QPen(withAlpha(marker.color, 0.8 * in_.fade), 1.1));
        painter.setBrush(Qt::NoBrush);
        const QPointF diamond[4] = {m + QPointF(0, -5), m + QPointF(5, 0), m + QPointF(0, 5), m + QPointF(-5, 0)};
        painter.drawPolygon(diamond, 4);
        const QString text = marker.label + QStringLiteral("  ›");
        painter.setFont(in_.font);
        painter.setPen(QColor::fromRgba(MapColors::secondary));
        if (in_.labels) {
            // The key holds the label besides the index, so a different genre in the same place
            // gets its own entry.
            const LabelCache::Laid& laid =
                in_.labels->get(QStringLiteral("marker|%1|").arg(i) + marker.label, text, in_.font);
            painter.drawStaticText(QPointF(m.x() + 12, m.y() - laid.size.height() / 2), laid.text);
        }
    }
}

void MapPainter::paintMarks(QPainter& painter) {
    const Projection& p = *projection_;
    const double f = in_.fade;
    painter.setBrush(Qt::NoBrush);
    if (in_.selected && *in_.selected < in_.scene->count() && p.shown(*in_.selected)) {
        const QPointF c = p.p[*in_.selected];
        // The minimum keeps the brackets at least 16 from the centre, however small the star
        // appears.
        const double r = std::max(p.body(*in_.selected) * 1.6, 10.0) + 6;
        painter.setPen(QPen(withAlpha(MapColors::accent, f), 1.3));
        // The signs pick a corner, and both arms run from it back toward the middle for 0.45 of r.
        for (const auto& [sx, sy] : {std::pair{-1, -1}, std::pair{1, -1}, std::pair{1, 1}, std::pair{-1, 1}}) {
            QPainterPath path(QPointF(c.x() + sx * r - sx * 0.45 * r, c.y() + sy * r));
            path.lineTo(c.x() + sx * r, c.y() + sy * r);
            path.lineTo(c.x() + sx * r, c.y() + sy * r - sy * 0.45 * r);
            painter.drawPath(path);
        }
        painter.setPen(QPen(withAlpha(MapColors::accent, 0.55 * f), 0.8));
        const QRectF circle(c.x() - r - 7, c.y() - r - 7, 2 * (r + 7), 2 * (r + 7));
        for (int k = 0; k < 3; ++k) {
            // Three arcs start 120 degrees apart and span about 69 each, leaving gaps of about 51.
            // They turn with t_, so they stand still in a still picture.
            const double start = t_ * 0.5 + k * 2 * pi / 3;
            // Qt counts angles counter-clockwise in 1/16 degrees; the map's y runs down.
            painter.drawArc(circle, int(-start * 180 / pi * 16), int(-1.2 * 180 / pi * 16));
        }
    }
    // A star that is both hovered and selected shows only the selection marks.
    if (in_.hover && in_.hover != in_.selected && *in_.hover < in_.scene->count() && p.shown(*in_.hover)) {
        const double r = std::max(p.body(*in_.hover) * 1.6, 9.0) + 4;
        painter.setPen(QPen(withAlpha(MapColors::text, 0.5 * f), 0.8));
        painter.drawEllipse(p.p[*in_.hover], r, r);
    }
}

void paintCornerTicks(QPainter& painter, QSizeF size, QColor color) {
    painter.setPen(QPen(color, 1));
    painter.setBrush(Qt::NoBrush);
    const double w = size.width(), h = size.height();
    // Each corner sits 3 outside the area, and its signs point the arms inward. For a width of 100
    // the top right corner is at (103, -3), with arms to x = 95 and y = 5.
    const struct {
        double x, y, sx, sy;
    } corners[4] = {{-3, -3, 1, 1}, {w + 3, -3, -1, 1}, {-3, h + 3, 1, -1}, {w + 3, h + 3, -1, -1}};
    for (const auto& c : corners) {
        QPainterPath path(QPointF(c.x + 8 * c.sx, c.y));
        path.lineTo(c.x, c.y);
        path.lineTo(c.x, c.y + 8 * c.sy);
        painter.drawPath(path);
    }
}

} // namespace app::genre_map
