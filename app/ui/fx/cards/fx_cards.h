#pragma once

#include <QColor>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace app {

struct CreditSpan;

// A credit line as QML shows it: "text" (styled, the names as links), "plain" and "refs" (the
// linked names' {name, id} by their position).
QVariantMap creditLineMap(const QList<CreditSpan>& spans);

// The rules of the card grids, letter rail, album cards, credit lines and library colours as
// QML sees them, as the singleton `FxCards`. Records come as their JSON maps (record_maps.h).
class FxCards : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit FxCards(QObject* parent = nullptr) : QObject(parent) {}
    static FxCards* create(QQmlEngine*, QJSEngine*) { return new FxCards; }

    // count, cellWidth and cellHeight.
    Q_INVOKABLE QVariantMap cellsOf(double width, double cardWidth) const;
    // The card the arrow, page and end keys move to in a grid of `columns` columns (ListCursor),
    // or -1 when the key moves nothing.
    Q_INVOKABLE int cardAfterKey(int key, int modifiers, int current, int count, int pageRows, int columns) const;
    // The scroll offset that shows a card from `start` to `end` (ListCursor::offsetShowing).
    Q_INVOKABLE double offsetShowing(double offset, double length, double inset, double start, double end,
                                     double lowest, double highest) const;
    Q_INVOKABLE double offsetOf(int index, double viewportWidth) const;
    Q_INVOKABLE QStringList alphaKeys() const;
    // Letter to position of its first name.
    Q_INVOKABLE QVariantMap alphaIndex(const QStringList& names) const;

    // title, subtitle, hasCredits, credits (styled text), creditsPlain and refs of an album's card.
    Q_INVOKABLE QVariantMap albumCard(const QVariantMap& album, bool showArtist) const;
    // The grouped grid: count, cellWidth, cellHeight, rows ({heading, group, first, cards, start
    // (the row's first album in the grid's order), height}) and groups ({albums, count, unknown,
    // tappable, text, plain, refs, standing}).
    // The grouped grid's keys over its `rows`: the album (its place in the grid's order) the key
    // moves to from `current` (ListCursor::targetInRows), or -1.
    Q_INVOKABLE int groupedCardAfterKey(int key, int modifiers, int current, const QVariantList& rows, int pageRows) const;
    // The position among `rows` of the row that holds the album at that place, or -1.
    Q_INVOKABLE int groupedRowOf(const QVariantList& rows, int album) const;
    Q_INVOKABLE QVariantMap artistAlbumRows(const QVariantList& albums, double width, double cardWidth) const;

    // text (styled), plain and refs ({name, id}) of a credit line.
    Q_INVOKABLE QVariantMap creditLine(const QString& displayLine, const QVariantList& refs) const;
    Q_INVOKABLE QVariantMap trackCredits(const QVariantMap& track, const QString& trailing, bool trailingLink) const;
    // Also plainOnly (the album lists no artists) and artistId.
    Q_INVOKABLE QVariantMap albumCredits(const QVariantMap& album, const QString& prefix, const QString& suffix) const;
    // The position of a tapped link among the refs, -1 for the trailing text or no link.
    Q_INVOKABLE int linkIndex(const QString& link) const;

    Q_INVOKABLE QColor libraryColor(const QString& name, int index) const;
    Q_INVOKABLE QString formatDuration(double milliseconds) const;
    Q_INVOKABLE QString formatLength(double milliseconds) const;
    // The summary to show, or undefined.
    Q_INVOKABLE QVariant displaySummary(const QVariant& text) const;
};

} // namespace app
