/*
 * Draws the frames of a texture registry through one scene graph image node. The setters and the
 * registry's signals only raise flags and ask for an update; updatePaintNode then acts on the
 * flags, fetches the frame and uploads it. The count of shown frames travels back to the item's
 * thread through a queued call.
 */
#include "app/scopeview/plugin_texture_item.h"

#include "ks_core/base/texture_registry.h"

#include <QImage>
#include <QMetaObject>
#include <QQuickWindow>
#include <QSGImageNode>

namespace app {

// Without this flag Qt Quick never calls updatePaintNode.
PluginTextureItem::PluginTextureItem(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

QObject* PluginTextureItem::registry() const { return registry_.data(); }

void PluginTextureItem::setRegistry(QObject* registry) {
    // An object of another type casts to null and so clears the registry.
    auto* textures = qobject_cast<ks::TextureRegistry*>(registry);
    if (textures == registry_) return;
    if (registry_) disconnect(registry_, nullptr, this, nullptr);
    registry_ = textures;
    if (registry_) {
        connect(registry_, &ks::TextureRegistry::frameAvailable, this, &PluginTextureItem::frameAvailable);
        connect(registry_, &ks::TextureRegistry::textureUnregistered, this, &PluginTextureItem::textureUnregistered);
    }
    // Asks for a frame at once, without waiting for the new registry to announce one.
    frameDue_ = true;
    update();
    Q_EMIT registryChanged();
}

void PluginTextureItem::setTextureId(qint64 id) {
    if (id == textureId_) return;
    textureId_ = id;
    // The picture belongs to the former id, so it must go even if the new texture has no frame
    // yet.
    dropPicture_ = true;
    frameDue_ = true;
    update();
    Q_EMIT textureIdChanged();
}

void PluginTextureItem::frameAvailable(qint64 id) {
    if (id != textureId_) return;
    frameDue_ = true;
    update();
}

void PluginTextureItem::textureUnregistered(qint64 id) {
    if (id != textureId_) return;
    dropPicture_ = true;
    update();
}

QSGNode* PluginTextureItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<QSGImageNode*>(old);
    if (dropPicture_) {
        dropPicture_ = false;
        delete node;
        node = nullptr;
    }
    // The flag stays raised while there is no registry or window, so the request is served by a
    // later sync.
    if (frameDue_ && registry_ && window()) {
        frameDue_ = false;
        QImage picture;
        // Rows are read without padding, 4 bytes a pixel: a frame 640 wide has rows of 2560 bytes.
        // If no frame is handed over, picture stays null and the node keeps what it showed.
        registry_->copyFrame(textureId_, std::size_t(width()), std::size_t(height()), [&](const ks::plugin::PixelBuffer& frame) {
            // A deep copy: the frame goes back to the plug-in before the texture is uploaded.
            picture = QImage(frame.buffer, int(frame.width), int(frame.height), int(frame.width * 4), QImage::Format_RGBA8888)
                          .copy();
        });
        if (!picture.isNull()) {
            if (!node) {
                node = window()->createImageNode();
                // The node then deletes its former texture when it gets the next one; otherwise
                // each frame would leave a texture behind.
                node->setOwnsTexture(true);
                node->setFiltering(QSGTexture::Linear);
            }
            node->setTexture(window()->createTextureFromImage(picture));
            ++framesCopied_;
            // This may run on the render thread, while the property and its signal belong to the
            // item's thread. The count is captured by value, as framesCopied_ may have moved on by
            // then.
            QMetaObject::invokeMethod(this, [this, count = framesCopied_] {
                framesShown_ = count;
                Q_EMIT framesShownChanged();
            }, Qt::QueuedConnection);
        }
    }
    // Set on every sync, so a resized item stretches its picture even without a new frame.
    if (node) node->setRect(boundingRect());
    return node;
}

} // namespace app
