#pragma once

#include <QColor>
#include <QObject>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace app {

// The one dark, translucent look of the visualizer's control plate, as the QML singleton
// `PlateLook`: its colours, and the rules that pick a control's text, icon and border colour
// from its state, so that the plate reads well over a moving picture.
class PlateLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor background READ background CONSTANT)
    Q_PROPERTY(QColor border READ border CONSTANT)
    Q_PROPERTY(QColor divider READ border CONSTANT)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor bright READ bright CONSTANT)
    Q_PROPERTY(QColor normal READ normal CONSTANT)
    Q_PROPERTY(QColor dim READ dim CONSTANT)
    Q_PROPERTY(QColor disabled READ disabled CONSTANT)
    Q_PROPERTY(QColor unlit READ unlit CONSTANT)
    Q_PROPERTY(QColor favorite READ favorite CONSTANT)

public:
    using QObject::QObject;
    static PlateLook* create(QQmlEngine*, QJSEngine*) { return new PlateLook; }

    static QColor background() { return QColor(0x0F, 0x0E, 0x12, 165); }
    static QColor border() { return QColor(0x24, 0x22, 0x2A, 140); }
    static QColor accent() { return QColor::fromRgba(0xFFA68BFF); }
    static QColor bright() { return QColor::fromRgba(0xFFEFEDF3); }
    static QColor normal() { return QColor::fromRgba(0xFFA9A6B1); }
    static QColor dim() { return QColor::fromRgba(0xFF8C8995); }
    static QColor disabled() { return QColor(0x8C, 0x89, 0x95, 110); }
    static QColor unlit() { return QColor::fromRgba(0xFF35333C); }
    // The star of a favourite preset.
    static QColor favorite() { return QColor::fromRgba(0xFFF37296); }

    // An icon button's icon: disabled, then its own colour (a colour or its name; none when
    // absent), then on, then hovered or not.
    Q_INVOKABLE static QColor iconColour(bool enabled, const QVariant& own, bool on, bool hovered);
    // The preset name button: bright while the presets card is open or the pointer is over it;
    // its border accent while focused by keyboard or open.
    Q_INVOKABLE static QColor nameText(bool open, bool hovered);
    Q_INVOKABLE static QColor nameBorder(bool open, bool focused);
    // A text button and a switch: the border accent while focused by keyboard.
    Q_INVOKABLE static QColor buttonBorder(bool focused);
    Q_INVOKABLE static QColor buttonText(bool hovered);
    // A switch's text: bright while on or hovered, dim otherwise.
    Q_INVOKABLE static QColor switchText(bool on, bool hovered);
    // The four colours of an analyzer colour scheme by its settings name, bottom to top; the
    // default scheme's for a name that is none of them.
    Q_INVOKABLE static QVariantList swatchColours(const QString& scheme);
};

} // namespace app
