/*
 * Turns SVG path text into a QPainterPath in a single pass. Reader splits the text into letters,
 * numbers and arc flags; the loop in parseSvgPath picks a command, reads all its arguments and
 * only then appends to the path, with arcTo supplying the curves of an arc. The current point, the
 * subpath's start, the last control point and the previous command carry over between rounds,
 * since relative coordinates, closing and smooth curves depend on them.
 */
#include "app/theme/svg_path_parser.h"

#include <QtMath>

#include <cmath>
#include <optional>

namespace app {

namespace {

// A cursor over the text. Its readers skip spaces and commas first, and return nothing when the
// expected item is not there. It refers to the string without copying it, so the string has to
// outlive it.
class Reader {
public:
    explicit Reader(const QString& text) : text_(text) {}

    void skipSeparators() {
        while (pos_ < text_.size() && (text_[pos_].isSpace() || text_[pos_] == u',')) ++pos_;
    }
    bool atEnd() {
        skipSeparators();
        return pos_ >= text_.size();
    }
    // The next command letter, when the next thing is one.
    std::optional<QChar> command() {
        skipSeparators();
        if (pos_ < text_.size() && text_[pos_].isLetter()) return text_[pos_++];
        return std::nullopt;
    }
    bool nextIsNumber() {
        skipSeparators();
        if (pos_ >= text_.size()) return false;
        const QChar c = text_[pos_];
        return c.isDigit() || c == u'-' || c == u'+' || c == u'.';
    }
    // Path data may run numbers together, so a second sign or point ends the number: "3-1.7" gives
    // 3 and then -1.7, and "1.5.5" gives 1.5 and then .5.
    std::optional<double> number() {
        skipSeparators();
        const qsizetype start = pos_;
        if (pos_ < text_.size() && (text_[pos_] == u'-' || text_[pos_] == u'+')) ++pos_;
        bool digits = false;
        while (pos_ < text_.size() && text_[pos_].isDigit()) { ++pos_; digits = true; }
        if (pos_ < text_.size() && text_[pos_] == u'.') {
            ++pos_;
            while (pos_ < text_.size() && text_[pos_].isDigit()) { ++pos_; digits = true; }
        }
        if (!digits) { pos_ = start; return std::nullopt; }
        // An exponent counts only with a digit after it; otherwise the cursor stays on the "e",
        // which is then read as a command letter.
        if (pos_ < text_.size() && (text_[pos_] == u'e' || text_[pos_] == u'E')) {
            qsizetype exponent = pos_ + 1;
            if (exponent < text_.size() && (text_[exponent] == u'-' || text_[exponent] == u'+')) ++exponent;
            if (exponent < text_.size() && text_[exponent].isDigit()) {
                pos_ = exponent;
                while (pos_ < text_.size() && text_[pos_].isDigit()) ++pos_;
            }
        }
        bool ok = false;
        const double value = QStringView(text_).mid(start, pos_ - start).toDouble(&ok);
        if (!ok) { pos_ = start; return std::nullopt; }
        return value;
    }
    // An arc flag: one "0" or "1", which needs no separator after it.
    std::optional<bool> flag() {
        skipSeparators();
        if (pos_ < text_.size() && (text_[pos_] == u'0' || text_[pos_] == u'1')) return text_[pos_++] == u'1';
        return std::nullopt;
    }

private:
    const QString& text_;
    qsizetype pos_ = 0;
};

// An elliptical arc from `from` to `to` (SVG's endpoint form) as cubic curves of at most 90°.
void arcTo(QPainterPath& path, QPointF from, double rx, double ry, double rotationDeg, bool large, bool sweep,
           QPointF to) {
    // Equal ends draw nothing, as SVG lays down, so a full circle takes two arcs.
    if (from == to) return;
    rx = std::abs(rx);
    ry = std::abs(ry);
    if (rx == 0 || ry == 0) {
        path.lineTo(to);
        return;
    }
    const double phi = qDegreesToRadians(rotationDeg);
    const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    const double dx = (from.x() - to.x()) / 2, dy = (from.y() - to.y()) / 2;
    const double x1 = cosPhi * dx + sinPhi * dy;
    const double y1 = -sinPhi * dx + cosPhi * dy;
    const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    // Radii too small to span the two points are scaled up until they just do. From (0,0) to
    // (10,0) with radii of 2 and no rotation, x1 is -5, lambda is 25/4 = 6.25 and both radii grow
    // by 2.5 to 5, which puts the centre at (5,0).
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double numerator = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double denominator = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // Rounding can push the quotient just below zero after such scaling; without the max, sqrt
    // would give NaN and spoil the curve.
    double factor = denominator == 0 ? 0 : std::sqrt(std::max(0.0, numerator / denominator));
    // Two ellipses fit through both points, and the flags choose between their centres.
    if (large == sweep) factor = -factor;
    const double cx1 = factor * rx * y1 / ry;
    const double cy1 = -factor * ry * x1 / rx;
    const double cx = cosPhi * cx1 - sinPhi * cy1 + (from.x() + to.x()) / 2;
    const double cy = sinPhi * cx1 + cosPhi * cy1 + (from.y() + to.y()) / 2;
    const auto angle = [](double ux, double uy, double vx, double vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    const double theta1 = angle(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
    double delta = angle((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
    // atan2 gives the shorter way round, and the sweep flag then fixes the direction: with sweep
    // set, -90° becomes 270°.
    if (!sweep && delta > 0) delta -= 2 * M_PI;
    if (sweep && delta < 0) delta += 2 * M_PI;
    // One cubic per started quarter turn: 270° gives 3. The small subtraction keeps a half circle
    // at 2 when rounding lands just above it, and the minimum of 1 keeps step from dividing by
    // zero.
    const int segments = std::max(1, static_cast<int>(std::ceil(std::abs(delta) / (M_PI / 2) - 1e-9)));
    const double step = delta / segments;
    // The handle length for a cubic that follows an arc of this angle, about 0.5523 for 90°. It
    // takes the sign of step, so the handles also point the right way on a backward arc.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    const auto point = [&](double t) {
        const double ex = rx * std::cos(t), ey = ry * std::sin(t);
        return QPointF(cosPhi * ex - sinPhi * ey + cx, sinPhi * ex + cosPhi * ey + cy);
    };
    const auto derivative = [&](double t) {
        const double ex = -rx * std::sin(t), ey = ry * std::cos(t);
        return QPointF(cosPhi * ex - sinPhi * ey, sinPhi * ex + cosPhi * ey);
    };
    double t = theta1;
    for (int i = 0; i < segments; ++i) {
        const double next = t + step;
        // The last curve ends on the given point itself, so rounding cannot leave a gap to the
        // next command.
        const QPointF end = i == segments - 1 ? to : point(next);
        path.cubicTo(point(t) + k * derivative(t), point(next) - k * derivative(next), end);
        t = next;
    }
}

} // namespace

QPainterPath parseSvgPath(const QString& data) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill); // SVG's default fill rule is non-zero
    Reader reader(data);
    QPointF current, start, lastControl;
    QChar previous;
    std::optional<QChar> command;
    while (!reader.atEnd()) {
        if (const auto letter = reader.command()) command = letter;
        else if (!command || !reader.nextIsNumber()) break; // a number with no command before it
        const QChar c = *command;
        const bool relative = c.isLower();
        // A copy taken before the command moves `current`: in `C` the first control point is
        // computed after `current` has changed and still has to count from the old position.
        const QPointF origin = relative ? current : QPointF();
        const char op = c.toUpper().toLatin1();
        const auto pointAt = [&](const std::optional<double>& x, const std::optional<double>& y) {
            return QPointF(*x, *y) + origin;
        };
        bool failed = false;
        switch (op) {
        case 'M': {
            const auto x = reader.number(), y = reader.number();
            if (!x || !y) { failed = true; break; }
            current = start = pointAt(x, y);
            path.moveTo(current);
            command = relative ? QChar(u'l') : QChar(u'L'); // more pairs are lines
            break;
        }
        case 'L': {
            const auto x = reader.number(), y = reader.number();
            if (!x || !y) { failed = true; break; }
            current = pointAt(x, y);
            path.lineTo(current);
            break;
        }
        case 'H': {
            const auto x = reader.number();
            if (!x) { failed = true; break; }
            current.setX(*x + origin.x());
            path.lineTo(current);
            break;
        }
        case 'V': {
            const auto y = reader.number();
            if (!y) { failed = true; break; }
            current.setY(*y + origin.y());
            path.lineTo(current);
            break;
        }
        case 'C': {
            const auto x1 = reader.number(), y1 = reader.number(), x2 = reader.number(), y2 = reader.number(),
                       x = reader.number(), y = reader.number();
            if (!x1 || !y1 || !x2 || !y2 || !x || !y) { failed = true; break; }
            const QPointF c2 = pointAt(x2, y2);
            current = pointAt(x, y);
            path.cubicTo(pointAt(x1, y1), c2, current);
            lastControl = c2;
            break;
        }
        case 'S': {
            const auto x2 = reader.number(), y2 = reader.number(), x = reader.number(), y = reader.number();
            if (!x2 || !y2 || !x || !y) { failed = true; break; }
            const bool smooth = QStringLiteral("CcSs").contains(previous);
            // The last control point mirrored through the current point, so the curve goes on in
            // the same direction: (8,4) seen from (10,0) gives (12,-4). After a command that is
            // not a cubic there is nothing to mirror, and the current point itself serves.
            const QPointF c1 = smooth ? 2 * current - lastControl : current;
            const QPointF c2 = pointAt(x2, y2);
            current = pointAt(x, y);
            path.cubicTo(c1, c2, current);
            lastControl = c2;
            break;
        }
        case 'Q': {
            const auto x1 = reader.number(), y1 = reader.number(), x = reader.number(), y = reader.number();
            if (!x1 || !y1 || !x || !y) { failed = true; break; }
            const QPointF c1 = pointAt(x1, y1);
            current = pointAt(x, y);
            path.quadTo(c1, current);
            lastControl = c1;
            break;
        }
        case 'T': {
            const auto x = reader.number(), y = reader.number();
            if (!x || !y) { failed = true; break; }
            const bool smooth = QStringLiteral("QqTt").contains(previous);
            const QPointF c1 = smooth ? 2 * current - lastControl : current;
            current = pointAt(x, y);
            path.quadTo(c1, current);
            // Keeps the computed point, so that a chain of T commands goes on mirroring.
            lastControl = c1;
            break;
        }
        case 'A': {
            const auto rx = reader.number(), ry = reader.number(), rotation = reader.number();
            // Flags are read one character each: "01" gives two flags, where number() would take
            // it as one value.
            const auto large = reader.flag(), sweep = reader.flag();
            const auto x = reader.number(), y = reader.number();
            if (!rx || !ry || !rotation || !large || !sweep || !x || !y) { failed = true; break; }
            const QPointF to = pointAt(x, y);
            arcTo(path, current, *rx, *ry, *rotation, *large, *sweep, to);
            current = to;
            break;
        }
        case 'Z':
            path.closeSubpath();
            // A relative command after Z counts from here: "M5 5h2zm1 0" begins its second subpath
            // at (6,5).
            current = start;
            command.reset(); // a number after Z starts no command
            break;
        default:
            failed = true;
        }
        if (failed) break;
        previous = c;
    }
    return path;
}

} // namespace app
