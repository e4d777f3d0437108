#include "host/hand_over.h"

namespace host {
namespace {

// How long one running instance may take to tell the state of its window.
constexpr std::chrono::milliseconds stateTimeout{2'000};

} // namespace

QByteArray fileBatchPayload(const QStringList& paths) {
    QByteArray payload;
    for (const QString& path : paths) {
        const QByteArray bytes = path.toUtf8();
        if (payload.size() + bytes.size() + 1 > fileBatchLimit) break;
        payload += bytes;
        payload += '\n';
    }
    return payload;
}

bool mayTakeLaunch(const platform::InstanceWindow& window, bool requireHidden) {
    if (window.title != mainWindowTitle || window.quitting) return false;
    if (!requireHidden) return true;
    return !window.visible && (window.minimised || window.inTray);
}

std::optional<platform::RunningInstance> findRunningInstance(bool requireHidden) {
    for (const platform::RunningInstance& instance : platform::InstanceHandOver::runningInstances(stateTimeout))
        if (mayTakeLaunch(instance.window, requireHidden)) return instance;
    return std::nullopt;
}

bool forwardFileBatch(const QStringList& paths, const platform::RunningInstance& instance) {
    return platform::InstanceHandOver::send(instance, fileBatchTag, fileBatchPayload(paths), handOverTimeout);
}

bool forwardLink(const QByteArray& link, const platform::RunningInstance& instance) {
    return platform::InstanceHandOver::send(instance, linkTag, link, handOverTimeout);
}

} // namespace host
