/*
 * Turns the channel's method calls into work on views, which are kept in a map keyed by texture
 * id. "create" builds a view and answers with that id; the other calls send it back as "id" to
 * find their view. Views are held by shared pointers because the host may still use a texture
 * after its view has left the map. Where a registered view is dropped, the order is the same: stop
 * its render thread, then unregister the texture with a callback that holds the view.
 */
#include "scopeview_plugin/scopeview_plugin.h"

#include "scopeview_plugin/channel_arguments.h"
#include "scopeview_plugin/gl_context.h"

#include <QList>
#include <QVariantMap>


namespace scopeview {

ScopeviewPlugin::ScopeviewPlugin(ks::plugin::TextureRegistrar* textureRegistrar) : textureRegistrar_(textureRegistrar) {}

ScopeviewPlugin::~ScopeviewPlugin() {
    // Every view still registered is stopped, its texture handed back, and freed once the host
    // has let go of the texture.
    for (auto& [id, view] : views_) {
        // Joining the render thread first means it can no longer announce a frame for a texture
        // that is being unregistered.
        view->stop();
        if (textureRegistrar_) textureRegistrar_->unregisterTexture(id, [keep = view] {});
    }
    views_.clear();
}

void ScopeviewPlugin::handleMethodCall(const QString& method, const QVariant& argumentValue,
                                       ks::plugin::MethodResponder& reply) {
    if (argumentValue.typeId() != QMetaType::QVariantMap) {
        reply.error(QStringLiteral("bad-args"), QStringLiteral("expected a map"));
        return;
    }
    const QVariantMap arguments = argumentValue.toMap();

    if (method == QLatin1String("create")) {
        const CreateArguments read = readCreateArguments(arguments);
        // Paths are UTF-8 here, so the texture path goes to projectM as it came. The display is
        // taken here, so that the render thread reads no environment.
        auto view = std::make_shared<View>(textureRegistrar_, read.width, read.height, read.texturePath, read.fps,
                                           read.transition, qEnvironmentVariable("DISPLAY").toStdString());
        // The constructor registers the texture before it tries the thread, so a view that failed
        // to start must still be unregistered here, although it never entered the map.
        if (!view->started()) {
            if (textureRegistrar_) textureRegistrar_->unregisterTexture(view->textureId(), [view] {});
            reply.error(QStringLiteral("no-thread"), QStringLiteral("The view's render thread could not be started."));
            return;
        }
        const std::int64_t id = view->textureId();
        views_[id] = std::move(view);
        reply.success(qint64(id));
        return;
    }

    // The lookup comes before the method name is tested, so an unknown method with an unknown id
    // answers "no-view", not "not implemented".
    const std::int64_t id = integerOr(arguments, QStringLiteral("id"), -1);
    const auto found = views_.find(id);
    if (found == views_.end()) {
        reply.error(QStringLiteral("no-view"), QStringLiteral("no such view"));
        return;
    }
    View& view = *found->second;

    if (method == QLatin1String("addPcm")) {
        const QVariant samples = arguments.value(QStringLiteral("samples"));
        // Samples of another type are skipped without an error. The status is the answer either
        // way, so this call also serves to poll for load results.
        if (samples.typeId() == qMetaTypeId<QList<float>>()) {
            const auto list = samples.value<QList<float>>();
            view.addPcm(list.constData(), std::size_t(list.size()));
        }
        reply.success(view.status());
    } else if (method == QLatin1String("loadPreset")) {
        const QVariant data = arguments.value(QStringLiteral("data"));
        if (data.typeId() != QMetaType::QByteArray) {
            reply.error(QStringLiteral("bad-args"), QStringLiteral("data"));
            return;
        }
        const bool smooth = booleanOr(arguments, QStringLiteral("smooth"), true);
        const QByteArray bytes = data.toByteArray();
        // This answers with the request's number at once; whether the preset loaded is known only
        // later, from the "loaded" entry of status().
        reply.success(qint64(view.queuePreset(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), smooth)));
    } else if (method == QLatin1String("snapshot")) {
        reply.success(view.snapshot());
    } else if (method == QLatin1String("resize")) {
        view.resize(integerOr(arguments, QStringLiteral("width"), 1), integerOr(arguments, QStringLiteral("height"), 1));
        reply.success();
    } else if (method == QLatin1String("dispose")) {
        // The pointer is moved out before the entry is erased, otherwise the erase could destroy
        // the view before it is stopped and its texture handed back.
        std::shared_ptr<View> keep = std::move(found->second);
        views_.erase(found);
        keep->stop();
        if (textureRegistrar_) textureRegistrar_->unregisterTexture(id, [keep] {});
        reply.success();
    } else {
        reply.notImplemented();
    }
}

} // namespace scopeview

void ScopeviewPluginCApiRegisterWithRegistrar(ks::plugin::PluginRegistrar* registrar) {
    scopeview::GlContext::allowThreads();
    auto plugin = std::make_unique<scopeview::ScopeviewPlugin>(registrar->textureRegistrar());
    // Taken before the plug-in is moved into the registrar: the handler owns nothing and relies on
    // the registrar keeping the plug-in while calls arrive.
    scopeview::ScopeviewPlugin* handler = plugin.get();
    registrar->messenger()->setMethodCallHandler(
        QString::fromLatin1(scopeview::ScopeviewPlugin::channelName),
        [handler](const QString& method, const QVariant& arguments, std::unique_ptr<ks::plugin::MethodResponder> reply) {
            handler->handleMethodCall(method, arguments, *reply);
        });
    registrar->addPlugin(std::move(plugin));
}
