#pragma once

#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQmlEngine;
class QJSEngine;

namespace app {

// The strip of times under the compact view's seek bar: the played time at the left and the
// length at the right, each centred vertically, and the format tag centred between them in the
// room the wider time leaves on both sides (with 8 px to spare), so the tag never covers a
// time and stays in the middle when the two times differ in width.
struct TimesLayout {
    static constexpr double spare = 8;

    QRectF played;
    QRectF length;
    double tagRoom = 0; // the widest the tag may be
    QRectF tag;         // empty without a tag

    // `tag` is the size the tag takes when laid out within `tagRoom` by the strip's height.
    static TimesLayout place(QSizeF strip, QSizeF played, QSizeF length, std::optional<QSizeF> tag = std::nullopt);
    static double roomFor(double stripWidth, double playedWidth, double lengthWidth);

    // The times shown: the position (zero while the duration is unknown) and the whole length
    // (nothing while it is unknown), never the time left.
    static QString playedText(qint64 positionMs, qint64 durationMs);
    static QString lengthText(qint64 durationMs);
};

// The layout as QML reads it, as the singleton `CompactTimes`.
class CompactTimes : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit CompactTimes(QObject* parent = nullptr) : QObject(parent) {}
    static CompactTimes* create(QQmlEngine*, QJSEngine*) { return new CompactTimes; }

    Q_INVOKABLE double tagRoom(double stripWidth, double playedWidth, double lengthWidth) const {
        return TimesLayout::roomFor(stripWidth, playedWidth, lengthWidth);
    }
    // {played, length, tag}: the three rectangles, the tag's empty for a tag of no size.
    Q_INVOKABLE QVariantMap place(QSizeF strip, QSizeF played, QSizeF length, QSizeF tag) const;
    Q_INVOKABLE QString playedText(double positionMs, double durationMs) const {
        return TimesLayout::playedText(qint64(positionMs), qint64(durationMs));
    }
    Q_INVOKABLE QString lengthText(double durationMs) const { return TimesLayout::lengthText(qint64(durationMs)); }
};

} // namespace app
