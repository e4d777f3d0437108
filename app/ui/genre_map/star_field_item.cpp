/*
 * Draws the map's stars as two batches of textured quads in the Qt Quick scene graph. A signal
 * from the map state schedules an update; updatePaintNode then has a MapPainter plan the sprites
 * and writes them into the node's halo and core geometry. The material and shader add those quads
 * onto what is already drawn. The node and its textures are kept from frame to frame, while the
 * vertices are rewritten on each update.
 */
#include "app/ui/genre_map/star_field_item.h"

#include "app/ui/genre_map/genre_map_state.h"
#include "app/ui/genre_map/map_painter.h"

#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGMaterial>
#include <QSGMaterialShader>
#include <QSGTexture>

#include <cstring>
#include <memory>

namespace app {

namespace {

// The field order and the 20-byte size must match the attribute set below: position at byte 0,
// texture coordinates at 8, colour at 16.
struct SpriteVertex {
    float x, y;
    float u, v;
    unsigned char r, g, b, a;
};

const QSGGeometry::AttributeSet& spriteAttributes() {
    // Static because QSGGeometry keeps a reference to the set rather than a copy. The first number
    // of each attribute is its input location in the vertex shader.
    static const QSGGeometry::Attribute attributes[] = {
        QSGGeometry::Attribute::createWithAttributeType(0, 2, QSGGeometry::FloatType, QSGGeometry::PositionAttribute),
        QSGGeometry::Attribute::createWithAttributeType(1, 2, QSGGeometry::FloatType, QSGGeometry::TexCoordAttribute),
        QSGGeometry::Attribute::createWithAttributeType(2, 4, QSGGeometry::UnsignedByteType, QSGGeometry::ColorAttribute)};
    static const QSGGeometry::AttributeSet set{3, sizeof(SpriteVertex), attributes};
    return set;
}

class SpriteMaterial;

class SpriteShader final : public QSGMaterialShader {
public:
    SpriteShader() {
        setShaderFileName(VertexStage, QStringLiteral(":/shaders/star_sprite.vert.qsb"));
        setShaderFileName(FragmentStage, QStringLiteral(":/shaders/star_sprite.frag.qsb"));
        // Without this flag Qt does not call updateGraphicsPipelineState, and the additive
        // blending would not apply.
        setFlag(UpdatesGraphicsPipelineState);
    }
    // The buffer holds the 4 by 4 float matrix in its first 64 bytes and the opacity right after
    // it, a layout the shaders' uniform block has to share. Only dirty parts are rewritten, and
    // the result tells Qt whether the buffer changed.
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
        return changed;
    }
    void updateSampledImage(RenderState& state, int binding, QSGTexture** texture, QSGMaterial* material,
                            QSGMaterial*) override;
    bool updateGraphicsPipelineState(RenderState&, GraphicsPipelineState* ps, QSGMaterial*, QSGMaterial*) override {
        ps->blendEnable = true;
        // Source and destination are summed in full, so overlapping stars brighten each other and
        // their order does not matter. The source colour has to carry its alpha already, which
        // fill() sees to.
        ps->srcColor = GraphicsPipelineState::One;
        ps->dstColor = GraphicsPipelineState::One;
        return true;
    }
};

class SpriteMaterial final : public QSGMaterial {
public:
    // The texture is borrowed from StarFieldNode, which owns it. The Blending flag keeps the quads
    // out of the opaque pass.
    explicit SpriteMaterial(QSGTexture* texture) : texture_(texture) { setFlag(Blending); }
    QSGMaterialType* type() const override {
        // One static object serves all instances, because Qt takes its address as the material's
        // identity when it shares shaders.
        static QSGMaterialType type;
        return &type;
    }
    QSGMaterialShader* createShader(QSGRendererInterface::RenderMode) const override { return new SpriteShader; }
    // Equal textures compare as 0, which lets the renderer treat the materials as the same state.
    // The cast holds because Qt compares only materials of one type.
    int compare(const QSGMaterial* other) const override {
        const auto* them = static_cast<const SpriteMaterial*>(other);
        return texture_ == them->texture_ ? 0 : (texture_ < them->texture_ ? -1 : 1);
    }
    QSGTexture* texture() const { return texture_; }

private:
    QSGTexture* texture_;
};

void SpriteShader::updateSampledImage(RenderState& state, int binding, QSGTexture** texture, QSGMaterial* material,
                                      QSGMaterial*) {
    if (binding != 1) return;
    QSGTexture* t = static_cast<SpriteMaterial*>(material)->texture();
    t->setFiltering(QSGTexture::Linear);
    t->setMipmapFiltering(QSGTexture::None);
    // Queues any pending upload of the image; this has to happen here, before the draw that
    // samples the texture.
    t->commitTextureOperations(state.rhi(), state.resourceUpdateBatch());
    *texture = t;
}

// The two batches with the textures they draw from; lives on the render thread.
class StarFieldNode final : public QSGNode {
public:
    StarFieldNode(QQuickWindow* window) {
        const genre_map::StarSprites& sprites = genre_map::StarSprites::get();
        halo_.reset(window->createTextureFromImage(sprites.halo));
        core_.reset(window->createTextureFromImage(sprites.core));
        // The order sets the child indices that fill() relies on: halos are child 0 and cores
        // child 1. Geometry and material go with their node through the ownership flags.
        for (QSGTexture* texture : {halo_.get(), core_.get()}) {
            auto* node = new QSGGeometryNode;
            auto* geometry = new QSGGeometry(spriteAttributes(), 0, 0, QSGGeometry::UnsignedIntType);
            geometry->setDrawingMode(QSGGeometry::DrawTriangles);
            node->setGeometry(geometry);
            node->setFlag(QSGNode::OwnsGeometry);
            node->setMaterial(new SpriteMaterial(texture));
            node->setFlag(QSGNode::OwnsMaterial);
            appendChildNode(node);
        }
    }

    // Each sprite is drawn over the middle `reach` of its square (texture coordinates as well),
    // where its picture is not zero.
    void fill(int batch, const QList<genre_map::Sprite>& sprites, float reach) {
        auto* node = static_cast<QSGGeometryNode*>(childAtIndex(batch));
        QSGGeometry* geometry = node->geometry();
        // The buffers are sized before their pointers are fetched, as allocating may replace them.
        // Four vertices and six indices per sprite make two triangles with a shared diagonal.
        geometry->allocate(int(sprites.size() * 4), int(sprites.size() * 6));
        auto* vertices = static_cast<SpriteVertex*>(geometry->vertexData());
        quint32* indices = geometry->indexDataAsUInt();
        for (qsizetype i = 0; i < sprites.size(); ++i) {
            const genre_map::Sprite& s = sprites[i];
            // Quad and texture window shrink together, so the picture keeps its scale. Diameter
            // 100 with reach 0.25 gives a half side of 12.5 and coordinates from 0.375 to 0.625.
            const float half = float(s.diameter / 2) * reach;
            const float u0 = 0.5f - reach / 2, u1 = 0.5f + reach / 2;
            const float x = float(s.at.x()), y = float(s.at.y());
            const float a = float(s.alpha);
            // Colours are multiplied by alpha here for the additive blend: full red at alpha 0.5
            // is stored as 128. Alpha must lie within 0 to 1, because the cast to a byte does not
            // clamp.
            const auto r = (unsigned char)(std::lround(s.color.redF() * a * 255));
            const auto g = (unsigned char)(std::lround(s.color.greenF() * a * 255));
            const auto b = (unsigned char)(std::lround(s.color.blueF() * a * 255));
            const auto al = (unsigned char)(std::lround(a * 255));
            SpriteVertex* v = vertices + i * 4;
            v[0] = {x - half, y - half, u0, u0, r, g, b, al};
            v[1] = {x + half, y - half, u1, u0, r, g, b, al};
            v[2] = {x + half, y + half, u1, u1, r, g, b, al};
            v[3] = {x - half, y + half, u0, u1, r, g, b, al};
            // Indices count from the start of the batch, so sprite 2 uses 8, 9, 10 and 8, 10, 11.
            const quint32 base = quint32(i * 4);
            const quint32 quad[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
            std::memcpy(indices + i * 6, quad, sizeof quad);
        }
        // Tells the renderer to upload the new vertices; writing to the arrays alone is not
        // noticed.
        node->markDirty(QSGNode::DirtyGeometry);
    }

private:
    std::unique_ptr<QSGTexture> halo_;
    std::unique_ptr<QSGTexture> core_;
};

} // namespace

// Qt calls updatePaintNode only for items with this flag.
StarFieldItem::StarFieldItem(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

void StarFieldItem::setMap(GenreMapState* map) {
    if (map_ == map) return;
    // Drops the old map's connections to this item, so that it no longer triggers repaints here.
    if (map_) disconnect(map_, nullptr, this, nullptr);
    map_ = map;
    if (map_) {
        connect(map_, &GenreMapState::frame, this, [this] { update(); });
        connect(map_, &GenreMapState::changed, this, [this] { update(); });
    }
    Q_EMIT mapChanged();
    update();
}

// Runs on the render thread while the GUI thread is blocked, which is why the map state can be
// read here. The returned node replaces the old one.
QSGNode* StarFieldItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    // The software renderer cannot run custom materials, so nothing is drawn with it.
    const bool shaders = window() && window()->rendererInterface()->graphicsApi() != QSGRendererInterface::Software;
    if (!map_ || !map_->spritesReady() || !shaders || map_->scene().empty()) {
        // The item has to delete the old node itself before returning null. The next drawable
        // frame builds a new one, textures included.
        delete old;
        batches_ = sprites_ = 0;
        return nullptr;
    }
    auto* node = static_cast<StarFieldNode*>(old);
    if (!node) node = new StarFieldNode(window());
    genre_map::MapPainter::Input input = map_->paintInput();
    // Only the sprites are needed from this plan, so it gets no label cache.
    input.starsOnly = true;
    input.labels = nullptr;
    const genre_map::MapPainter frame(input, size());
    node->fill(0, frame.halos(), 1);
    // The core's picture is zero (below half a level) beyond an eighth of the side from its
    // centre: its quads cover only that middle quarter, a sixteenth of the pixels to blend.
    node->fill(1, frame.cores(), genre_map::StarSprites::coreReach);
    batches_ = 2;
    sprites_ = int(frame.halos().size() + frame.cores().size());
    return node;
}

} // namespace app
