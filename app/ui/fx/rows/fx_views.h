#pragma once

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace ks {
class Clock;
}

namespace app {

// The rules of the kit's list pieces as QML sees them, as the singleton `FxViews`: format
// badges, star ratings, cover sources and decode widths, art peeks and track rows and headings.
class FxViews : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit FxViews(QObject* parent = nullptr);
    static FxViews* create(QQmlEngine*, QJSEngine*) { return new FxViews; }

    // settings: an object with showFormat, showFormatBitrate, showFormatSampleRate and
    // formatColours (AppSettings), or null for all on. The map: empty, cap, capFill, capInk,
    // tier, numbersColour, wash, hasWash, padLeft/Top/Right/Bottom, frame and forms (each with
    // numbers, extra, text and hasNumbers).
    Q_INVOKABLE QVariantMap formatBadge(const QVariant& codec, const QVariant& bitrate, const QVariant& sampleRate,
                                        const QVariant& bitDepth, bool outline, QObject* settings) const;
    Q_INVOKABLE QString formatLabel(const QVariant& bitDepth, const QVariant& codec, const QVariant& sampleRate) const;

    // A count as the pages' headers show it, in groups of three digits ("20,000").
    Q_INVOKABLE QString countFigure(qint64 count) const;
    Q_INVOKABLE QString starsText(double rating) const;
    Q_INVOKABLE QString starsFigure(double rating) const;
    Q_INVOKABLE int clampedRating(double rating) const;
    Q_INVOKABLE int ratingAt(double x, double size, double gap) const;
    Q_INVOKABLE int ratingAfterPick(double picked, double current) const;
    // The rating after a key, or -1 for a key the stars do not handle.
    Q_INVOKABLE int ratingAfterKey(int key, double current) const;
    // glyphs ("filled", "half", "outlined") and colours of the five stars for a shown rating.
    Q_INVOKABLE QVariantMap starRow(int rating, bool preview) const;
    Q_INVOKABLE QPointF starPickerPosition(QPointF anchor, QSizeF overlay) const;

    // The decode width of a logical width at a pixel ratio, or undefined.
    Q_INVOKABLE QVariant decodeWidthFor(double logicalWidth, double devicePixelRatio) const;
    // The image source FxArt uses for an address and decode width ("" without an address).
    Q_INVOKABLE QString artSource(const QString& address, const QVariant& decodeWidth) const;
    // Drops the cached picture of an address and decode width.
    Q_INVOKABLE void evictArt(const QString& address, const QVariant& decodeWidth) const;
    // x, y, onLeft and arrowY (within the card) of an art peek beside a cover.
    Q_INVOKABLE QVariantMap artPeekPlacement(const QRectF& cover, QSizeF overlay) const;
    // How long the pointer rests on a cover before its peek shows: 40 ms when a peek hid less
    // than 400 ms ago (the time is shared by every peek), else 300 ms.
    Q_INVOKABLE int artPeekDelay() const;
    Q_INVOKABLE void artPeekHidden() const;

    Q_INVOKABLE QColor trackTitleColour(bool playingOrCurrent, bool off) const;
    // columns: names of the visible columns; the widths of their cells in a row of that inner width.
    Q_INVOKABLE QVariantList trackColumnWidths(const QStringList& columns, double width) const;
    Q_INVOKABLE bool trackColumnFixed(const QString& column) const;
    // text, active, ascending (when active) and alignRight of a heading.
    Q_INVOKABLE QVariantMap trackHeading(const QString& column, const QString& sortColumn, bool ascending,
                                         const QStringList& columns) const;
    // A primary press on a row of that track: true when it completes a double press (play).
    Q_INVOKABLE bool trackPressed(const QString& trackId) const;

    // Tests drive the shared press memory with their own clock.
    static void setPressClock(ks::Clock& clock);
};

} // namespace app
