/*
 * Finds a running instance able to take over this launch, then sends it the launch's files or link
 * as a tagged message.
 */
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
        // The newline counts too, so a 9-byte path takes 10. Stopping at the first path that does
        // not fit keeps the batch a run of whole paths in their order.
        if (payload.size() + bytes.size() + 1 > fileBatchLimit) break;
        payload += bytes;
        payload += '\n';
    }
    return payload;
}

bool mayTakeLaunch(const platform::InstanceWindow& window) {
    return window.title == mainWindowTitle && !window.quitting;
}

std::optional<platform::RunningInstance> findRunningInstance(bool* quitting) {
    if (quitting) *quitting = false;
    for (const platform::RunningInstance& instance : platform::InstanceHandOver::runningInstances(stateTimeout)) {
        if (mayTakeLaunch(instance.window)) return instance;
        // Set for a quitting instance passed over on the way, so it can be true even when a later
        // instance is returned.
        if (quitting && instance.window.quitting) *quitting = true;
    }
    return std::nullopt;
}

bool forwardFileBatch(const QStringList& paths, const platform::RunningInstance& instance) {
    return platform::InstanceHandOver::send(instance, fileBatchTag, fileBatchPayload(paths), handOverTimeout);
}

bool forwardLink(const QByteArray& link, const platform::RunningInstance& instance) {
    // One byte over the limit is kept, so an overlong link still measures as too long instead of
    // passing for a complete one.
    return platform::InstanceHandOver::send(instance, linkTag, link.left(linkLimit + 1), handOverTimeout);
}

} // namespace host
