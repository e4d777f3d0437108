#pragma once

#include "ks_core/base/plugin_registrar.h"
#include "scopeview_plugin/view.h"

#include <QVariant>

#include <cstdint>
#include <map>
#include <memory>

extern "C" __attribute__((visibility("default"))) void
ScopeviewPluginCApiRegisterWithRegistrar(ks::plugin::PluginRegistrar* registrar);

namespace scopeview {

// The plug-in behind the channel "scopeview": a registry of views by texture id and the handler
// of the channel's calls, all on the host's thread.
class ScopeviewPlugin final : public ks::plugin::Plugin {
public:
    static constexpr const char* channelName = "scopeview";

    explicit ScopeviewPlugin(ks::plugin::TextureRegistrar* textureRegistrar);
    ~ScopeviewPlugin() override;

    void handleMethodCall(const QString& method, const QVariant& arguments, ks::plugin::MethodResponder& reply);

private:
    ks::plugin::TextureRegistrar* textureRegistrar_;
    std::map<std::int64_t, std::shared_ptr<View>> views_;
};

} // namespace scopeview
