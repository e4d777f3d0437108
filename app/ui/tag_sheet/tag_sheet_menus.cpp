/*
 * Turns the sheet's present state into the entry lists of its menu bar and of a cell's context
 * menu. menu() picks a builder by the title's text, and the builders compose their entries with
 * line() and flyout(). when() joins a condition and an action into a callback that is empty if the
 * condition fails, and later() puts off a submenu's building until it opens. No state is kept here
 * between calls: the callbacks hold a weak pointer to the view model and reach the grid's model
 * through it.
 */
#include "app/ui/tag_sheet/tag_sheet_menus.h"

#include "app/theme/fx_colors.h"
#include "app/ui/tag_sheet/tag_sheet_view_model.h"

#include <QPointer>

namespace app {
namespace {

using Action = std::function<void(TagSheetViewModel&)>;

// An action that runs only while it is enabled, and only while the sheet still exists; a line
// without one is shown disabled.
std::function<void()> when(TagSheetViewModel& sheet, bool enabled, Action action) {
    // The condition is settled here, at building time, and is not tested again on a tap. An entry
    // in a menu that stays open keeps the state it was built with.
    if (!enabled) return {};
    // Menu callbacks can outlive the sheet, so they hold a guarded pointer instead of the
    // reference.
    const QPointer<TagSheetViewModel> self = &sheet;
    return [self, action = std::move(action)] {
        if (self) action(*self);
    };
}

// Icon and shortcut are plain strings side by side, so their order matters at the call; empty
// braces stand for none. An empty onTap is what makes the line disabled.
FxMenuEntry line(QString label, QString icon, QString shortcut, std::function<void()> onTap) {
    return FxMenuEntry{.label = std::move(label), .icon = std::move(icon), .shortcut = std::move(shortcut),
                       .onTap = std::move(onTap)};
}

FxMenuEntry flyout(QString label, QString icon, std::function<QList<FxMenuEntry>()> entries) {
    // Designated initialisers must follow the order in which the members are declared, so submenu
    // has to stay ahead of label.
    return FxMenuEntry{.submenu = std::move(entries), .label = std::move(label), .icon = std::move(icon)};
}

// Builds a submenu when it opens, while the sheet still exists.
std::function<QList<FxMenuEntry>()> later(TagSheetViewModel& sheet,
                                          QList<FxMenuEntry> (*build)(TagSheetViewModel&)) {
    // The builder is a plain function pointer and carries no state of its own: what the submenu
    // shows comes from the sheet as it is when the submenu opens. A sheet that is gone gives an
    // empty list.
    const QPointer<TagSheetViewModel> self = &sheet;
    return [self, build]() -> QList<FxMenuEntry> { return self ? build(*self) : QList<FxMenuEntry>(); };
}

// Judged by the column the caret is in, not by single cells or by what they contain.
bool caretEditable(const TagSheetViewModel& sheet) { return sheet.model().canEdit(sheet.model().column()); }

// Gates the text operations (change case, tidy spaces, find and replace), which are not offered on
// numeric columns even where those can be edited.
bool caretText(const TagSheetViewModel& sheet) {
    return caretEditable(sheet) && !columnInfo(sheet.model().column()).numeric;
}

// A line that first shows the columns it fills, then fills them.
FxMenuEntry filling(TagSheetViewModel& sheet, QString label, SheetColumn editable, QList<SheetColumn> shown,
                    std::function<void(TagSheetModel&)> fill) {
    // One column decides whether the line is enabled, though the fill may concern more. "Track and
    // disc number" needs an editable track column, yet brings both track and disc into view. The
    // list and the fill are captured by value because the action runs long after this function has
    // returned.
    return line(std::move(label), {}, {},
                when(sheet, sheet.model().canEdit(editable), [shown, fill](TagSheetViewModel& view) {
                    // Shown before the fill, so that the user sees the values that change, even in
                    // columns that were hidden until then.
                    view.ensureColumns(shown);
                    fill(view.model());
                }));
}

QList<FxMenuEntry> numberMenu(TagSheetViewModel& sheet) {
    // For two discs of two tracks the first line stands for 1, 2, 3, 4 and the second for 1, 2, 1,
    // 2. The second also brings up the disc column, on which its restarts depend.
    return {filling(sheet, QStringLiteral("1, 2, 3\u2026"), SheetColumn::track, {SheetColumn::track},
                    [](TagSheetModel& model) { model.numberTracks(false); }),
            filling(sheet, QStringLiteral("Start again on each disc"), SheetColumn::track,
                    {SheetColumn::track, SheetColumn::disc}, [](TagSheetModel& model) { model.numberTracks(true); })};
}

QList<FxMenuEntry> fromNamesMenu(TagSheetViewModel& sheet) {
    // A book sheet changes only the wording here; the columns and the FromNames modes are the same
    // for both kinds.
    const bool books = sheet.model().books();
    return {filling(sheet, QStringLiteral("Title"), SheetColumn::title, {SheetColumn::title},
                    [](TagSheetModel& model) { model.fromFileNames(FromNames::title); }),
            filling(sheet, (books ? QStringLiteral("Part") : QStringLiteral("Track")) + QStringLiteral(" and disc number"),
                    SheetColumn::track, {SheetColumn::track, SheetColumn::disc},
                    [](TagSheetModel& model) { model.fromFileNames(FromNames::numbers); }),
            filling(sheet, (books ? QStringLiteral("Book") : QStringLiteral("Album")) + QStringLiteral(" and year (where empty)"),
                    SheetColumn::album, {SheetColumn::album, SheetColumn::year},
                    [](TagSheetModel& model) { model.fromFileNames(FromNames::albumAndYear); })};
}

QList<FxMenuEntry> caseMenu(TagSheetViewModel& sheet) {
    // Read once for the four lines, so they are enabled or disabled together.
    const bool enabled = caretText(sheet);
    QList<FxMenuEntry> entries;
    const std::pair<const char*, SheetCase> cases[] = {{"Title Case", SheetCase::title},
                                                       {"Sentence case", SheetCase::sentence},
                                                       {"UPPER CASE", SheetCase::upper},
                                                       {"lower case", SheetCase::lower}};
    for (const auto& one : cases) {
        // Copied out of the local table, because the callback runs after that table is gone.
        const SheetCase mode = one.second;
        entries.append(line(QString::fromLatin1(one.first), {}, {},
                            when(sheet, enabled, [mode](TagSheetViewModel& view) { view.model().recase(mode); })));
    }
    return entries;
}

QList<FxMenuEntry> coverMenu(TagSheetViewModel& sheet) {
    const TagSheetSession& session = sheet.session();
    QList<FxMenuEntry> entries;
    // What the session does not support is left out of the menu, whereas a cover operation in
    // progress only disables the lines that set a picture.
    if (session.canSetArt())
        entries.append(line(QStringLiteral("Choose image\u2026"), QStringLiteral("image"), {},
                            when(sheet, !sheet.artBusy(), [](TagSheetViewModel& view) { view.pickArt(); })));
    // A picture found online is looked for by one album's name.
    if (session.canSetArt() && session.artItems().size() == 1 && sheet.findsOnline())
        entries.append(line(QStringLiteral("Find online\u2026"), QStringLiteral("search"), {},
                            when(sheet, !sheet.artBusy(), [](TagSheetViewModel& view) { view.findArt(); })));
    // Not tied to artBusy, unlike the two lines above: a cover can be removed while a picture is
    // being fetched or chosen.
    if (session.canRemoveArt())
        entries.append(line(QStringLiteral("Remove cover"), QStringLiteral("trash"), {},
                            when(sheet, true, [](TagSheetViewModel& view) { view.removeArt(); })));
    // Relies on tracksMenu, which offers this submenu only when a cover can be set or removed, so
    // that a line stands above the divider.
    entries.append(FxMenuEntry::dividerLine());
    // Present in every cover menu, and enabled only when the session holds a changed cover.
    entries.append(line(QStringLiteral("Revert cover"), QStringLiteral("reset"), {},
                        when(sheet, session.artChanged(), [](TagSheetViewModel& view) { view.revertArt(); })));
    return entries;
}

QList<FxMenuEntry> columnsMenu(TagSheetViewModel& sheet) {
    const TagSheetModel& model = sheet.model();
    QList<FxMenuEntry> entries;
    for (SheetColumn column : model.offered()) {
        // The title column gets no switch, so it cannot be hidden from this menu.
        if (column == SheetColumn::title) continue;
        FxMenuEntry entry = line(model.label(column), {}, {}, when(sheet, true, [column](TagSheetViewModel& view) {
                                     view.toggleColumn(toString(column));
                                 }));
        // Lets the user switch several columns in one visit instead of reopening the menu for
        // each.
        entry.keepOpen = true;
        // The light is on for columns shown at the moment the list is built.
        entry.led = FxMenuEntry::Led{FxColors::standard().accentSoft, 8, model.columns().contains(column)};
        entries.append(entry);
    }
    entries.append(FxMenuEntry::dividerLine());
    entries.append(line(QStringLiteral("Reset columns"), QStringLiteral("reset"), {},
                        when(sheet, true, [](TagSheetViewModel& view) { view.resetColumns(); })));
    return entries;
}

} // namespace

QStringList TagSheetMenus::titles() {
    // menu() compares against these same texts, so a title added or reworded here needs the
    // matching branch there; otherwise its menu comes up empty.
    return {QStringLiteral("File"), QStringLiteral("Edit"), QStringLiteral("Tracks"), QStringLiteral("View")};
}

QList<FxMenuEntry> TagSheetMenus::menu(TagSheetViewModel& sheet, const QString& title) {
    if (title == QStringLiteral("File")) return fileMenu(sheet);
    if (title == QStringLiteral("Edit")) return editMenu(sheet);
    if (title == QStringLiteral("Tracks")) return tracksMenu(sheet);
    if (title == QStringLiteral("View")) return viewMenu(sheet);
    return {};
}

QList<FxMenuEntry> TagSheetMenus::fileMenu(TagSheetViewModel& sheet) {
    // While a save runs, reverting and closing are disabled, so neither can cut across it. The
    // save line follows primaryEnabled() instead, and takes its text from the sheet.
    const bool idle = !sheet.saving();
    return {line(sheet.saveLabel(), QStringLiteral("check"), QStringLiteral("Ctrl+S"),
                 when(sheet, sheet.primaryEnabled(), [](TagSheetViewModel& view) { view.primary(); })),
            line(QStringLiteral("Revert all changes"), QStringLiteral("reset"), {},
                 when(sheet, idle && sheet.session().hasWork(), [](TagSheetViewModel& view) { view.revertEverything(); })),
            FxMenuEntry::dividerLine(),
            line(QStringLiteral("Close"), QStringLiteral("x"), QStringLiteral("Esc"),
                 when(sheet, idle, [](TagSheetViewModel& view) { view.requestClose(); }))};
}

QList<FxMenuEntry> TagSheetMenus::editMenu(TagSheetViewModel& sheet) {
    // Splits the entries by whether they change cells: cut, paste, clear and fill down need an
    // editable caret column, while copy and select column work on a read-only one too. Undo and
    // redo follow the history and ignore the caret.
    const bool editable = caretEditable(sheet);
    return {line(QStringLiteral("Undo"), QStringLiteral("undo"), QStringLiteral("Ctrl+Z"),
                 when(sheet, sheet.canUndo(), [](TagSheetViewModel& view) { view.model().undo(); })),
            line(QStringLiteral("Redo"), QStringLiteral("redo"), QStringLiteral("Ctrl+Y"),
                 when(sheet, sheet.canRedo(), [](TagSheetViewModel& view) { view.model().redo(); })),
            FxMenuEntry::dividerLine(),
            line(QStringLiteral("Cut"), QStringLiteral("minus"), QStringLiteral("Ctrl+X"),
                 when(sheet, editable, [](TagSheetViewModel& view) { view.cut(); })),
            line(QStringLiteral("Copy"), QStringLiteral("copy"), QStringLiteral("Ctrl+C"),
                 when(sheet, true, [](TagSheetViewModel& view) { view.copy(); })),
            line(QStringLiteral("Paste"), QStringLiteral("plus"), QStringLiteral("Ctrl+V"),
                 when(sheet, editable, [](TagSheetViewModel& view) { view.paste(); })),
            line(QStringLiteral("Clear"), QStringLiteral("trash"), QStringLiteral("Del"),
                 when(sheet, editable, [](TagSheetViewModel& view) { view.model().clear(); })),
            FxMenuEntry::dividerLine(),
            line(QStringLiteral("Fill down"), QStringLiteral("download"), QStringLiteral("Ctrl+D"),
                 when(sheet, editable, [](TagSheetViewModel& view) { view.model().fillDown(); })),
            line(QStringLiteral("Select column"), QStringLiteral("grid"), QStringLiteral("Ctrl+A"),
                 when(sheet, true, [](TagSheetViewModel& view) { view.model().selectColumn(); })),
            FxMenuEntry::dividerLine(),
            line(QStringLiteral("Find and replace\u2026"), QStringLiteral("search"), QStringLiteral("Ctrl+F"),
                 when(sheet, caretText(sheet), [](TagSheetViewModel& view) { view.findShortcut(); }))};
}

QList<FxMenuEntry> TagSheetMenus::tracksMenu(TagSheetViewModel& sheet) {
    const bool books = sheet.model().books();
    // The submenu titles are always enabled; their lines settle their own state when the submenu
    // opens. "Tidy spaces" is a direct line and is therefore settled here.
    QList<FxMenuEntry> entries{
        flyout(books ? QStringLiteral("Number parts") : QStringLiteral("Number tracks"), QStringLiteral("list"),
               later(sheet, &numberMenu)),
        flyout(QStringLiteral("From file names"), QStringLiteral("folder"), later(sheet, &fromNamesMenu)),
        flyout(QStringLiteral("Change case"), QStringLiteral("pencil"), later(sheet, &caseMenu)),
        line(QStringLiteral("Tidy spaces"), QStringLiteral("wrench"), {},
             when(sheet, caretText(sheet), [](TagSheetViewModel& view) { view.model().tidySpaces(); }))};
    const TagSheetSession& session = sheet.session();
    // Either ability is enough, as coverMenu leaves out the lines for the one that is lacking.
    if (session.canSetArt() || session.canRemoveArt()) {
        entries.append(FxMenuEntry::dividerLine());
        entries.append(flyout(QStringLiteral("Cover"), QStringLiteral("image"), later(sheet, &coverMenu)));
    }
    return entries;
}

QList<FxMenuEntry> TagSheetMenus::viewMenu(TagSheetViewModel& sheet) {
    QList<FxMenuEntry> entries{
        flyout(QStringLiteral("Columns"), QStringLiteral("grid"), later(sheet, &columnsMenu)),
        line(QStringLiteral("Reset sort"), QStringLiteral("sort"), {},
             when(sheet, sheet.model().sortColumn().has_value(), [](TagSheetViewModel& view) { view.model().clearSort(); }))};
    // The flag comes from the hooks: a sheet in its own window always has it, one in the dialog
    // only where second windows are available.
    if (sheet.windowsAvailable()) {
        entries.append(FxMenuEntry::dividerLine());
        // One line serves both directions, and windowed() picks its label and icon. It is disabled
        // during a save, so the sheet does not change places halfway through.
        entries.append(line(sheet.windowed() ? QStringLiteral("Back into the app") : QStringLiteral("Open in its own window"),
                            sheet.windowed() ? QStringLiteral("shrink") : QStringLiteral("expand"), {},
                            when(sheet, !sheet.saving(), [](TagSheetViewModel& view) { view.handOver(); })));
    }
    return entries;
}

QList<FxMenuEntry> TagSheetMenus::cellMenu(TagSheetViewModel& sheet, int row, SheetColumn column) {
    Q_UNUSED(row)
    const bool editable = sheet.model().canEdit(column);
    // The enabled states follow the column passed in, but no action receives the row or column.
    // They work on the sheet's own caret and selection, so they reach the pressed cell only if the
    // caret has been moved there before. "Revert" goes by the same editable test and is enabled
    // even where no edit is pending.
    return {line(QStringLiteral("Edit"), QStringLiteral("pencil"), QStringLiteral("Enter"),
                 when(sheet, editable, [](TagSheetViewModel& view) { view.beginEdit(); })),
            line(QStringLiteral("Copy"), QStringLiteral("copy"), QStringLiteral("Ctrl+C"),
                 when(sheet, true, [](TagSheetViewModel& view) { view.copy(); })),
            line(QStringLiteral("Paste"), QStringLiteral("plus"), QStringLiteral("Ctrl+V"),
                 when(sheet, editable, [](TagSheetViewModel& view) { view.paste(); })),
            FxMenuEntry::dividerLine(),
            line(QStringLiteral("Fill down"), QStringLiteral("download"), QStringLiteral("Ctrl+D"),
                 when(sheet, editable, [](TagSheetViewModel& view) { view.model().fillDown(); })),
            line(QStringLiteral("Clear"), QStringLiteral("trash"), {},
                 when(sheet, editable, [](TagSheetViewModel& view) { view.model().clear(); })),
            line(QStringLiteral("Revert"), QStringLiteral("reset"), {},
                 when(sheet, editable, [](TagSheetViewModel& view) { view.model().revertSelection(); }))};
}

} // namespace app
