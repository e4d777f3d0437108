/*
 * Receives what later launches hand over and passes it on. Links reach deliver from two sides, the
 * answer to "ready" in listen and the later calls in handle, and wait in pending_ until take
 * empties it. File batches are not kept: takeFiles filters them and calls onFiles at once.
 */
#include "app/links/link_inbox.h"

#include "app/links/audio_arguments.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

#include <QPointer>

namespace app {

LinkInbox::LinkInbox(ks::ChannelMessenger* messenger, std::optional<AppLink> pending, RaiseWindow raiseWindow,
                     QObject* parent)
    : QObject(parent),
      channel_(messenger, QStringLiteral("kestrand/links"), ks::ChannelMessenger::End::app),
      pending_(std::move(pending)),
      raiseWindow_(std::move(raiseWindow)) {}

LinkInbox::~LinkInbox() { dispose(); }

QCoro::Task<void> LinkInbox::listen() {
    // Installed before "ready" is sent, so that what the host sends in response finds a handler.
    // It holds a plain this, which is why the destructor has to clear it through dispose.
    channel_.setMethodCallHandler([this](const ks::MethodCall& call, ks::MethodResult result) { handle(call, std::move(result)); });
    const QPointer<LinkInbox> self(this);
    QVariant held;
    try {
        held = co_await channel_.call(QStringLiteral("ready"));
    } catch (const ks::MethodNotImplemented&) {
        co_return; // the app runs without the host
    } catch (...) {
        ks::debugLog(QStringLiteral("Links unavailable: ") + ks::messageOf(std::current_exception()));
        co_return;
    }
    // The object may have been destroyed during the wait, so self is tested before any member is
    // used.
    if (!self || held.typeId() != QMetaType::QVariantList) co_return;
    for (const QVariant& link : held.toList())
        if (link.typeId() == QMetaType::QString) self->deliver(link.toString());
}

bool LinkInbox::deliver(const QString& text) {
    std::optional<AppLink> link = parseAppLink(text);
    if (!link || isQuitting()) return false;
    // Stored before the signal, so a slot that calls take gets the new link.
    pending_ = std::move(link);
    Q_EMIT changed();
    if (raiseWindow_) {
        // The catch is for a raiseWindow_ that throws before it returns a task; the link stays
        // pending either way.
        try {
            ks::runDetached(raiseWindow_(), QStringLiteral("Raising the window failed: "));
        } catch (...) {
            ks::debugLog(QStringLiteral("Raising the window failed: ") + ks::messageOf(std::current_exception()));
        }
    }
    return true;
}

std::optional<AppLink> LinkInbox::take() { return std::exchange(pending_, std::nullopt); }

void LinkInbox::dispose() { channel_.setMethodCallHandler({}); }

QString LinkInbox::tooLongSentence() {
    static_assert(appLinkLongestText == 4096, "the sentence names the limit");
    return QStringLiteral("That link was not opened: it is longer than the 4,096 characters a Kestrand link may have.");
}

void LinkInbox::handle(const ks::MethodCall& call, ks::MethodResult result) {
    if (call.method == QLatin1String("link")) {
        if (call.arguments.typeId() == QMetaType::QString) deliver(call.arguments.toString());
    } else if (call.method == QLatin1String("linkTooLong")) {
        if (!isQuitting() && onRefused) onRefused(tooLongSentence());
    } else if (call.method == QLatin1String("files")) {
        takeFiles(call.arguments);
    }
    // Each call is answered with success, also one with an unknown method, arguments of the wrong
    // type or a batch that was dropped.
    result.success();
}

void LinkInbox::takeFiles(const QVariant& list) {
    if (list.typeId() != QMetaType::QVariantList || isQuitting()) return;
    QStringList texts;
    for (const QVariant& item : list.toList())
        if (item.typeId() == QMetaType::QString) texts.append(item.toString());
    const QStringList files = audioFilesFromArgs(texts);
    // A batch with no usable file is dropped without a call, so onFiles never gets an empty list.
    if (files.isEmpty() || !onFiles) return;
    onFiles(files);
}

} // namespace app
