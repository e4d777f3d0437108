/*
 * Turns drawing calls into coloured triangles and passes them to Qt Quick's scene graph as
 * geometry nodes. A frame goes through `begin`, the drawing calls and then `update`. Successive
 * calls with the same blending gather in one run, with points already transformed and colours
 * premultiplied, so the nodes need no matrix of their own. `update` gives each run one child of
 * the root in the same order, which keeps later drawings on top. Runs and nodes are reused from
 * frame to frame to spare allocations.
 */
#include "app/visualizer/tunnel_painter/tunnel_graph_canvas.h"

#include "app/visualizer/tunnel/vec3.h"

#include <QSGGeometryNode>
#include <QSGMaterial>
#include <QSGMaterialShader>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace app {

namespace {

constexpr size_t graphRunLimit = 60000; // vertices of one node, so that 16-bit indices serve
// Steps of 7.5°: a chord strays from the circle by about 0.2% of the radius, or 0.2 at radius 100.
constexpr int graphCircleSteps = 48;

// Draws vertex colours with one of two blendings, fixed at construction. The uniform buffer it
// fills holds a 4×4 float matrix in the first 64 bytes and the opacity in the 4 after it; the
// shaders' uniform block has to keep this layout.
class TunnelNeonShader final : public QSGMaterialShader {
public:
    explicit TunnelNeonShader(bool plus) : plus_(plus) {
        setShaderFileName(VertexStage, QStringLiteral(":/shaders/tunnel_neon.vert.qsb"));
        setShaderFileName(FragmentStage, QStringLiteral(":/shaders/tunnel_neon.frag.qsb"));
        setFlag(UpdatesGraphicsPipelineState);
    }

    bool updateUniformData(RenderState& state, QSGMaterial*, QSGMaterial*) override {
        QByteArray* buffer = state.uniformData();
        bool changed = false;
        if (state.isMatrixDirty()) {
            const QMatrix4x4 m = state.combinedMatrix();
            std::memcpy(buffer->data(), m.constData(), 64);
            changed = true;
        }
        if (state.isOpacityDirty()) {
            const float opacity = state.opacity();
            std::memcpy(buffer->data() + 64, &opacity, 4);
            changed = true;
        }
        // Tells Qt whether the buffer has to be uploaded again; values that aren't dirty stay as
        // written before.
        return changed;
    }

    bool updateGraphicsPipelineState(RenderState&, GraphicsPipelineState* ps, QSGMaterial*, QSGMaterial*) override {
        ps->blendEnable = true;
        // The vertex colours carry their alpha already, so the source isn't multiplied by it
        // again. Normal blending dims what lies beneath by 1 - alpha, while plus leaves it at full
        // strength and adds.
        ps->srcColor = GraphicsPipelineState::One;
        ps->dstColor = plus_ ? GraphicsPipelineState::One : GraphicsPipelineState::OneMinusSrcAlpha;
        return true;
    }

private:
    bool plus_;
};

class TunnelNeonMaterial final : public QSGMaterial {
public:
    explicit TunnelNeonMaterial(bool plus) : plus_(plus) { setFlag(Blending); }
    // Qt shares a shader among materials of one type, and the blending is part of the shader here.
    // Each blending therefore needs its own static type object; `update` also tells the two apart
    // by these addresses.
    QSGMaterialType* type() const override {
        static QSGMaterialType over, plus;
        return plus_ ? &plus : &over;
    }
    QSGMaterialShader* createShader(QSGRendererInterface::RenderMode) const override {
        return new TunnelNeonShader(plus_);
    }
    // Qt compares materials of the same type only, and those have no further state to differ in,
    // so nodes may be batched.
    int compare(const QSGMaterial*) const override { return 0; }

private:
    bool plus_;
};

// Premultiplies by the alpha and rounds to bytes: full red at half alpha is stored as 128, with
// alpha 128. The clamps keep colour channels outside 0..1 from wrapping round in a byte.
QSGGeometry::ColoredPoint2D graphPoint(QPointF p, const QColor& c) {
    const double a = std::clamp(double(c.alphaF()), 0.0, 1.0);
    const auto byte = [](double v) { return uchar(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    QSGGeometry::ColoredPoint2D v;
    v.set(float(p.x()), float(p.y()), byte(c.redF() * a), byte(c.greenF() * a), byte(c.blueF() * a), byte(a));
    return v;
}

} // namespace

// Clears what the last frame used but keeps the vectors' storage. The transform starts again from
// the identity, even if a save was left without its restore.
void TunnelGraphCanvas::begin() {
    for (size_t i = 0; i < used_; ++i) {
        runs_[i].vertices.clear();
        runs_[i].indices.clear();
    }
    used_ = 0;
    transform_ = QTransform();
    stack_.clear();
}

long long TunnelGraphCanvas::vertexCount() const {
    long long n = 0;
    for (size_t i = 0; i < used_; ++i) n += (long long)(runs_[i].vertices.size());
    return n;
}

void TunnelGraphCanvas::save() { stack_.push_back(transform_); }

void TunnelGraphCanvas::restore() {
    if (stack_.empty()) return;
    transform_ = stack_.back();
    stack_.pop_back();
}

void TunnelGraphCanvas::translate(double dx, double dy) { transform_ = QTransform::fromTranslate(dx, dy) * transform_; }
// The new step goes on the left and so acts on points before the older ones: a rotation after a
// translation turns about the translated origin.
void TunnelGraphCanvas::rotate(double angle) { transform_ = QTransform().rotateRadians(angle) * transform_; }
void TunnelGraphCanvas::scale(double sx, double sy) { transform_ = QTransform::fromScale(sx, sy) * transform_; }

// Opens a new run when the blending changes or the vertices wouldn't fit. An earlier run isn't
// taken up again, since that would change what lies on top: normal, plus, normal makes three runs.
// A shape isn't split, so it has to ask for all its vertices at once. The reference holds until
// the next call, which may move the runs.
TunnelGraphCanvas::Run& TunnelGraphCanvas::runFor(TunnelBlend blend, size_t vertices) {
    if (used_ == 0 || runs_[used_ - 1].blend != blend || runs_[used_ - 1].vertices.size() + vertices > graphRunLimit) {
        if (used_ == runs_.size()) runs_.emplace_back();
        runs_[used_].blend = blend;
        runs_[used_].vertices.clear();
        runs_[used_].indices.clear();
        ++used_;
    }
    return runs_[used_ - 1];
}

// Returns the index within this run, which is what its index list refers to.
int TunnelGraphCanvas::vertex(Run& run, QPointF p, const QColor& colour) {
    run.vertices.push_back(graphPoint(transform_.map(p), colour));
    return int(run.vertices.size()) - 1;
}

QColor TunnelGraphCanvas::colourAt(const TunnelPaint& paint, QPointF p) const {
    if (!paint.gradient || paint.gradient->colours.empty()) return paint.colour;
    const TunnelGradient& g = *paint.gradient;
    const QPointF d = p - g.centre;
    // A gradient without a radius counts as fully outside, at 1, which avoids a division by zero.
    const double t = g.radius > 0 ? std::sqrt(d.x() * d.x() + d.y() * d.y()) / g.radius : 1;
    if (t <= g.stops.front()) return g.colours.front();
    for (size_t i = 1; i < g.stops.size(); ++i) {
        if (t <= g.stops[i]) {
            const double span = g.stops[i] - g.stops[i - 1];
            const double k = span > 0 ? (t - g.stops[i - 1]) / span : 1;
            const QColor& a = g.colours[i - 1];
            const QColor& b = g.colours[i];
            const auto at = [k](float x, float y) { return float(double(x) + (double(y) - double(x)) * k); };
            return QColor::fromRgbF(at(a.redF(), b.redF()), at(a.greenF(), b.greenF()), at(a.blueF(), b.blueF()),
                                    at(a.alphaF(), b.alphaF()));
        }
    }
    return g.colours.back();
}

void TunnelGraphCanvas::fillRect(double x, double y, double width, double height, QColor colour) {
    Run& run = runFor(TunnelBlend::normal, 4);
    const int a = vertex(run, {x, y}, colour);
    const int b = vertex(run, {x + width, y}, colour);
    const int c = vertex(run, {x + width, y + height}, colour);
    const int d = vertex(run, {x, y + height}, colour);
    // Two triangles that share the diagonal from a to c.
    for (const int i : {a, b, c, a, c, d}) run.indices.push_back(std::uint16_t(i));
}

void TunnelGraphCanvas::fillCircle(QPointF centre, double radius, const TunnelPaint& paint) {
    if (!(radius > 0)) return;
    // Rings at every stop of the gradient (one rim without), so the colours are exact there.
    std::vector<double> rims;
    if (paint.gradient && paint.gradient->radius > 0) {
        // Stops beyond the circle are cut to its rim, and a rim is added if the gradient ends
        // inside. With a gradient radius of 100 and stops 0, 0.5 and 1, a circle of 80 gets rings
        // at 50 and 80, one of 120 gets 50, 100 and 120.
        for (const double s : paint.gradient->stops)
            if (s > 0) rims.push_back(std::min(s * paint.gradient->radius, radius));
        if (rims.empty() || rims.back() < radius) rims.push_back(radius);
    } else {
        rims.push_back(radius);
    }
    // The middle and 48 vertices for each ring.
    const size_t count = 1 + rims.size() * graphCircleSteps;
    Run& run = runFor(paint.blend, count);
    const int middle = vertex(run, centre, colourAt(paint, centre));
    // Marks that there is no inner ring yet: the first ring becomes a fan about the middle, each
    // later one a band of quads joined to the ring before.
    int previousRing = -1;
    for (const double r : rims) {
        const int first = int(run.vertices.size());
        for (int k = 0; k < graphCircleSteps; ++k) {
            const double a = 2 * tunnel::pi * k / graphCircleSteps;
            const QPointF p = centre + QPointF(std::cos(a) * r, std::sin(a) * r);
            vertex(run, p, colourAt(paint, p));
        }
        for (int k = 0; k < graphCircleSteps; ++k) {
            // The last step joins the first, closing the ring.
            const int j = (k + 1) % graphCircleSteps;
            if (previousRing < 0) {
                for (const int i : {middle, first + k, first + j}) run.indices.push_back(std::uint16_t(i));
            } else {
                for (const int i : {previousRing + k, first + k, first + j, previousRing + k, first + j, previousRing + j})
                    run.indices.push_back(std::uint16_t(i));
            }
        }
        previousRing = first;
    }
}

void TunnelGraphCanvas::fillPath(const TunnelPath& path, const TunnelPaint& paint) {
    for (const TunnelPath::Piece& piece : path.pieces) {
        // Fewer than three points enclose no area. Other pieces are filled as closed outlines
        // whatever their flag says, and each by itself, so a piece inside another makes no hole.
        if (piece.points.size() < 3) continue;
        // A fan from the mean point: the outlines filled here are convex or star-shaped about it.
        QPointF mean;
        for (const QPointF& p : piece.points) mean += p;
        mean /= double(piece.points.size());
        Run& run = runFor(paint.blend, piece.points.size() + 1);
        // Gradient colours are taken at the mean and the outline points and blend evenly across
        // the triangles between them.
        const int middle = vertex(run, mean, colourAt(paint, mean));
        const int first = int(run.vertices.size());
        for (const QPointF& p : piece.points) vertex(run, p, colourAt(paint, p));
        const int n = int(piece.points.size());
        for (int k = 0; k < n; ++k)
            for (const int i : {middle, first + k, first + (k + 1) % n}) run.indices.push_back(std::uint16_t(i));
    }
}

void TunnelGraphCanvas::strokePath(const TunnelPath& path, const TunnelPaint& paint) {
    for (const TunnelPath::Piece& piece : path.pieces) polyline(piece.points, piece.closed, paint);
}

void TunnelGraphCanvas::polyline(const std::vector<QPointF>& points, bool closed, const TunnelPaint& paint) {
    // A closed piece may repeat its first point at the end.
    size_t n = points.size();
    // The repeat would make an edge without length, whose direction falls back to (1, 0).
    if (closed && n > 1 && points.front() == points.back()) --n;
    // A stroke uses the plain colour even if the paint has a gradient. Less than half a step of
    // 8-bit alpha would round to nothing.
    if (n < 2 || !(paint.width > 0) || paint.colour.alphaF() < 0.5f / 255) return;
    const double h = paint.width / 2;
    constexpr int capSteps = 6;
    Run& run = runFor(paint.blend, 2 * n + 2 * (capSteps + 1));
    // Points that coincide have no direction, so (1, 0) stands in and no NaN reaches the vertices.
    const auto direction = [&](size_t before, size_t after) {
        const QPointF d = points[after] - points[before];
        const double l = std::sqrt(d.x() * d.x() + d.y() * d.y());
        return l > 1e-9 ? d / l : QPointF(1, 0);
    };
    const int base = int(run.vertices.size());
    for (size_t i = 0; i < n; ++i) {
        // A closed piece takes its neighbours round the end, while an open one uses the end point
        // itself and gets a one-sided direction there. Each point gives one pair of vertices that
        // both adjoining edges share.
        const size_t before = closed ? (i + n - 1) % n : (i == 0 ? 0 : i - 1);
        const size_t after = closed ? (i + 1) % n : std::min(i + 1, n - 1);
        const QPointF t = direction(before, after);
        const QPointF normal(-t.y() * h, t.x() * h);
        vertex(run, points[i] + normal, paint.colour);
        vertex(run, points[i] - normal, paint.colour);
    }
    // A closed piece has one edge more, from the last point back to the first; the modulo below
    // matters for that edge alone.
    const size_t edges = closed ? n : n - 1;
    for (size_t i = 0; i < edges; ++i) {
        const int a = base + 2 * int(i), b = base + 2 * int((i + 1) % n);
        for (const int k : {a, b, b + 1, a, b + 1, a + 1}) run.indices.push_back(std::uint16_t(k));
    }
    if (closed) return;
    // Round caps: half discs at both ends.
    const auto cap = [&](size_t end, QPointF outward) {
        const int middle = vertex(run, points[end], paint.colour);
        const int first = int(run.vertices.size());
        // Starts a quarter turn before the outward direction and sweeps half a turn in six steps
        // of 30°, so the first and last rim points meet the corners of the stroke's body.
        const double a0 = std::atan2(outward.y(), outward.x()) - tunnel::pi / 2;
        for (int k = 0; k <= capSteps; ++k) {
            const double a = a0 + tunnel::pi * k / capSteps;
            vertex(run, points[end] + QPointF(std::cos(a) * h, std::sin(a) * h), paint.colour);
        }
        for (int k = 0; k < capSteps; ++k)
            for (const int i : {middle, first + k, first + k + 1}) run.indices.push_back(std::uint16_t(i));
    };
    cap(n - 1, direction(n - 2, n - 1));
    // Outward at the start means against the direction of the line.
    cap(0, -direction(0, 1));
}

void TunnelGraphCanvas::drawTriangles(std::span<const float> xy, std::span<const std::int32_t> argb,
                                      std::span<const std::uint16_t> indices, const TunnelPaint& paint) {
    Run& run = runFor(paint.blend, argb.size());
    // Read after `runFor`, which may have opened a new run. The batch numbers its vertices from 0,
    // so this base is added to each index below.
    const size_t base = run.vertices.size();
    // The batches hold most of a frame's vertices: they are mapped and premultiplied here in
    // plain numbers, to the same values that `vertex` gives through QColor and QTransform.
    run.vertices.resize(base + argb.size());
    QSGGeometry::ColoredPoint2D* out = run.vertices.data() + base;
    const QTransform& t = transform_;
    // Qt orders transform types by complexity, and up to shear the six matrix terms suffice. A
    // projective transform also needs a division, which `map` does.
    const bool affine = t.type() <= QTransform::TxShear;
    for (size_t i = 0; i < argb.size(); ++i) {
        const double x = xy[2 * i], y = xy[2 * i + 1];
        // Unsigned, so that shifting the alpha down doesn't drag the sign bit along when alpha is
        // 128 or more.
        const auto c = std::uint32_t(argb[i]);
        const std::uint32_t a = c >> 24;
        // Integer form of channel · a / 255, rounded to nearest: channel 200 with alpha 128 gives
        // 51455 / 510 = 100, as 100.39 rounds to 100.
        const auto premultiplied = [a](std::uint32_t channel) { return uchar((2 * channel * a + 255) / 510); };
        const QPointF p = affine ? QPointF(t.m11() * x + t.m21() * y + t.dx(), t.m12() * x + t.m22() * y + t.dy())
                                 : t.map(QPointF(x, y));
        out[i].set(float(p.x()), float(p.y()), premultiplied((c >> 16) & 0xFF), premultiplied((c >> 8) & 0xFF),
                   premultiplied(c & 0xFF), uchar(a));
    }
    run.indices.reserve(run.indices.size() + indices.size());
    for (const std::uint16_t i : indices) run.indices.push_back(std::uint16_t(base + i));
}

// Walks the runs and the root's children side by side. The casts rely on every child of this root
// having been made here, with a `TunnelNeonMaterial` and 16-bit indices.
void TunnelGraphCanvas::update(QSGNode* root) {
    // One child per run, reused when the blending matches.
    QSGNode* child = root->firstChild();
    for (size_t r = 0; r < used_; ++r) {
        const Run& run = runs_[r];
        auto* node = static_cast<QSGGeometryNode*>(child);
        const bool plus = run.blend == TunnelBlend::plus;
        // A material can't change its blending, so it is replaced when the run at this place has
        // the other one. The node owns its material, so `setMaterial` deletes the old one.
        if (node && static_cast<TunnelNeonMaterial*>(node->material())->type() != TunnelNeonMaterial(plus).type()) {
            node->setMaterial(new TunnelNeonMaterial(plus));
            node->setFlag(QSGNode::OwnsMaterial);
        }
        if (!node) {
            node = new QSGGeometryNode;
            auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0, 0,
                                             QSGGeometry::UnsignedShortType);
            // Has to be set because Qt's default mode is a triangle strip.
            geometry->setDrawingMode(QSGGeometry::DrawTriangles);
            node->setGeometry(geometry);
            // With both ownership flags set, deleting the node also frees its geometry and
            // material.
            node->setFlag(QSGNode::OwnsGeometry);
            node->setMaterial(new TunnelNeonMaterial(plus));
            node->setFlag(QSGNode::OwnsMaterial);
            root->appendChildNode(node);
        }
        QSGGeometry* geometry = node->geometry();
        // Sizes new and reused nodes alike. It may replace the storage, so the data pointers are
        // fetched only afterwards.
        geometry->allocate(int(run.vertices.size()), int(run.indices.size()));
        std::memcpy(geometry->vertexDataAsColoredPoint2D(), run.vertices.data(),
                    run.vertices.size() * sizeof(QSGGeometry::ColoredPoint2D));
        std::memcpy(geometry->indexDataAsUShort(), run.indices.data(), run.indices.size() * sizeof(std::uint16_t));
        // Qt doesn't notice writes into the geometry's memory; without this mark it could go on
        // showing the old vertices.
        node->markDirty(QSGNode::DirtyGeometry | QSGNode::DirtyMaterial);
        // Null after the last child, from where on each further run gets a new node.
        child = node->nextSibling();
    }
    // Nodes past the runs of this frame go.
    while (child) {
        // Read before the delete, since the child can't be asked for its sibling afterwards. A
        // frame without runs removes every child here.
        QSGNode* next = child->nextSibling();
        root->removeChildNode(child);
        delete child;
        child = next;
    }
}

} // namespace app
