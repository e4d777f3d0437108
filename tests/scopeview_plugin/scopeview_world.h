#pragma once

#include "host/plugin_host.h"
#include "ks_core/base/channel_messenger.h"
#include "ks_core/base/method_channel.h"
#include "ks_core/base/texture_registry.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

namespace kstest {

// The visualizer plug-in as the host loads it: the built library registered with the host's
// registrar, its channel reached from the app's end.
struct ScopeviewWorld {
    ks::ChannelMessenger messenger;
    ks::TextureRegistry textures;
    std::unique_ptr<host::PluginHost> plugins;
    ks::MethodChannel channel{&messenger, QStringLiteral("scopeview"), ks::ChannelMessenger::End::app};

    ScopeviewWorld();
    ~ScopeviewWorld();

    // A call's answer: its value, or the error code and message.
    struct Answer {
        QVariant value;
        QString code; // empty on success; "notImplemented" for that reply
        QString message;
    };
    Answer call(const QString& method, const QVariant& arguments);
    QVariant value(const QString& method, const QVariant& arguments); // fails the test on an error

    qint64 create(const QVariantMap& arguments = {});
    QVariantMap addPcm(qint64 id, const QList<float>& samples);
    QVariantMap status(qint64 id);
    // Waits, feeding silence-free samples each period, until the status satisfies `done`.
    bool feedUntil(qint64 id, const std::function<QList<float>(int turn)>& samples,
                   const std::function<bool(const QVariantMap& status)>& done, int timeoutMs = 20'000);
};

// The arguments of a call on a view.
inline QVariantMap withId(qint64 id, QVariantMap more = {}) {
    more.insert(QStringLiteral("id"), id);
    return more;
}

// Whether an X display with GLX is there for the render tests.
bool haveDisplay();
// A preset file of the system's projectM data, by its name under presets_projectM.
QByteArray systemPreset(const QString& name);

} // namespace kstest
