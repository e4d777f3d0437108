#include "app/theme/fx_text_style.h"

#include "app/theme/fx_fonts.h"

#include <QGuiApplication>
#include <QScreen>

namespace app {

namespace {

// Text sizes of the type scale are fractional pixels (13.5, 12.5); QFont takes those only as points.
double pointsPerPixel() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return 72.0 / (dpi > 0 ? dpi : 96.0);
}

} // namespace

QFont FxTextStyle::font() const {
    // Qt 6.4 cannot turn on a face's tabular figures: they are a family of their own.
    const QString face = tabularFigures ? FxFonts::tabularFamily(family) : family;
    QFont f(face);
    f.setFamilies({face});
    f.setPointSizeF(size * pointsPerPixel());
    f.setWeight(static_cast<QFont::Weight>(wght));
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

FxTextStyle FxTextStyle::withSize(double pixels) const {
    FxTextStyle style = *this;
    style.size = pixels;
    return style;
}

FxTextStyle FxTextStyle::withColour(const QColor& value) const {
    FxTextStyle style = *this;
    style.colour = value;
    return style;
}

FxTextStyle FxTextStyle::withWeight(int declared) const {
    FxTextStyle style = *this;
    style.weight = declared;
    return style;
}

} // namespace app
