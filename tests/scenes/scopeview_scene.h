#pragma once

#include "app/scopeview/scopeview.h"
#include "host/plugin_host.h"
#include "ks_core/base/channel_messenger.h"
#include "ks_core/base/texture_registry.h"

#include <QObject>
#include <QSize>
#include <QTimer>

#include <memory>

class QQmlEngine;

// The visualizer's scenes: the built plug-in loaded as the host loads it, one view of the scene's
// size made through the app's client, showing a preset of the system's projectM data while a
// beat is fed each turn. The scenes reach the view as `scopeTextures` and `scopeTextureId`.
class ScopeviewScene : public QObject {
public:
    // Throws when the view cannot be made or loads no preset.
    explicit ScopeviewScene(QSize size);
    ~ScopeviewScene() override;

    void prepare(QQmlEngine& engine);

private:
    void feed();

    ks::ChannelMessenger messenger_;
    ks::TextureRegistry textures_;
    std::unique_ptr<host::PluginHost> plugins_;
    std::unique_ptr<app::Scopeview> view_;
    QTimer feeder_;
    int turn_ = 0;
};
