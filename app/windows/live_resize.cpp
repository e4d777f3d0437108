/*
 * Keeps one optional size up to date from the host's calls and tells listeners when it changes.
 * `start` routes the channel into `handle`, which checks the arguments before it touches the
 * stored size, and `logicalSize` converts that size on request.
 */
#include "app/windows/live_resize.h"

#include <QMetaType>
#include <QVariantList>

namespace app {
namespace {

bool isInteger(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

} // namespace

const QString LiveResize::channelName = QStringLiteral("kestrand/live_resize");

LiveResize::LiveResize(ks::ChannelMessenger* messenger, QObject* parent)
    : QObject(parent), channel_(messenger, channelName, ks::ChannelMessenger::End::app) {}

void LiveResize::start() {
    channel_.setMethodCallHandler([this](const ks::MethodCall& call, ks::MethodResult result) { handle(call, std::move(result)); });
}

void LiveResize::handle(const ks::MethodCall& call, ks::MethodResult result) {
    if (call.method != QLatin1String("visible")) {
        result.success();
        return;
    }
    std::optional<QSizeF> size;
    // A null argument skips the checks and leaves `size` empty, which is how a drag ends.
    if (!call.arguments.isNull()) {
        const QVariantList list = call.arguments.typeId() == QMetaType::QVariantList ? call.arguments.toList() : QVariantList();
        // Doubles and numeric strings are refused even though QVariant could convert them;
        // elements after the second are ignored.
        if (list.size() < 2 || !isInteger(list.at(0)) || !isInteger(list.at(1))) {
            result.error(QStringLiteral("bad-args"), QStringLiteral("The visible size must be a list of two integers, or null."));
            return;
        }
        size = QSizeF(list.at(0).toDouble(), list.at(1).toDouble());
    }
    // A repeated size emits nothing, so bindings are not evaluated again for it.
    if (size != visible_) {
        visible_ = size;
        Q_EMIT visibleChanged();
    }
    result.success();
}

// At a ratio of 1.5, 1500 x 900 physical pixels become 1000 x 600; a ratio of 0 or less divides by
// 1.
std::optional<QSizeF> LiveResize::logicalVisible(std::optional<QSizeF> physical, qreal devicePixelRatio) {
    if (!physical) return std::nullopt;
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    return QSizeF(physical->width() / ratio, physical->height() / ratio);
}

QSizeF LiveResize::logicalSize(qreal devicePixelRatio) const {
    return logicalVisible(visible_, devicePixelRatio).value_or(QSizeF());
}

} // namespace app
