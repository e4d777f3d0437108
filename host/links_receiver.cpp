/*
 * Takes the links and file batches that later launches send and passes them to the app over a
 * method channel. receive sorts a message by tag and size; until the app has called "ready",
 * messages wait in two queues and a flag, which that call empties, and afterwards they go straight
 * through. The returned bool says whether the message was taken. A link that is taken, even an
 * overlong one, also brings the window forward; a file batch does not.
 */
#include "host/links_receiver.h"

#include "host/hand_over.h"
#include "ks_core/base/log.h"
#include "ks_core/base/utf8_text.h"

namespace host {
namespace {

// Lists go over the channel as lists of values, as its codec carries them.
QVariantList valueList(const QStringList& texts) { return QVariantList(texts.cbegin(), texts.cend()); }

} // namespace

LinksReceiver::LinksReceiver(ks::ChannelMessenger* messenger, MainWindowControl& window)
    : window_(window), channel_(messenger, QStringLiteral("kestrand/links"), ks::ChannelMessenger::End::host) {
    // Set in the body, when the queues and flags declared after channel_ are initialised. The
    // handler holds this, so the object must stay in place while the channel can call it.
    channel_.setMethodCallHandler([this](const ks::MethodCall& call, ks::MethodResult result) {
        handleCall(call, std::move(result));
    });
}

bool LinksReceiver::receive(quint32 tag, const QByteArray& payload) {
    if (tag == linkTag) return payload.size() > linkLimit ? refuseOverlongLink(payload.size()) : receiveLink(payload);
    if (tag == fileBatchTag) {
        if (payload.size() > fileBatchLimit) {
            ks::debugLog(QStringLiteral("links: refused a file batch of %1 bytes").arg(payload.size()));
            return false;
        }
        return deliverFileBatch(payload);
    }
    return false;
}

bool LinksReceiver::receiveLink(const QByteArray& payload) {
    const auto link = ks::strictUtf8Text(payload);
    if (!link) {
        ks::debugLog(QStringLiteral("links: refused a link that is not valid UTF-8"));
        return false;
    }
    if (ready_) {
        channel_.invokeMethod(QStringLiteral("link"), *link);
    } else if (pendingLinks_.size() >= pendingLinksLimit) {
        ks::debugLog(QStringLiteral("links: refused a link, %1 already wait for the app").arg(pendingLinks_.size()));
        return false;
    } else {
        pendingLinks_.append(*link);
    }
    bringWindowForward();
    return true;
}

// Returns true although the link is dropped, since a refused launch would try again with the same
// link. Several overlong links before "ready" share one flag and so cause one message.
bool LinksReceiver::refuseOverlongLink(qsizetype size) {
    ks::debugLog(QStringLiteral("links: refused a link of %1 bytes or more").arg(size));
    if (ready_) channel_.invokeMethod(QStringLiteral("linkTooLong"));
    else overlongPending_ = true;
    bringWindowForward();
    return true;
}

void LinksReceiver::bringWindowForward() {
    // A window that is hidden without the tray mark is left hidden. The mark has to be read here,
    // before it is cleared below.
    if (window_.isMinimised())
        window_.restore();
    else if (!window_.isVisible() && window_.hasMark(inTrayMark))
        window_.show();
    window_.setMark(inTrayMark, false);
    window_.bringToFront();
}

bool LinksReceiver::deliverFileBatch(const QByteArray& text) {
    const auto decoded = ks::strictUtf8Text(text);
    if (!decoded) {
        ks::debugLog(QStringLiteral("links: refused a file batch that is not valid UTF-8"));
        return false;
    }
    // Nothing is trimmed: a carriage return before a line feed stays part of its path.
    const QStringList paths = decoded->split(u'\n', Qt::SkipEmptyParts);
    // A batch of nothing but line feeds counts as taken and uses no place in the queue.
    if (paths.isEmpty()) return true;
    if (ready_) {
        channel_.invokeMethod(QStringLiteral("files"), valueList(paths));
        return true;
    }
    if (pendingBatches_.size() >= pendingBatchesLimit) {
        ks::debugLog(QStringLiteral("links: refused a file batch, %1 already wait for the app").arg(pendingBatches_.size()));
        return false;
    }
    // The limit counts batches, not paths; each batch later becomes a "files" call of its own.
    pendingBatches_.append(paths);
    return true;
}

void LinksReceiver::handleCall(const ks::MethodCall& call, ks::MethodResult result) {
    if (call.method == QLatin1String("quitting")) {
        window_.setMark(quittingMark, true);
        result.success();
    } else if (call.method == QLatin1String("inTray")) {
        // An argument that is not a bool clears the mark.
        const bool inTray = call.arguments.typeId() == QMetaType::Bool && call.arguments.toBool();
        window_.setMark(inTrayMark, inTray);
        result.success();
    } else if (call.method == QLatin1String("keepHidden")) {
        window_.stopShowTimer();
        result.success();
    } else if (call.method == QLatin1String("ready")) {
        // The queue is emptied as it is read, so a second "ready" gets an empty list. What waited
        // goes out in a fixed order: links in the reply, then the batches as they arrived, then
        // the notice of an overlong link.
        const QStringList links = std::exchange(pendingLinks_, {});
        ready_ = true;
        result.success(valueList(links));
        for (const QStringList& batch : std::exchange(pendingBatches_, {}))
            channel_.invokeMethod(QStringLiteral("files"), valueList(batch));
        if (std::exchange(overlongPending_, false)) channel_.invokeMethod(QStringLiteral("linkTooLong"));
    } else {
        result.notImplemented();
    }
}

} // namespace host
