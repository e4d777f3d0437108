/*
 * Plays the host end of the channel in memory, so that view tests need no renderer. Each call is
 * stored before it is answered; tests read the calls back through named() and steer the answers
 * through the public fields, which the handler looks at anew on every call.
 */
#pragma once

#include "ks_core/base/channel_messenger.h"
#include "ks_core/base/method_channel.h"

#include <QVariantMap>

#include <optional>
#include <vector>

namespace kstest {

// The plug-in's end, played by the test: it records the calls, answers "create" at once or when
// told, and answers each "addPcm" with the status the test sets.
struct RecordingPlugin {
    ks::ChannelMessenger messenger;
    // Takes the messenger's address, so the messenger has to be declared first.
    ks::MethodChannel channel{&messenger, QStringLiteral("scopeview"), ks::ChannelMessenger::End::host};
    std::vector<ks::MethodCall> calls;
    bool holdCreate = false;
    std::optional<ks::MethodResult> heldCreate;
    std::optional<QString> createError;
    QVariantMap status{{QStringLiteral("loaded"), 0}, {QStringLiteral("taken"), 0}};
    qint64 tickets = 0;

    RecordingPlugin() {
        channel.setMethodCallHandler([this](const ks::MethodCall& call, ks::MethodResult result) {
            calls.push_back(call);
            if (call.method == QLatin1String("create")) {
                // An error set by the test wins over holding the answer back.
                if (createError) return result.error(QStringLiteral("error"), *createError);
                // The result is moved out and stays usable after the handler returns; `void()`
                // only gives the expression the handler's return type.
                if (holdCreate) return heldCreate.emplace(std::move(result)), void();
                return result.success(qint64(7));
            }
            // Tickets run 1, 2, 3 in the order of the loads.
            if (call.method == QLatin1String("loadPreset")) return result.success(++tickets);
            if (call.method == QLatin1String("addPcm")) return result.success(status);
            result.success();
        });
    }
    std::vector<ks::MethodCall> named(const char* method) const {
        std::vector<ks::MethodCall> found;
        for (const ks::MethodCall& call : calls)
            if (call.method == QLatin1String(method)) found.push_back(call);
        return found;
    }
};

} // namespace kstest
