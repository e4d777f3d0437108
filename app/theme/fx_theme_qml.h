/*
 * Bridges the shared FxTheme to QML bindings. A colour property is passed on as it is, while a
 * text style goes through styleMap first, since QML reads it as a map. The invokables cover what
 * depends on an argument, such as a style at another size or the badge of a codec. The object
 * holds nothing but a reference to the theme, so two instances read the same palette and styles.
 */
#pragma once

#include "app/theme/fx_theme.h"

#include <QColor>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace app {

// The theme as QML sees it, as the singleton `Fx`: the palette, the text styles (each a map of
// font, colour, size, lineHeight, letterSpacing, weight and wght), `monoAt`, the codec caps, the
// material settings of a window, the page transition and the icon names. Loads the theme's fonts.
class FxThemeQml : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Fx)
    QML_SINGLETON

public:
    explicit FxThemeQml(QObject* parent = nullptr);
    // Neither engine is used, so the result does not depend on them. The object has no parent, so
    // its lifetime rests with whoever receives it.
    static FxThemeQml* create(QQmlEngine*, QJSEngine*) { return new FxThemeQml; }

    // CONSTANT tells QML that the value stays the same for the object's life, so bindings to these
    // colours need no notify signal. That holds because theme_ is a const reference, bound once. A
    // palette switched at run time would need NOTIFY here and on the styles below, or views would
    // keep the old colours.
    Q_PROPERTY(QColor surface READ surface CONSTANT)
    QColor surface() const { return theme_.colors().surface; }
    Q_PROPERTY(QColor base READ base CONSTANT)
    QColor base() const { return theme_.colors().base; }
    Q_PROPERTY(QColor panel READ panel CONSTANT)
    QColor panel() const { return theme_.colors().panel; }
    Q_PROPERTY(QColor raised READ raised CONSTANT)
    QColor raised() const { return theme_.colors().raised; }
    Q_PROPERTY(QColor raisedHigh READ raisedHigh CONSTANT)
    QColor raisedHigh() const { return theme_.colors().raisedHigh; }
    Q_PROPERTY(QColor divider READ divider CONSTANT)
    QColor divider() const { return theme_.colors().divider; }
    Q_PROPERTY(QColor line READ line CONSTANT)
    QColor line() const { return theme_.colors().line; }
    Q_PROPERTY(QColor text READ text CONSTANT)
    QColor text() const { return theme_.colors().text; }
    Q_PROPERTY(QColor sub READ sub CONSTANT)
    QColor sub() const { return theme_.colors().sub; }
    Q_PROPERTY(QColor dim READ dim CONSTANT)
    QColor dim() const { return theme_.colors().dim; }
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    QColor accent() const { return theme_.colors().accent; }
    Q_PROPERTY(QColor onAccent READ onAccent CONSTANT)
    QColor onAccent() const { return theme_.colors().onAccent; }
    Q_PROPERTY(QColor accentSoft READ accentSoft CONSTANT)
    QColor accentSoft() const { return theme_.colors().accentSoft; }
    Q_PROPERTY(QColor rose READ rose CONSTANT)
    QColor rose() const { return theme_.colors().rose; }
    Q_PROPERTY(QColor lime READ lime CONSTANT)
    QColor lime() const { return theme_.colors().lime; }
    Q_PROPERTY(QColor limeWash READ limeWash CONSTANT)
    QColor limeWash() const { return theme_.colors().limeWash; }
    Q_PROPERTY(QColor limeText READ limeText CONSTANT)
    QColor limeText() const { return theme_.colors().limeText; }
    Q_PROPERTY(QColor onLime READ onLime CONSTANT)
    QColor onLime() const { return theme_.colors().onLime; }
    Q_PROPERTY(QColor limeEdge READ limeEdge CONSTANT)
    QColor limeEdge() const { return theme_.colors().limeEdge; }
    Q_PROPERTY(QColor warn READ warn CONSTANT)
    QColor warn() const { return theme_.colors().warn; }
    Q_PROPERTY(QColor danger READ danger CONSTANT)
    QColor danger() const { return theme_.colors().danger; }
    Q_PROPERTY(QColor shadow READ shadow CONSTANT)
    QColor shadow() const { return theme_.colors().shadow; }

    // Each read builds a fresh map, so a script that edits the map it got changes its own copy and
    // not the theme. Code that needs several fields can keep the map instead of reading the
    // property once per field.
    Q_PROPERTY(QVariantMap row READ row CONSTANT)
    QVariantMap row() const { return styleMap(theme_.row()); }
    Q_PROPERTY(QVariantMap rowTitle READ rowTitle CONSTANT)
    QVariantMap rowTitle() const { return styleMap(theme_.rowTitle()); }
    Q_PROPERTY(QVariantMap rowSub READ rowSub CONSTANT)
    QVariantMap rowSub() const { return styleMap(theme_.rowSub()); }
    Q_PROPERTY(QVariantMap body READ body CONSTANT)
    QVariantMap body() const { return styleMap(theme_.body()); }
    Q_PROPERTY(QVariantMap label READ label CONSTANT)
    QVariantMap label() const { return styleMap(theme_.label()); }
    Q_PROPERTY(QVariantMap cardTitle READ cardTitle CONSTANT)
    QVariantMap cardTitle() const { return styleMap(theme_.cardTitle()); }
    Q_PROPERTY(QVariantMap cardSub READ cardSub CONSTANT)
    QVariantMap cardSub() const { return styleMap(theme_.cardSub()); }
    Q_PROPERTY(QVariantMap small READ small CONSTANT)
    QVariantMap small() const { return styleMap(theme_.small()); }
    Q_PROPERTY(QVariantMap heading READ heading CONSTANT)
    QVariantMap heading() const { return styleMap(theme_.heading()); }
    Q_PROPERTY(QVariantMap title READ title CONSTANT)
    QVariantMap title() const { return styleMap(theme_.title()); }
    Q_PROPERTY(QVariantMap displayStyle READ displayStyle CONSTANT)
    QVariantMap displayStyle() const { return styleMap(theme_.displayStyle()); }
    Q_PROPERTY(QVariantMap pageHero READ pageHero CONSTANT)
    QVariantMap pageHero() const { return styleMap(theme_.pageHero()); }
    Q_PROPERTY(QVariantMap monoStyle READ monoStyle CONSTANT)
    QVariantMap monoStyle() const { return styleMap(theme_.monoStyle()); }

    // material is also rebuilt on each read, by walking the properties of FxMaterialTheme, so it
    // costs more than a colour.
    Q_PROPERTY(QVariantMap material READ material CONSTANT)
    Q_PROPERTY(QStringList iconNames READ iconNames CONSTANT)

    QVariantMap material() const;
    QStringList iconNames() const;

    // A colour is taken only when valid (pass undefined for `sub`).
    Q_INVOKABLE QVariantMap monoAt(double size, const QVariant& colour = QVariant(), int weight = 500) const;
    // A style at another size, colour or declared weight, keeping its face.
    Q_INVOKABLE QVariantMap derive(const QVariantMap& style, double size, const QVariant& colour = QVariant(),
                                   int weight = 0) const;
    // The badge colours of a codec or extension name: fill, ink, hiRes, hiResWash and family.
    Q_INVOKABLE QVariantMap cap(const QString& codec) const;

    // The page transition's values as functions of one number. This object keeps no progress of
    // its own, so a binding passes its current value in and is evaluated again when that value
    // changes.
    Q_INVOKABLE double enterOpacity(double own) const;
    Q_INVOKABLE double enterOffset(double own) const;
    Q_INVOKABLE double coveredScale(double covering) const;
    Q_INVOKABLE double veilOpacity(double covering) const;

    // The two directions between a style and its QML map. Being static, they work without an
    // instance, but then the constructor's loading of the fonts has not been run by this call.
    static QVariantMap styleMap(const FxTextStyle& style);
    static FxTextStyle styleFrom(const QVariantMap& map);

private:
    // A reference and not a copy, so the theme has to outlive this object; FxTheme::standard() is
    // the one instance built into the program.
    const FxTheme& theme_;
};

} // namespace app
