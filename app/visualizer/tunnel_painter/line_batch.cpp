/*
 * Builds thick shapes out of indexed triangles in one open set of buffers and hands them to a
 * canvas in as few lists as 16-bit indices allow. Every shape first calls `room` with the vertices
 * and indices it may need, then writes through `vertex` and `triangle`, which check nothing
 * themselves. `room` may seal the open list and restart its numbering, so a vertex index is valid
 * only if taken after that call. The counts tell how much is in use; the sizes of the open buffers
 * are their capacity. `draw` seals the rest and submits the lists in the order they were filled.
 */
#include "app/visualizer/tunnel_painter/line_batch.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// Half a step of 8-bit alpha: anything fainter rounds to 0.
constexpr double faintAlpha = 0.5 / 255;

// The unit vector of (dx, dy), or (1, 0) for a length of 1e-9 or less.
void lineBatchUnit(double dx, double dy, double& ux, double& uy) {
    const double l = std::sqrt(dx * dx + dy * dy);
    if (l > 1e-9) {
        ux = dx / l;
        uy = dy / l;
    } else {
        ux = 1;
        uy = 0;
    }
}

// Returns whether the target had to get new storage; `assign` reuses what is there when it
// suffices.
template <typename T>
bool lineBatchCopyInto(std::vector<T>& to, const std::vector<T>& from, size_t count) {
    const size_t before = to.capacity();
    to.assign(from.begin(), from.begin() + std::ptrdiff_t(count));
    return to.capacity() != before;
}

} // namespace

// Space for 4096 vertices (two floats each) and 4096 triangles.
LineBatch::LineBatch() : xy_(8192), argb_(4096), indices_(12288) {}

std::int32_t LineBatch::argbOf(const QColor& colour) {
    const QRgb rgb = colour.rgba();
    return std::int32_t(rgb);
}

// Seals before a shape rather than inside it, so all its indices refer to one list. A shape isn't
// split, so it must fit a list by itself: a strip of up to 29997 points stays within `sealAt`.
void LineBatch::room(int vertices, int indices) {
    if (vertexCount_ + vertices > sealAt) seal();
    // Computed after the possible seal, which resets the counts. `argb_` is kept at half the
    // length of `xy_`: a need for 4100 vertices grows 8192 floats to 16384 and the colours to
    // 8192.
    const size_t needXy = 2 * size_t(vertexCount_ + vertices);
    if (xy_.size() < needXy) {
        const size_t length = std::max(2 * xy_.size(), needXy);
        xy_.resize(length);
        argb_.resize(length / 2);
        ++growths_;
    }
    const size_t needIndices = size_t(indexCount_ + indices);
    if (indices_.size() < needIndices) {
        indices_.resize(std::max(2 * indices_.size(), needIndices));
        ++growths_;
    }
}

void LineBatch::seal() {
    if (indexCount_ > 0) {
        if (sealedCount_ == int(sealed_.size())) {
            // A sealed list serves whichever group seals into it next, the largest too: it is made
            // as large as a list can get, so that no later frame has to grow it.
            Sealed& made = sealed_.emplace_back();
            made.xy.reserve(2 * size_t(sealAt));
            made.argb.reserve(size_t(sealAt));
            made.indices.reserve(3 * size_t(sealAt));
        }
        Sealed& s = sealed_[size_t(sealedCount_++)];
        // The copy stands left of `||` in the next two lines, so it runs even when an earlier
        // buffer has grown.
        bool grew = lineBatchCopyInto(s.xy, xy_, 2 * size_t(vertexCount_));
        grew = lineBatchCopyInto(s.argb, argb_, size_t(vertexCount_)) || grew;
        grew = lineBatchCopyInto(s.indices, indices_, size_t(indexCount_)) || grew;
        if (grew) ++growths_;
    }
    vertexCount_ = 0;
    indexCount_ = 0;
}

int LineBatch::vertex(std::int32_t argb, double x, double y) {
    const int i = vertexCount_++;
    xy_[2 * size_t(i)] = float(x);
    xy_[2 * size_t(i) + 1] = float(y);
    argb_[size_t(i)] = argb;
    return i;
}

// The casts keep the value because `room` holds the vertex count of a list below the 16-bit range.
void LineBatch::triangle(int a, int b, int c) {
    indices_[size_t(indexCount_++)] = std::uint16_t(a);
    indices_[size_t(indexCount_++)] = std::uint16_t(b);
    indices_[size_t(indexCount_++)] = std::uint16_t(c);
}

// Closes an end between the corners a (at p + n) and b (at p - n); t points outward, and n and t
// are both half a width long. From width 3 on, three points on the half circle at 45° steps make
// it look round (0.7071 is the sine of 45°); thinner lines get a square end of the same reach.
void LineBatch::cap(int a, int b, std::int32_t argb, double px, double py, double nx, double ny, double tx, double ty,
                    double width) {
    if (width >= 3) {
        const int first = vertex(argb, px + 0.7071 * (nx + tx), py + 0.7071 * (ny + ty));
        const int second = vertex(argb, px + tx, py + ty);
        const int third = vertex(argb, px + 0.7071 * (tx - nx), py + 0.7071 * (ty - ny));
        triangle(a, first, second);
        triangle(a, second, third);
        triangle(a, third, b);
    } else {
        const int first = vertex(argb, px + nx + tx, py + ny + ty);
        const int second = vertex(argb, px - nx + tx, py - ny + ty);
        triangle(a, first, second);
        triangle(a, second, b);
    }
}

void LineBatch::line(double x0, double y0, double x1, double y1, const QColor& colour, double width, bool round) {
    // Written as `!(width > 0)` so that a NaN width is refused too.
    if (colour.alphaF() < faintAlpha || !(width > 0)) return;
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double l = std::sqrt(dx * dx + dy * dy);
    double ux = 1, uy = 0;
    if (l > 1e-9) {
        ux = dx / l;
        uy = dy / l;
    } else if (!round) {
        return;
    }
    // Four corners and three points per cap make 10 vertices; two triangles and three per cap make
    // 24 indices. A line without length still gets here when round and becomes a dot.
    room(10, 24);
    const double h = width / 2;
    const double nx = -uy * h;
    const double ny = ux * h;
    const std::int32_t argb = argbOf(colour);
    const int a0 = vertex(argb, x0 + nx, y0 + ny);
    const int b0 = vertex(argb, x0 - nx, y0 - ny);
    const int a1 = vertex(argb, x1 + nx, y1 + ny);
    const int b1 = vertex(argb, x1 - nx, y1 - ny);
    triangle(a0, a1, b1);
    triangle(a0, b1, b0);
    if (round) {
        cap(a1, b1, argb, x1, y1, nx, ny, ux * h, uy * h, width);
        // The start faces the other way, so corners, normal and direction are all reversed; `cap`
        // expects its first corner on the side of the normal it is given.
        cap(b0, a0, argb, x0, y0, -nx, -ny, -ux * h, -uy * h, width);
    }
}

// `points` holds n pairs and `colours` n entries. `scale` applies to the points but not to the
// width.
void LineBatch::strip(std::span<const double> points, std::span<const std::int32_t> colours, int n, double width,
                      double scale) {
    if (n < 2 || !(width > 0)) return;
    // Two vertices per point and three per cap; 6(n - 1) indices for the body and 9 per cap, which
    // is 6n + 12.
    room(2 * n + 6, 6 * n + 12);
    const double h = width / 2;
    int prevPlus = 0, prevMinus = 0;
    int firstPlus = 0, firstMinus = 0;
    double firstTx = 1, firstTy = 0, lastTx = 1, lastTy = 0;
    for (int i = 0; i < n; ++i) {
        const double px = scale * points[2 * size_t(i)];
        const double py = scale * points[2 * size_t(i) + 1];
        const int before = std::max(i - 1, 0);
        const int after = std::min(i + 1, n - 1);
        double tx, ty;
        // The direction runs from neighbour to neighbour, one-sided at the ends. Adjoining
        // segments share their pair of vertices, so joints show neither gaps nor double blending,
        // but a sharp bend narrows the strip: a right angle leaves about 0.71 of the width.
        lineBatchUnit(scale * (points[2 * size_t(after)] - points[2 * size_t(before)]),
                      scale * (points[2 * size_t(after) + 1] - points[2 * size_t(before) + 1]), tx, ty);
        const double nx = -ty * h;
        const double ny = tx * h;
        const int plus = vertex(colours[size_t(i)], px + nx, py + ny);
        const int minus = vertex(colours[size_t(i)], px - nx, py - ny);
        if (i > 0) {
            triangle(prevPlus, plus, minus);
            triangle(prevPlus, minus, prevMinus);
        } else {
            firstPlus = plus;
            firstMinus = minus;
            firstTx = tx;
            firstTy = ty;
        }
        prevPlus = plus;
        prevMinus = minus;
        lastTx = tx;
        lastTy = ty;
    }
    const size_t last = size_t(n - 1);
    cap(prevPlus, prevMinus, colours[last], scale * points[2 * last], scale * points[2 * last + 1], -lastTy * h,
        lastTx * h, lastTx * h, lastTy * h, width);
    cap(firstMinus, firstPlus, colours[0], scale * points[0], scale * points[1], firstTy * h, -firstTx * h,
        -firstTx * h, -firstTy * h, width);
}

// The last point joins the first through the modulo, so the outline needs no repeated first point.
// The triangles take a second pass because the last edge uses the first pair of vertices.
void LineBatch::loop(std::span<const double> points, int n, double width, const QColor& colour) {
    if (n < 3 || !(width > 0) || colour.alphaF() < faintAlpha) return;
    room(2 * n, 6 * n);
    const std::int32_t argb = argbOf(colour);
    const double h = width / 2;
    // Read after `room`, which may have set the count back to 0.
    const int base = vertexCount_;
    for (int i = 0; i < n; ++i) {
        const size_t before = size_t((i - 1 + n) % n);
        const size_t after = size_t((i + 1) % n);
        double tx, ty;
        lineBatchUnit(points[2 * after] - points[2 * before], points[2 * after + 1] - points[2 * before + 1], tx, ty);
        const double px = points[2 * size_t(i)];
        const double py = points[2 * size_t(i) + 1];
        vertex(argb, px - ty * h, py + tx * h);
        vertex(argb, px + ty * h, py - tx * h);
    }
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        triangle(base + 2 * i, base + 2 * j, base + 2 * j + 1);
        triangle(base + 2 * i, base + 2 * j + 1, base + 2 * i + 1);
    }
}

// Joins two given edges, so it has no width and no caps. Both vertices of a pair share one colour,
// which fades along the ribbon from pair to pair.
void LineBatch::ribbon(std::span<const double> left, std::span<const double> right,
                       std::span<const std::int32_t> colours, int n) {
    if (n < 2) return;
    room(2 * n, 6 * (n - 1));
    const int base = vertexCount_;
    for (int j = 0; j < n; ++j) {
        vertex(colours[size_t(j)], left[2 * size_t(j)], left[2 * size_t(j) + 1]);
        vertex(colours[size_t(j)], right[2 * size_t(j)], right[2 * size_t(j) + 1]);
    }
    for (int j = 0; j + 1 < n; ++j) {
        const int l = base + 2 * j;
        triangle(l, l + 1, l + 3);
        triangle(l, l + 3, l + 2);
    }
}

void LineBatch::draw(TunnelCanvas& canvas, const TunnelPaint& paint) {
    seal();
    for (int i = 0; i < sealedCount_; ++i) {
        const Sealed& s = sealed_[size_t(i)];
        canvas.drawTriangles(s.xy, s.argb, s.indices, paint);
    }
    // Only the count is reset: the lists keep their storage, and the next seal writes over them
    // from the first one on. An empty batch makes no draw call.
    sealedCount_ = 0;
}

} // namespace app
