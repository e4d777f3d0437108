/*
 * Loads plug-in libraries and stands between them and the host's channels. load calls a library's
 * registration function with this object as the registrar, through which the plug-in can hand over
 * its object and set channel handlers. Both are recorded, so that unloadAll can take the handlers
 * away and then end the plug-ins.
 */
#include "host/plugin_host.h"

#include "ks_core/base/error.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace host {
namespace {

// Wraps the channel's result in the plug-in interface. The handler gets it as a unique_ptr, so a
// plug-in may keep it and answer after the handler has returned.
class ChannelResponder final : public ks::plugin::MethodResponder {
public:
    explicit ChannelResponder(ks::MethodResult result) : result_(std::move(result)) {}

    void success(const QVariant& value) override { result_.success(value); }
    void error(const QString& code, const QString& message) override { result_.error(code, message); }
    void notImplemented() override { result_.notImplemented(); }

private:
    ks::MethodResult result_;
};

} // namespace

PluginHost::PluginHost(ks::ChannelMessenger& messenger, ks::TextureRegistry& textures)
    : messenger_(messenger), textures_(textures) {}

// The messenger is used once more here, so it has to outlive this object. After an earlier
// unloadAll both lists are empty and nothing happens.
PluginHost::~PluginHost() { unloadAll(); }

// Needs the application object to exist, since Qt derives the directory from it.
QString PluginHost::scopeviewLibraryPath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libscopeview_plugin.so"));
}

void PluginHost::load(const QString& path) {
    // QLibrary's end does not unload the library: see the class comment.
    QLibrary library(path);
    // Both texts go into one arg call, so a "%2" inside the path is not replaced.
    if (!library.load())
        throw ks::Error(QStringLiteral("The plug-in \"%1\" cannot be loaded: %2").arg(path, library.errorString()));
    const auto registration =
        reinterpret_cast<ks::plugin::RegisterWithRegistrar>(library.resolve(registrationFunction));
    if (!registration)
        throw ks::Error(QStringLiteral("The plug-in \"%1\" has no registration function.").arg(path));
    registration(this);
}

void PluginHost::unloadAll() {
    // The handlers first: they point at the plug-ins.
    for (const QString& channel : std::as_const(channels_)) messenger_.setHandler(channel, ks::ChannelMessenger::End::host, {});
    channels_.clear();
    while (!plugins_.empty()) {
        // Taken out of the list before it is destroyed, so a destructor that calls back into the
        // registrar does not find itself there. Plug-ins registered as A, B, C end as C, B, A.
        auto plugin = std::move(plugins_.back());
        plugins_.pop_back();
        plugin.reset();
    }
}

void PluginHost::addPlugin(std::unique_ptr<ks::plugin::Plugin> plugin) {
    if (plugin) plugins_.push_back(std::move(plugin));
}

void PluginHost::setMethodCallHandler(const QString& channel, ks::plugin::MethodHandler handler) {
    if (!handler) {
        messenger_.setHandler(channel, ks::ChannelMessenger::End::host, {});
        channels_.removeAll(channel);
        return;
    }
    // A channel whose handler is replaced stays listed once.
    if (!channels_.contains(channel)) channels_ << channel;
    messenger_.setHandler(channel, ks::ChannelMessenger::End::host,
                          [handler = std::move(handler)](const ks::MethodCall& call, ks::MethodResult result) {
                              handler(call.method, call.arguments, std::make_unique<ChannelResponder>(std::move(result)));
                          });
}

} // namespace host
