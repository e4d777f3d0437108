#pragma once

#include "ks_core/base/channel_messenger.h"
#include "ks_core/base/plugin_registrar.h"
#include "ks_core/base/texture_registry.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace host {

// Loads native plug-in libraries and registers each with a registrar over the host's end of the
// channels and its texture registry. The plug-ins live until this object goes; their libraries
// stay loaded for the rest of the process, since a plug-in's threads and callbacks may outlive it.
class PluginHost final : private ks::plugin::PluginRegistrar, private ks::plugin::PluginMessenger {
public:
    // The name of the function every plug-in library exports.
    static constexpr const char* registrationFunction = "ScopeviewPluginCApiRegisterWithRegistrar";

    PluginHost(ks::ChannelMessenger& messenger, ks::TextureRegistry& textures);
    ~PluginHost() override;
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    // Loads the library at the path and calls its registration function; throws ks::Error with the
    // reason when the library or the function cannot be found.
    void load(const QString& path);
    // The path of the visualizer plug-in beside the program.
    static QString scopeviewLibraryPath();

    // Ends the plug-ins (each in the reverse order of registration) and removes their handlers.
    void unloadAll();

private:
    // PluginRegistrar
    ks::plugin::PluginMessenger* messenger() override { return this; }
    ks::plugin::TextureRegistrar* textureRegistrar() override { return &textures_; }
    void addPlugin(std::unique_ptr<ks::plugin::Plugin> plugin) override;

    // PluginMessenger
    void setMethodCallHandler(const QString& channel, ks::plugin::MethodHandler handler) override;

    ks::ChannelMessenger& messenger_;
    ks::TextureRegistry& textures_;
    std::vector<std::unique_ptr<ks::plugin::Plugin>> plugins_;
    QStringList channels_;
};

} // namespace host
