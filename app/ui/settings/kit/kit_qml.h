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

// The settings kit as its QML sees it, as the singleton `Kit`: the kit's palette, its text recipe,
// the looks of tones and buttons, the row insets and the layout rules of its pieces.
class KitQml : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Kit)
    QML_SINGLETON
    Q_PROPERTY(QColor text READ text CONSTANT)
    Q_PROPERTY(QColor desc READ desc CONSTANT)
    Q_PROPERTY(QColor dim READ dim CONSTANT)
    Q_PROPERTY(QColor placeholder READ placeholder CONSTANT)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor lightAccent READ lightAccent CONSTANT)
    Q_PROPERTY(QColor paleAccent READ paleAccent CONSTANT)
    Q_PROPERTY(QColor field READ field CONSTANT)
    Q_PROPERTY(QColor fieldBorder READ fieldBorder CONSTANT)
    Q_PROPERTY(QColor fieldBorderHover READ fieldBorderHover CONSTANT)
    Q_PROPERTY(QVariantMap descStyle READ descStyle CONSTANT)

public:
    explicit KitQml(QObject* parent = nullptr);
    static KitQml* create(QQmlEngine*, QJSEngine*) { return new KitQml; }

    QColor text() const;
    QColor desc() const;
    QColor dim() const;
    QColor placeholder() const;
    QColor accent() const;
    QColor lightAccent() const;
    QColor paleAccent() const;
    QColor field() const;
    QColor fieldBorder() const;
    QColor fieldBorderHover() const;
    QVariantMap descStyle() const;

    // args: size, color, height, mono, tabular, tracking, weight (all but size may be left out).
    Q_INVOKABLE QVariantMap style(const QVariantMap& args) const;
    // statusFill, statusBorder, statusText, statusDot, badgeFill, badgeText of "ok", "neutral",
    // "accent" or "warn".
    Q_INVOKABLE QVariantMap tone(const QString& tone) const;
    // left, right, vertical and minHeight of a row of "normal", "compact" or "well" density.
    Q_INVOKABLE QVariantMap rowInsets(const QString& density, bool alignToWell) const;
    // fill, border and text of a button of "secondary", "primary", "quiet" or "danger".
    Q_INVOKABLE QVariantMap buttonLook(const QString& kind, bool hovered) const;
    Q_INVOKABLE double textWidth(const QString& text, const QVariantMap& style) const;
    Q_INVOKABLE double segWidth(const QStringList& labels, const QVariantList& icons) const;
    // stacked and narrow of a row; controlWidth below 0 means none given.
    Q_INVOKABLE QVariantMap rowPlacement(double width, bool hasControl, double controlWidth, bool resetSlot,
                                         bool stacked, bool hasNarrow) const;
    Q_INVOKABLE int cardColumns(double width, double minWidth, double gap, int count) const;
    Q_INVOKABLE double dialogTop(double screenHeight) const;
};

} // namespace app
