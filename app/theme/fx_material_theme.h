/*
 * Carries the theme's colours, sizes and text styles to the toolkit's controls as one plain value.
 * The colours start out invalid and the numbers with usable defaults; FxTheme::toMaterial fills in
 * the rest. Only the members listed as properties can be read from QML or through the meta-object,
 * while the nested structs and the other fields are for C++ code.
 */
#pragma once

#include "app/theme/fx_text_style.h"

#include <QColor>
#include <QObject>
#include <QString>

namespace app {

// What a window gives the toolkit's material layer so that the toolkit's own controls (text
// fields, sliders, check boxes, tabs, scroll bars, snack bars) match the kit. Built by
// FxTheme::toMaterial; a window applies it through its Material properties.
struct FxMaterialTheme {
    // Q_GADGET ends in a private section, so the fields below need their own `public:` even in a
    // struct.
    Q_GADGET
    Q_PROPERTY(bool dark MEMBER dark CONSTANT)
    Q_PROPERTY(QString fontFamily MEMBER fontFamily CONSTANT)
    Q_PROPERTY(QColor primary MEMBER primary CONSTANT)
    Q_PROPERTY(QColor onPrimary MEMBER onPrimary CONSTANT)
    Q_PROPERTY(QColor secondary MEMBER secondary CONSTANT)
    Q_PROPERTY(QColor onSecondary MEMBER onSecondary CONSTANT)
    Q_PROPERTY(QColor error MEMBER error CONSTANT)
    Q_PROPERTY(QColor onError MEMBER onError CONSTANT)
    Q_PROPERTY(QColor surface MEMBER surface CONSTANT)
    Q_PROPERTY(QColor onSurface MEMBER onSurface CONSTANT)
    Q_PROPERTY(QColor surfaceContainer MEMBER surfaceContainer CONSTANT)
    Q_PROPERTY(QColor surfaceContainerHigh MEMBER surfaceContainerHigh CONSTANT)
    Q_PROPERTY(QColor surfaceContainerHighest MEMBER surfaceContainerHighest CONSTANT)
    Q_PROPERTY(QColor onSurfaceVariant MEMBER onSurfaceVariant CONSTANT)
    Q_PROPERTY(QColor outline MEMBER outline CONSTANT)
    Q_PROPERTY(QColor outlineVariant MEMBER outlineVariant CONSTANT)
    Q_PROPERTY(QColor pageBackground MEMBER pageBackground CONSTANT)
    Q_PROPERTY(QColor hoverColour MEMBER hoverColour CONSTANT)
    Q_PROPERTY(QColor focusColour MEMBER focusColour CONSTANT)
    Q_PROPERTY(QColor dividerColour MEMBER dividerColour CONSTANT)
    Q_PROPERTY(QColor selectionColour MEMBER selectionColour CONSTANT)
    Q_PROPERTY(QColor cursorColour MEMBER cursorColour CONSTANT)

public:
    // toMaterial sets this again, as it does inkSplash, iconSize, popupMenuPadding, snackBarWidth
    // and tooltipWaitMs: a new default here alone does not change the theme it returns.
    bool dark = true;
    QString fontFamily;
    // colour scheme
    QColor primary, onPrimary, secondary, onSecondary, error, onError, surface, onSurface;
    QColor surfaceContainer, surfaceContainerHigh, surfaceContainerHighest, onSurfaceVariant;
    QColor outline, outlineVariant;
    // window
    QColor pageBackground;
    bool inkSplash = false;
    // Transparent only once toMaterial has set it; until then it is an invalid colour, which is
    // not the same.
    QColor highlightColour; // transparent
    QColor hoverColour, focusColour, dividerColour;
    // text
    QColor bodyColour, displayColour;
    QColor cursorColour, selectionColour;
    // icons
    double iconSize = 18;
    QColor iconColour;

    // A surface of the toolkit: fill, corner radius and border.
    struct Surface {
        // toMaterial fills surfaces by position, as {fill, radius, border, borderWidth}, so the
        // order of these fields must stay.
        QColor fill;
        double radius = 0;
        QColor border; // invalid: none
        double borderWidth = 0;
    };
    Surface popupMenu; // padding 6, elevation 0, no tint
    double popupMenuPadding = 6;
    FxTextStyle popupMenuText;
    Surface dialog;
    FxTextStyle dialogTitle, dialogContent;
    Surface drawer;
    Surface snackBar;
    double snackBarWidth = 420;
    FxTextStyle snackBarText;
    Surface tooltip;
    FxTextStyle tooltipText;
    int tooltipWaitMs = 500;

    struct Input {
        QColor fill;
        // toMaterial leaves these metrics and `dense` alone, so the values here are the ones in
        // force. With the 18-pixel line of label and hint, 12.5 above and below makes 43 pixels.
        double paddingHorizontal = 12, paddingVertical = 12.5, radius = 8;
        FxTextStyle label, hint;
        QColor border, focusedBorder;
        bool dense = true;
    } input;

    struct ScrollBar {
        // The radius is half the thickness, which rounds the ends of the thumb fully; change both
        // together. toMaterial sets only the colour.
        double thickness = 6, radius = 3;
        QColor thumb;
    } scrollBar;

    struct Slider {
        // A radius of 6 makes the thumb 12 pixels across, three times the height of the track.
        double trackHeight = 4, thumbRadius = 6;
        QColor activeTrack, inactiveTrack, thumb;
    } slider;

    struct CheckBox {
        QColor checkedFill, uncheckedFill, mark, edge;
        // These metrics too come from here and not from toMaterial.
        double edgeWidth = 1.5, radius = 4;
    } checkBox;

    struct TabBar {
        QColor indicator, divider;
        FxTextStyle selectedLabel, unselectedLabel;
    } tabBar;

    struct Progress {
        QColor indicator, track;
    } progress;
};

} // namespace app

// Lets the struct travel in a QVariant. It must stand outside the namespace, after the complete
// type, with the qualified name.
Q_DECLARE_METATYPE(app::FxMaterialTheme)
