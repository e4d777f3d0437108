#pragma once

#include <QColor>
#include <QObject>

namespace app {

// How the small controls look in a state. The QML components draw what these say; the rules
// live here where tests reach them.

struct FxPillLook {
    Q_GADGET
    Q_PROPERTY(QColor fill MEMBER fill CONSTANT)
    Q_PROPERTY(QColor border MEMBER border CONSTANT)
    Q_PROPERTY(double borderWidth MEMBER borderWidth CONSTANT)
    Q_PROPERTY(QColor ink MEMBER ink CONSTANT)
    Q_PROPERTY(double opacity MEMBER opacity CONSTANT)
    Q_PROPERTY(double leftPadding MEMBER leftPadding CONSTANT)
    Q_PROPERTY(double rightPadding MEMBER rightPadding CONSTANT)
    Q_PROPERTY(double iconSize MEMBER iconSize CONSTANT)
    Q_PROPERTY(double labelSize MEMBER labelSize CONSTANT)
    Q_PROPERTY(bool clickCursor MEMBER clickCursor CONSTANT)

public:
    QColor fill, border, ink;
    double borderWidth = 0, opacity = 1, leftPadding = 18, rightPadding = 20, iconSize = 18, labelSize = 14;
    bool clickCursor = true;

    // A disabled pill (no action) keeps its hover fill under the fade.
    static FxPillLook of(bool filled, bool hovered, bool enabled, bool hasIcon, bool compact);
};

struct FxIconButtonLook {
    Q_GADGET
    Q_PROPERTY(bool circle MEMBER circle CONSTANT)
    Q_PROPERTY(QColor fill MEMBER fill CONSTANT)
    Q_PROPERTY(double borderWidth MEMBER borderWidth CONSTANT)
    Q_PROPERTY(QColor iconColour MEMBER iconColour CONSTANT)
    Q_PROPERTY(double opacity MEMBER opacity CONSTANT)
    Q_PROPERTY(double overlaySize MEMBER overlaySize CONSTANT)
    Q_PROPERTY(bool activeDot MEMBER activeDot CONSTANT)
    Q_PROPERTY(bool clickCursor MEMBER clickCursor CONSTANT)

public:
    bool circle = false;
    QColor fill; // transparent when none
    double borderWidth = 0; // in `line`
    QColor iconColour;
    double opacity = 1;
    double overlaySize = 0; // the overlay text's size
    bool activeDot = false;
    bool clickCursor = true;

    // `colour` is the caller's colour, invalid when none. A disabled button keeps its look under
    // the pointer.
    static FxIconButtonLook of(bool outlined, bool filled, bool active, bool hovered, bool enabled, const QColor& colour,
                               double iconSize, bool emptyIcon, bool hasBadge);
};

struct FxCheckBoxLook {
    Q_GADGET
    Q_PROPERTY(QColor fill MEMBER fill CONSTANT)
    Q_PROPERTY(double borderWidth MEMBER borderWidth CONSTANT)
    Q_PROPERTY(double radius MEMBER radius CONSTANT)
    Q_PROPERTY(int mark MEMBER mark CONSTANT)

public:
    enum Mark { none = 0, check = 1, bar = 2 };
    QColor fill;
    double borderWidth = 0; // in `line`
    double radius = 4;
    int mark = none;

    static FxCheckBoxLook of(bool checked, bool mixed, double size);
};

struct FxChipLook {
    Q_GADGET
    Q_PROPERTY(QColor fill MEMBER fill CONSTANT)
    Q_PROPERTY(QColor border MEMBER border CONSTANT)
    Q_PROPERTY(double borderWidth MEMBER borderWidth CONSTANT)
    Q_PROPERTY(bool dashedBorder MEMBER dashedBorder CONSTANT)
    Q_PROPERTY(QColor labelColour MEMBER labelColour CONSTANT)
    Q_PROPERTY(double leftPadding MEMBER leftPadding CONSTANT)
    Q_PROPERTY(double rightPadding MEMBER rightPadding CONSTANT)

public:
    QColor fill, border, labelColour;
    double borderWidth = 1;
    bool dashedBorder = false;
    double leftPadding = 12, rightPadding = 12;

    static FxChipLook of(bool selected, bool dashed, bool hasDotOrLeading, bool hasTrailing);
};

} // namespace app

Q_DECLARE_METATYPE(app::FxPillLook)
Q_DECLARE_METATYPE(app::FxIconButtonLook)
Q_DECLARE_METATYPE(app::FxCheckBoxLook)
Q_DECLARE_METATYPE(app::FxChipLook)
