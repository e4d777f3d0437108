#include "app/links/link_inbox.h"

#include "app/links/audio_arguments.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

#include <QPointer>

namespace app {

LinkInbox::LinkInbox(ks::ChannelMessenger* messenger, QObject* parent)
    : QObject(parent), channel_(messenger, QStringLiteral("kestrand/links"), ks::ChannelMessenger::End::app) {}

QCoro::Task<void> LinkInbox::listen() {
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
    if (!self || held.typeId() != QMetaType::QVariantList) co_return;
    for (const QVariant& link : held.toList()) self->takeLink(link);
}

void LinkInbox::handle(const ks::MethodCall& call, ks::MethodResult result) {
    if (call.method == QLatin1String("link")) takeLink(call.arguments);
    else if (call.method == QLatin1String("files")) takeFiles(call.arguments);
    result.success();
}

void LinkInbox::takeLink(const QVariant& link) {
    if (link.typeId() != QMetaType::QString || isQuitting()) return;
    ks::debugLog(QStringLiteral("links: a link was handed over; this version does not open links"));
}

void LinkInbox::takeFiles(const QVariant& list) {
    if (list.typeId() != QMetaType::QVariantList || isQuitting()) return;
    QStringList texts;
    for (const QVariant& item : list.toList())
        if (item.typeId() == QMetaType::QString) texts.append(item.toString());
    const QStringList files = audioFilesFromArgs(texts);
    if (files.isEmpty() || !onFiles) return;
    onFiles(files);
}

} // namespace app
