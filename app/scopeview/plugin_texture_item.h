#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace ks {
class TextureRegistry;
}

namespace app {

// Shows a plug-in's texture by its id, stretched over the item. Each announced frame is taken,
// copied and given back in one go while the scene graph syncs, so the plug-in never lends a frame
// across calls; the picture goes when the texture is unregistered.
class PluginTextureItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* registry READ registry WRITE setRegistry NOTIFY registryChanged)
    Q_PROPERTY(qint64 textureId READ textureId WRITE setTextureId NOTIFY textureIdChanged)
    Q_PROPERTY(qint64 framesShown READ framesShown NOTIFY framesShownChanged)

public:
    explicit PluginTextureItem(QQuickItem* parent = nullptr);

    QObject* registry() const;
    void setRegistry(QObject* registry);
    qint64 textureId() const { return textureId_; }
    void setTextureId(qint64 id);
    qint64 framesShown() const { return framesShown_; }

Q_SIGNALS:
    void registryChanged();
    void textureIdChanged();
    void framesShownChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    void frameAvailable(qint64 id);
    void textureUnregistered(qint64 id);

    QPointer<ks::TextureRegistry> registry_;
    qint64 textureId_ = -1;
    // Read while the scene graph syncs, when this thread waits.
    bool frameDue_ = false;
    bool dropPicture_ = false;
    qint64 framesShown_ = 0;
    qint64 framesCopied_ = 0;
};

} // namespace app
