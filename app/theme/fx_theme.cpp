/*
 * Derives everything visual from one set of colours: the text styles of the type scale, a
 * QPalette, and the values for the material layer. The named styles are built by t(), with disp()
 * in between for the display sizes, and toMaterial() reuses them for its controls. toPalette()
 * only builds a palette; applyPalette() copies one into a window's QML palette object.
 */
#include "app/theme/fx_theme.h"

#include <QVariant>

#include <utility>

namespace app {

namespace {
// These strings are set up during static initialisation, so styles must not be built from another
// file's static initialisers, which may run earlier.
const QString geist = QStringLiteral("Geist");
const QString geistMono = QStringLiteral("GeistMono");
const QString archivo = QStringLiteral("Archivo");
} // namespace

const FxTheme& FxTheme::standard() {
    static const FxTheme theme(FxColors::standard());
    return theme;
}

FxTextStyle FxTheme::t(const QString& family, int weight, double size, double line, std::optional<QColor> colour,
                       double tracking, std::optional<int> wghtAxis, std::optional<int> wdthAxis) const {
    FxTextStyle style;
    style.family = family;
    style.weight = weight;
    style.size = size;
    // The line height comes in pixels but is kept as a factor, so it follows later size changes:
    // row() has 18 / 13, and withSize(12) then gives about 16.6 pixels.
    style.lineFactor = line / size;
    // Tracking is a fraction of the size: label() has 0.08 × 11 = 0.88 pixels.
    style.letterSpacing = tracking * size;
    style.colour = colour.value_or(colors_.text);
    // Without an axis of its own the style is drawn at its declared weight.
    style.wght = wghtAxis.value_or(weight);
    style.wdth = wdthAxis;
    return style;
}

FxTextStyle FxTheme::disp(double size, double line) const {
    // Declared as 600 but drawn with the 650 weight axis at width 100. The tracking tightens with
    // size: at 30 pixels it is -0.3 pixels.
    return t(archivo, 600, size, line, colors_.text, -0.01, 650, 100);
}

FxTextStyle FxTheme::row() const { return t(geist, 400, 13, 18); }
FxTextStyle FxTheme::rowTitle() const { return t(geist, 500, 13.5, 18); }
FxTextStyle FxTheme::rowSub() const { return t(geist, 400, 12, 16, colors_.sub); }
FxTextStyle FxTheme::body() const { return t(geist, 500, 14, 20); }
FxTextStyle FxTheme::label() const { return t(geist, 600, 11, 16, colors_.dim, 0.08); }
FxTextStyle FxTheme::cardTitle() const { return t(geist, 600, 13.5, 18); }
FxTextStyle FxTheme::cardSub() const { return t(geist, 400, 12.5, 16, colors_.sub); }
FxTextStyle FxTheme::heading() const { return disp(19, 24); }
FxTextStyle FxTheme::title() const { return disp(30, 36); }
FxTextStyle FxTheme::displayStyle() const { return disp(44, 48); }
FxTextStyle FxTheme::pageHero() const { return disp(52, 56); }

FxTextStyle FxTheme::monoStyle() const {
    FxTextStyle style = t(geistMono, 500, 11, 16, colors_.sub);
    // Makes font() look for a tabular twin of the family and keep the family itself if there is
    // none.
    style.tabularFigures = true;
    return style;
}

FxTextStyle FxTheme::monoAt(double size, std::optional<QColor> colour, int weight) const {
    FxTextStyle style = monoStyle();
    // The line factor stays 16 / 11, so a size of 22 gives a 32-pixel line.
    style.size = size;
    style.colour = colour.value_or(colors_.sub);
    style.weight = weight;
    // Set along with the declared weight so that the drawn face changes too; withWeight() would
    // leave it as it was.
    style.wght = weight;
    return style;
}

QPalette FxTheme::toPalette() const {
    const FxColors& c = colors_;
    QPalette p;
    // Writes the role for the active, inactive and disabled states at once.
    const auto all = [&p](QPalette::ColorRole role, const QColor& colour) { p.setColor(QPalette::All, role, colour); };
    all(QPalette::Window, c.panel);
    all(QPalette::WindowText, c.text);
    all(QPalette::Base, c.base);
    all(QPalette::AlternateBase, c.raised);
    all(QPalette::Text, c.text);
    all(QPalette::PlaceholderText, c.dim);
    all(QPalette::Button, c.raised);
    all(QPalette::ButtonText, c.text);
    all(QPalette::BrightText, Qt::white);
    all(QPalette::Light, c.raisedHigh);
    all(QPalette::Midlight, c.raised);
    all(QPalette::Mid, c.line);
    // Qt's dialogs draw the folder path's separators and a pressed scroll bar in this role: it must
    // stand out from the raised panels, so it is the dim text rather than a darker shade.
    all(QPalette::Dark, c.dim);
    all(QPalette::Shadow, c.shadow);
    all(QPalette::Highlight, c.accent);
    all(QPalette::HighlightedText, c.onAccent);
    all(QPalette::Link, c.accentSoft);
    all(QPalette::LinkVisited, c.accentSoft);
    all(QPalette::ToolTipBase, c.raisedHigh);
    all(QPalette::ToolTipText, c.text);
    // Must come after the calls above, which write the disabled state as well and would overwrite
    // these dimmed colours.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, c.dim);
    return p;
}

// Sets each role of each state on the window's palette object by property name. The table holds
// the same roles that toPalette() sets, so a role added there reaches the window only when it is
// added here too.
void FxTheme::applyPalette(QObject& window, const QPalette& palette) {
    // The window's palette is an object with one property per colour role (the QML "palette"
    // group), each group of states an object of the same kind.
    static const std::pair<QPalette::ColorRole, const char*> roles[] = {
        {QPalette::Window, "window"},          {QPalette::WindowText, "windowText"},
        {QPalette::Base, "base"},              {QPalette::AlternateBase, "alternateBase"},
        {QPalette::Text, "text"},              {QPalette::PlaceholderText, "placeholderText"},
        {QPalette::Button, "button"},          {QPalette::ButtonText, "buttonText"},
        {QPalette::BrightText, "brightText"},  {QPalette::Light, "light"},
        {QPalette::Midlight, "midlight"},      {QPalette::Mid, "mid"},
        {QPalette::Dark, "dark"},              {QPalette::Shadow, "shadow"},
        {QPalette::Highlight, "highlight"},    {QPalette::HighlightedText, "highlightedText"},
        {QPalette::Link, "link"},              {QPalette::LinkVisited, "linkVisited"},
        {QPalette::ToolTipBase, "toolTipBase"}, {QPalette::ToolTipText, "toolTipText"},
    };
    // A window whose "palette" property is absent or holds no object is left as it is, without an
    // error.
    QObject* owned = qvariant_cast<QObject*>(window.property("palette"));
    if (!owned) return;
    static const std::pair<QPalette::ColorGroup, const char*> groups[] = {
        {QPalette::Active, "active"}, {QPalette::Inactive, "inactive"}, {QPalette::Disabled, "disabled"}};
    for (const auto& [group, groupName] : groups) {
        QObject* colours = qvariant_cast<QObject*>(owned->property(groupName));
        // A missing state group is skipped, and the others are still written.
        if (!colours) continue;
        for (const auto& [role, name] : roles) colours->setProperty(name, palette.color(group, role));
    }
}

// Maps the palette and the type scale onto the material layer's fields. Metrics not set here, such
// as the input paddings and the slider sizes, keep the defaults of FxMaterialTheme.
FxMaterialTheme FxTheme::toMaterial() const {
    const FxColors& c = colors_;
    FxMaterialTheme m;
    m.dark = true;
    m.fontFamily = geist;
    m.primary = c.accent;
    m.onPrimary = Qt::white;
    m.secondary = c.raised;
    m.onSecondary = c.text;
    m.error = c.danger;
    m.onError = Qt::white;
    m.surface = c.surface;
    m.onSurface = c.text;
    m.surfaceContainer = c.panel;
    m.surfaceContainerHigh = c.raised;
    m.surfaceContainerHighest = c.raisedHigh;
    m.onSurfaceVariant = c.sub;
    m.outline = c.line;
    m.outlineVariant = c.divider;
    m.pageBackground = c.base;
    m.inkSplash = false;
    m.highlightColour = Qt::transparent;
    m.hoverColour = c.raised;
    m.focusColour = c.raised;
    m.dividerColour = c.divider;
    m.bodyColour = c.text;
    m.displayColour = c.text;
    m.cursorColour = c.accent;
    m.selectionColour = c.accent;
    // Changes only the copy in `m`: the accent in the palette and in cursorColour stays opaque.
    m.selectionColour.setAlphaF(0.3);
    m.iconSize = 18;
    m.iconColour = c.sub;
    // Fill, corner radius, border colour and border width, in that order.
    m.popupMenu = {c.raised, 12, c.line, 1};
    m.popupMenuPadding = 6;
    m.popupMenuText = row();
    m.dialog = {c.panel, 16, c.line, 1};
    m.dialogTitle = heading();
    // Growing row() from 13 to 13.5 pixels also takes its line from 18 to about 18.7 pixels.
    m.dialogContent = row().withSize(13.5).withColour(c.sub);
    // The default-constructed colour is invalid, which stands for no border.
    m.drawer = {c.panel, 0, QColor(), 0};
    m.snackBar = {c.raised, 12, c.line, 1};
    m.snackBarWidth = 420;
    m.snackBarText = row();
    m.tooltip = {c.raisedHigh, 6, c.line, 1};
    m.tooltipText = row().withSize(12).withColour(c.text);
    m.tooltipWaitMs = 500;
    m.input.fill = c.panel;
    m.input.label = row().withColour(c.sub);
    m.input.hint = row().withColour(c.dim);
    m.input.border = c.line;
    // Focus is shown by a lighter border in the secondary text colour, not by the accent.
    m.input.focusedBorder = c.sub;
    m.scrollBar.thumb = c.line;
    m.slider.activeTrack = c.text;
    m.slider.inactiveTrack = c.raisedHigh;
    m.slider.thumb = c.text;
    m.checkBox.checkedFill = c.accent;
    m.checkBox.uncheckedFill = Qt::transparent;
    m.checkBox.mark = Qt::white;
    m.checkBox.edge = c.line;
    m.tabBar.indicator = c.accent;
    m.tabBar.divider = c.divider;
    // withWeight() changes only the declared weight. The weight axis stays at body()'s 500, so
    // font() gives both labels the same face, and what sets them apart on screen is the colour.
    m.tabBar.selectedLabel = body().withSize(13.5).withWeight(600).withColour(c.text);
    m.tabBar.unselectedLabel = body().withSize(13.5).withColour(c.dim);
    m.progress.indicator = c.accent;
    m.progress.track = c.raisedHigh;
    return m;
}

} // namespace app
