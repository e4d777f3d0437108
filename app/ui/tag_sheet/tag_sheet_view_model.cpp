/*
 * Drives the tag sheet's screen: pointer and key input, the cell editor, column layout, menus, the
 * cover, saving and closing. Edits go into the session's model, whose changed signal leads to
 * refresh(), and that recomputes the layout and signals the view. The text of an open editor lives
 * here until it is committed to the model, so saving, closing and handing over commit it first.
 * Work that waits holds the shared alive_ flag or a QPointer and tests it afterwards, because the
 * view can be destroyed meanwhile while the session lives on.
 */
#include "app/ui/tag_sheet/tag_sheet_view_model.h"

#include "app/core/combined/combined_backend.h"
#include "app/theme/fx_colors.h"
#include "app/ui/fx/menus/fx_menu_script.h"
#include "app/ui/info/artwork_bytes.h"
#include "app/ui/info/pending_picture.h"
#include "app/ui/tag_sheet/tag_sheet_menus.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/picked_file.h"
#include "ks_core/names.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QRegularExpression>

namespace app {

namespace {

// AltGr arrives as Ctrl+Alt on Windows, so Ctrl together with Alt counts as typing and not as a
// command. Without this, characters such as "@" on a German keyboard could not be typed into a
// cell.
bool isCommand(int modifiers) {
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool alt = modifiers & Qt::AltModifier;
    return (ctrl && !alt) || (modifiers & Qt::MetaModifier);
}

// A character typed, not a control: starts an edit.
bool types(const QString& text) {
    if (text.isEmpty()) return false;
    const ushort first = text.at(0).unicode();
    return first >= 32 && first != 127;
}

QString counted(qsizetype n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromLatin1(n == 1 ? one : many));
}

} // namespace

TagSheetViewModel::TagSheetViewModel(std::shared_ptr<TagSheetSession> session, bool windowed, Hooks hooks,
                                     QObject* parent)
    : QObject(parent), session_(std::move(session)), windowed_(windowed), hooks_(std::move(hooks)) {
    // Outside a save, a change in the model drops the text of the last failed save, so that
    // status() speaks about the sheet again.
    connect(&model(), &TagSheetModel::changed, this, [this] {
        if (!saving_) saveMessage_.reset();
        refresh();
    });
    const QPointer<TagSheetViewModel> self = this;
    // The session can outlive this view, so the guard holds a QPointer and allows the close when
    // the view is gone. `self` is read only before the co_await: a lambda's captures belong to the
    // closure, not to the coroutine's frame, and may be gone after a wait. Passing `this` as owner
    // lets the destructor clear this guard and no other.
    session_->setCloseGuard(
        [self]() -> QCoro::Task<bool> {
            if (!self) co_return true;
            QCoro::Task<bool> asking = self->confirmClose();
            co_return co_await std::move(asking);
        },
        this);
    // The widths have to be set before columnEntries(), which reads them.
    widths_ = columnWidths(model().columns(), available_);
    columns_ = columnEntries();
    if (hooks_.knownGenres || hooks_.knownArtists)
        ks::runDetached(readKnown(), QStringLiteral("tag sheet suggestions not read: "));
}

QCoro::Task<void> TagSheetViewModel::readKnown() {
    const std::shared_ptr<bool> alive = alive_;
    const QPointer<TagSheetViewModel> self = this;
    QSet<QString> libraries;
    for (const SheetRow& row : model().loadedRows()) libraries.insert(row.library.id);
    // Both arguments are taken by value because a coroutine's parameters live in its frame, while
    // a reference could dangle after the first wait. A missing hook or a failed read gives an
    // empty list, so one kind of suggestion does not depend on the other.
    const auto read = [](std::function<QCoro::Task<QStringList>(QSet<QString>)> known,
                         QSet<QString> libraries) -> QCoro::Task<QStringList> {
        if (!known) co_return QStringList();
        try {
            QCoro::Task<QStringList> reading = known(std::move(libraries));
            co_return co_await std::move(reading);
        } catch (...) {
            co_return QStringList(); // the editors offer nothing
        }
    };
    QCoro::Task<QStringList> genres = read(hooks_.knownGenres, libraries);
    QStringList readGenres = co_await std::move(genres);
    if (!*alive || !self) co_return;
    QCoro::Task<QStringList> artists = read(hooks_.knownArtists, libraries);
    QStringList readArtists = co_await std::move(artists);
    if (!*alive || !self) co_return;
    // Stored together after the last wait, so knownChanged is emitted once and with both lists in
    // place.
    knownGenres_ = std::move(readGenres);
    knownArtists_ = std::move(readArtists);
    emit knownChanged();
}

// An empty result means a plain column. The file column ends there as well, having no metadata
// field.
QString TagSheetViewModel::chipsOf(SheetColumn column) {
    const std::optional<ks::MetadataField> field = columnInfo(column).field;
    if (!field) return {};
    switch (*field) {
    case ks::MetadataField::genres:
    case ks::MetadataField::moods: return QStringLiteral("tags");
    case ks::MetadataField::artist:
    case ks::MetadataField::albumArtist: return QStringLiteral("names");
    default: return {};
    }
}

// Coroutines still waiting share this flag and stop when they find it false. It has to be cleared
// here, before the members they would touch are destroyed.
TagSheetViewModel::~TagSheetViewModel() {
    *alive_ = false;
    session_->clearCloseGuard(this);
}

// The widths are renewed before the entries that contain them. columnsChanged goes out only when
// the entries differ, so a plain cell edit does not make the view rebuild its header, while
// changed goes out on each call.
void TagSheetViewModel::refresh() {
    ++revision_;
    widths_ = columnWidths(model().columns(), available_);
    QVariantList columns = columnEntries();
    if (columns != columns_) {
        columns_ = std::move(columns);
        emit columnsChanged();
    }
    emit changed();
}

// Whichever of saving, closing or moving comes first decides how the view ends; later calls do
// nothing, so `ended` is emitted at most once.
void TagSheetViewModel::end(TagSheetEnd how) {
    if (ended_) return;
    ended_ = true;
    emit ended(toString(how));
}

// An index beyond the shown columns is pulled to the nearest one: with five columns, 9 gives the
// fifth and -1 the first.
SheetColumn TagSheetViewModel::shown(int column) const {
    const QList<SheetColumn>& columns = model().columns();
    return columns.value(std::clamp<qsizetype>(column, 0, columns.size() - 1), SheetColumn::title);
}

int TagSheetViewModel::caretColumn() const { return static_cast<int>(model().columns().indexOf(model().column())); }

// Columns with a fixed width take it first, and the others share the rest by their flex. A share
// below a column's minimum pins the column at that minimum, and what remains is shared again. With
// 300 left, flex 1 and 2, and minimums 120 and 100, the first shares are 100 and 200; the first
// column is pinned at 120 and the second then gets 180.
QList<double> TagSheetViewModel::columnWidths(const QList<SheetColumn>& columns, double width) {
    QList<double> widths(columns.size(), 0);
    double available = width - gutterWidth - endMargin;
    QList<qsizetype> flexible;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const SheetColumnInfo& info = columnInfo(columns[i]);
        if (info.width) {
            widths[i] = *info.width;
            available -= *info.width;
        } else {
            flexible.append(i);
        }
    }
    // Each pass either hands out the shares and stops or takes at least one column out, so the
    // loop ends. When the room is smaller than the minimums together, every flexible column ends
    // at its minimum and the sum goes beyond the given width; contentWidth() then reports the
    // larger value.
    while (!flexible.isEmpty()) {
        double weights = 0;
        for (qsizetype i : flexible) weights += columnInfo(columns[i]).flex;
        QList<qsizetype> narrow;
        for (qsizetype i : flexible)
            if (columnInfo(columns[i]).flex * available / weights < columnInfo(columns[i]).minWidth) narrow.append(i);
        if (narrow.isEmpty()) {
            for (qsizetype i : flexible) widths[i] = columnInfo(columns[i]).flex * available / weights;
            break;
        }
        for (qsizetype i : narrow) {
            widths[i] = columnInfo(columns[i]).minWidth;
            available -= widths[i];
            flexible.removeOne(i);
        }
    }
    return widths;
}

void TagSheetViewModel::setAvailableWidth(double width) {
    if (qFuzzyCompare(width, available_)) return;
    available_ = width;
    refresh();
}

// The half pixel absorbs rounding in the shared widths: columns adding up to 800.0001 in a view of
// 800 give 800, not a sheet slightly wider than its view. A sum of 801 is returned as it is.
double TagSheetViewModel::contentWidth() const {
    double sum = gutterWidth + endMargin;
    for (double width : widths_) sum += width;
    return sum > available_ + 0.5 ? sum : available_;
}

QVariantList TagSheetViewModel::columnEntries() const {
    QVariantList all;
    const TagSheetModel& sheet = model();
    double left = gutterWidth;
    for (qsizetype i = 0; i < sheet.columns().size(); ++i) {
        const SheetColumn column = sheet.columns()[i];
        const SheetColumnInfo& info = columnInfo(column);
        QVariantMap entry{{QStringLiteral("name"), toString(column)},
                          {QStringLiteral("label"), sheet.label(column).toUpper()},
                          {QStringLiteral("left"), left},
                          {QStringLiteral("width"), widths_.value(i)},
                          {QStringLiteral("numeric"), info.numeric},
                          {QStringLiteral("chips"), chipsOf(column)},
                          {QStringLiteral("sorted"), sheet.sortColumn() == column},
                          {QStringLiteral("ascending"), sheet.ascending()},
                          {QStringLiteral("readOnly"), column != SheetColumn::file && !sheet.canEdit(column)}};
        // The file column is left out of the read-only mark, so it gets no tip here; beginEdit()
        // explains it when someone tries to edit a file name.
        if (entry.value(QStringLiteral("readOnly")).toBool())
            entry.insert(QStringLiteral("tipTitle"), QStringLiteral("%1 is read-only").arg(sheet.label(column)));
        all.append(entry);
        left += widths_.value(i);
    }
    return all;
}

QString TagSheetViewModel::cellText(int row, int column) const {
    if (row < 0 || row >= rowCount()) return {};
    const SheetColumn col = shown(column);
    const QString text = model().text(row, col);
    // A file name reads left to right, so that a right-to-left name keeps its extension at its end.
    if (col == SheetColumn::file && text.isRightToLeft()) return QChar(0x200E) + text;
    return text;
}

QVariantMap TagSheetViewModel::cellState(int row, int column) const {
    if (row < 0 || row >= rowCount()) return {};
    const TagSheetModel& sheet = model();
    const SheetColumn col = shown(column);
    const SheetRow& shownRow = sheet.row(row);
    const bool caret = row == sheet.caretRow() && col == sheet.column();
    const bool isEditing = caret && editing_;
    const bool changed = shownRow.changed(col);
    const std::optional<QString> problem = sheet.problem(row, col);
    const bool kept = shownRow.kept.contains(col);
    QString tip;
    // A changed cell shows its problem if it has one, else the value it was loaded with. The kept
    // tip is for unchanged cells only, and a cell open in the editor shows neither.
    if (changed && !isEditing) {
        const QString was = shownRow.loaded.value(col);
        tip = problem ? *problem : was.isEmpty() ? QStringLiteral("Was empty") : QStringLiteral("Was: %1").arg(was);
    } else if (kept && !changed && !isEditing) {
        tip = QStringLiteral("Kept by Kestrand");
    }
    return {{QStringLiteral("selected"), sheet.isSelected(row, col)},
            {QStringLiteral("caret"), caret},
            {QStringLiteral("editing"), isEditing},
            {QStringLiteral("changed"), changed},
            {QStringLiteral("problem"), problem.has_value()},
            {QStringLiteral("editable"), sheet.canEditCell(shownRow, col)},
            {QStringLiteral("kept"), kept},
            {QStringLiteral("tip"), tip},
            {QStringLiteral("numeric"), columnInfo(col).numeric},
            {QStringLiteral("file"), col == SheetColumn::file}};
}

bool TagSheetViewModel::rowChanged(int row) const {
    return row >= 0 && row < rowCount() && !model().row(row).edits.isEmpty();
}

bool TagSheetViewModel::rowInRange(int row) const {
    return model().isRange() && model().isSelected(row, model().column());
}

// The cover counts as one change however many albums take it: three edited cells and a new cover
// give 4.
int TagSheetViewModel::changeCount() const { return model().changedCells() + (session_->artChanged() ? 1 : 0); }

// Goes through edited cells only, so a cell nobody touched is not reported, whatever it was loaded
// with.
std::optional<QString> TagSheetViewModel::firstProblem() const {
    for (const SheetRow& row : model().loadedRows())
        for (auto edit = row.edits.constBegin(); edit != row.edits.constEnd(); ++edit)
            if (auto problem = model().problem(row, edit.key())) return problem;
    return std::nullopt;
}

// The first text that applies wins: a failed save, the progress of a running one, the editor's
// keys, a problem, the model's message, the count of edits, the cover, and last the hint.
// statusTone() tests in the same order, so a new case here needs its place there too.
QString TagSheetViewModel::status() const {
    if (saveMessage_) return *saveMessage_;
    if (saving_ && saveProgress_) return *saveProgress_;
    const TagSheetModel& sheet = model();
    if (editing_) {
        if (sheet.isRange())
            return QStringLiteral("Enter gives all %1 selected cells this value \u00b7 Esc cancels").arg(sheet.selectedCount());
        return QStringLiteral("Enter to accept \u00b7 Tab for the next cell \u00b7 Esc cancels");
    }
    if (const auto problem = firstProblem()) return *problem;
    if (sheet.message()) return *sheet.message();
    if (sheet.hasChanges()) {
        // The cover is named apart and not counted: three cells in two tracks with a new cover
        // read "3 changes in 2 tracks and the cover", while the save button says 4 changes.
        QString text = QStringLiteral("%1 in %2").arg(counted(sheet.changedCells(), "change", "changes"),
                                                      counted(sheet.changedRows(), "track", "tracks"));
        if (session_->artChanged()) text += QStringLiteral(" and the cover");
        return text;
    }
    if (session_->artRemoved()) return QStringLiteral("The cover comes off when you save.");
    if (session_->newArt()) return QStringLiteral("A new cover is saved with your changes.");
    return QStringLiteral("Click a cell and type. Drag down a column to fill a run of tracks at once.");
}

// Editing is tested before problems, as in status(): the text then explains the editor's keys and
// should not be coloured by a problem in some other cell.
QString TagSheetViewModel::statusTone() const {
    if (saveMessage_) return QStringLiteral("warning");
    if ((saving_ && saveProgress_) || editing_) return QStringLiteral("muted");
    if (firstProblem()) return QStringLiteral("warning");
    return QStringLiteral("muted");
}

// Problems take the button over until they are fixed: four changes without a problem read "Save 4
// changes", and with one bad cell among them "Fix 1 cell". primaryEnabled() uses the same numbers,
// so the button cannot be pressed in the second case.
QString TagSheetViewModel::primaryText() const {
    if (saving_) return QStringLiteral("Saving\u2026");
    const int n = changeCount();
    const int p = model().problemCount();
    if (n > 0 && p < 1) return QStringLiteral("Save %1").arg(counted(n, "change", "changes"));
    if (n > 0) return QStringLiteral("Fix %1").arg(counted(p, "cell", "cells"));
    return QStringLiteral("No changes");
}

bool TagSheetViewModel::primaryEnabled() const { return !saving_ && changeCount() > 0 && model().problemCount() < 1; }

// From the values the rows were loaded (or last saved) with, not from pending edits.
QString TagSheetViewModel::subtitle() const {
    const QList<SheetRow>& rows = model().loadedRows();
    const QString count = counted(rows.size(), "track", "tracks");
    QStringList albums;
    QStringList artists;
    for (const SheetRow& row : rows) {
        const QString album = row.loaded.value(SheetColumn::album);
        if (!albums.contains(album)) albums.append(album);
        const QString albumArtist = row.loaded.value(SheetColumn::albumArtist);
        // The track's artist stands in only where the album artist is empty, so guests on single
        // tracks do not make an album look like the work of several artists.
        const QString artist = albumArtist.isEmpty() ? row.loaded.value(SheetColumn::artist) : albumArtist;
        if (!artist.isEmpty() && !artists.contains(artist)) artists.append(artist);
    }
    // An empty album title counts as a title of its own, so one track without an album is enough
    // to keep the sheet from being named after the album of the others. The artist is put in front
    // only when the tracks agree on one.
    if (albums.size() == 1 && !albums.first().isEmpty()) {
        QStringList parts;
        if (artists.size() == 1) parts.append(artists.first());
        parts << albums.first() << count;
        return parts.join(QStringLiteral(" \u00b7 "));
    }
    const QString& label = session_->label();
    // A label that is itself the count, such as "5 tracks", would otherwise be shown twice.
    if (!label.isEmpty() && label != count) return QStringLiteral("%1 \u00b7 %2").arg(label, count);
    return count;
}

QStringList TagSheetViewModel::menuTitles() const { return TagSheetMenus::titles(); }

QString TagSheetViewModel::saveLabel() const {
    const int n = changeCount();
    return n == 0 ? QStringLiteral("Save") : QStringLiteral("Save %1").arg(counted(n, "change", "changes"));
}

// Moves as little as needed to bring the stretch from start to start + length into view; lead is
// the part at the front of the viewport that must stay free, and extent the largest offset. With
// offset 100, viewport 400 and lead 40, a cell at 120 gives 80, and a cell at 600 with length 30
// gives 230. A cell already in view leaves the offset as it is, apart from the clamp.
double TagSheetViewModel::revealOffset(double offset, double viewport, double start, double length, double lead,
                                       double extent) {
    double wanted = offset;
    if (start < offset + lead)
        wanted = start - lead;
    else if (start + length > offset + viewport)
        wanted = start + length - viewport;
    return std::clamp(wanted, 0.0, std::max(0.0, extent));
}

QVariantList TagSheetViewModel::columnSpan(int column) const {
    if (column < 0 || column >= widths_.size()) return {};
    double left = gutterWidth;
    for (int i = 0; i < column; ++i) left += widths_[i];
    return {left, widths_[column]};
}

QString TagSheetViewModel::findHint() const { return QStringLiteral("Find in %1").arg(model().label(model().column())); }

bool TagSheetViewModel::editorNumeric() const { return columnInfo(model().column()).numeric; }

void TagSheetViewModel::setEditorText(const QString& text) {
    if (text == editorText_) return;
    editorText_ = text;
    emit editorTextChanged();
}

// A press in the cell being edited belongs to the editor. Anywhere else the edit is committed
// before the selection moves, because the model writes the text into whatever is selected at that
// moment.
void TagSheetViewModel::pointerDown(int row, int column, bool shift) {
    if (editing_) {
        if (row == model().caretRow() && shown(column) == model().column()) return;
        commitEdit();
    }
    dragging_ = true;
    model().select(row, shown(column), shift);
    emit focusGrid();
}

// A drag extends the selection only within the caret's column; entering a neighbouring column
// changes nothing.
void TagSheetViewModel::dragEnter(int row, int column) {
    if (!dragging_ || editing_ || shown(column) != model().column()) return;
    model().select(row, model().column(), true);
}

void TagSheetViewModel::sortBy(int column) {
    if (editing_) commitEdit();
    model().sortBy(shown(column));
}

// Returns whether the key was used. While a cell is edited or a save runs the grid takes none;
// editKey() handles the keys of an open editor.
bool TagSheetViewModel::gridKey(int key, int modifiers, const QString& text) {
    if (editing_ || saving_) return false;
    TagSheetModel& sheet = model();
    const bool shift = modifiers & Qt::ShiftModifier;
    if (isCommand(modifiers)) {
        switch (key) {
        case Qt::Key_C: copy(); return true;
        case Qt::Key_X: cut(); return true;
        // The key counts as used even when there is nothing to save or a problem stands in the
        // way.
        case Qt::Key_S:
            if (primaryEnabled()) primary();
            return true;
        case Qt::Key_F: findShortcut(); return true;
        case Qt::Key_V: paste(); return true;
        case Qt::Key_D: sheet.fillDown(); return true;
        case Qt::Key_A: sheet.selectColumn(); return true;
        // Redo is Ctrl+Shift+Z as well as Ctrl+Y: undo takes Z only without Shift.
        case Qt::Key_Z:
            if (shift)
                sheet.redo();
            else
                sheet.undo();
            return true;
        case Qt::Key_Y: sheet.redo(); return true;
        default: return false;
        }
    }
    switch (key) {
    case Qt::Key_Down: sheet.move(1, 0, shift); return true;
    case Qt::Key_Up: sheet.move(-1, 0, shift); return true;
    case Qt::Key_Right: sheet.move(0, 1); return true;
    case Qt::Key_Left: sheet.move(0, -1); return true;
    case Qt::Key_PageDown: sheet.move(12, 0, shift); return true;
    case Qt::Key_PageUp: sheet.move(-12, 0, shift); return true;
    case Qt::Key_Tab: sheet.move(0, 1); return true;
    case Qt::Key_Backtab: sheet.move(0, -1); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F2: beginEdit(); return true;
    case Qt::Key_Delete:
    case Qt::Key_Backspace: sheet.clear(); return true;
    case Qt::Key_Escape:
        // Escape first folds a range back to the caret's cell. Without a range it is reported as
        // unused, so the caller can give it another meaning.
        if (!sheet.isRange()) return false;
        sheet.select(sheet.caretRow(), sheet.column());
        return true;
    default: break;
    }
    const bool alt = modifiers & Qt::AltModifier;
    // Alt alone does not type, but Ctrl+Alt does, for the same AltGr reason as in isCommand(). The
    // typed character opens the editor in place of the cell's text.
    const bool ctrlAlt = alt && (modifiers & Qt::ControlModifier);
    if (types(text) && (!alt || ctrlAlt)) {
        beginEdit(text.left(1));
        return true;
    }
    return false;
}

void TagSheetViewModel::beginEdit(const QString& replace) {
    if (saving_ || editing_) return;
    TagSheetModel& sheet = model();
    if (!sheet.canEditSelection()) {
        sheet.setMessage(sheet.column() == SheetColumn::file
                             ? QStringLiteral("A file\u2019s name is not a tag: it is not edited here.")
                             : QStringLiteral("Files that were opened, and not added to your library, are not edited here."));
        return;
    }
    // In a numeric column only a digit opens the editor by typing: "7" starts an edit, "a" leaves
    // the cell alone.
    if (!replace.isEmpty() && editorNumeric()) {
        static const QRegularExpression digits(QStringLiteral("^\\d+$"));
        if (!digits.match(replace).hasMatch()) return;
    }
    // Kept even when a typed character replaces it in the editor, because commitEdit() compares
    // against it: typing "7" over "5" compares "7" with "5" and is a change.
    originalText_ = sheet.rowCount() > 0 ? sheet.text(sheet.caretRow(), sheet.column()) : QString();
    editorStart_ = replace;
    setEditorText(replace.isEmpty() ? originalText_ : replace);
    editing_ = true;
    // The view learns that the editor is open before the editor is asked to take the keys.
    refresh();
    emit focusEditor();
}

// Does nothing without an open editor, so callers can use it without asking first.
void TagSheetViewModel::commitEdit(int dCol, int dRow, bool keepEditing) {
    if (!editing_) return;
    TagSheetModel& sheet = model();
    const QString text = editorText_;
    // Cleared before the text goes to the model: its changed signal runs refresh() at once, and
    // the view must already see the editor closed.
    editing_ = false;
    if (text != originalText_) sheet.set(text);
    const int caretRowBefore = sheet.caretRow();
    const SheetColumn caretColumnBefore = sheet.column();
    // After Enter or an arrow key a range stays where it is, since the value was meant for all of
    // it. A step sideways, as with Tab, moves on in either case.
    if ((dRow != 0 || dCol != 0) && !(sheet.isRange() && dCol == 0)) sheet.move(dRow, dCol);
    refresh();
    emit focusGrid();
    // When the caret could not move, as at the edge of the sheet, the editor stays closed instead
    // of opening again on the same cell.
    const bool moved = sheet.caretRow() != caretRowBefore || sheet.column() != caretColumnBefore;
    if (keepEditing && moved && sheet.canEditSelection()) beginEdit();
}

void TagSheetViewModel::cancelEdit() {
    if (!editing_) return;
    editing_ = false;
    refresh();
    emit focusGrid();
}

// Left and Right are not taken, so they keep moving the cursor inside the text.
bool TagSheetViewModel::editKey(int key, int modifiers, const QString& selected) {
    if (!editing_) return false;
    const bool shift = modifiers & Qt::ShiftModifier;
    if (isCommand(modifiers) && key == Qt::Key_F) {
        commitEdit();
        findShortcut(selected);
        return true;
    }
    if (isCommand(modifiers) && key == Qt::Key_S) {
        commitEdit();
        // Counted after the commit, so the text just typed is part of both numbers.
        if (changeCount() > 0 && model().problemCount() == 0) primary();
        return true;
    }
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: commitEdit(0, shift ? -1 : 1, true); return true;
    case Qt::Key_Tab: commitEdit(1, 0, true); return true;
    case Qt::Key_Backtab: commitEdit(-1, 0, true); return true;
    case Qt::Key_Down: commitEdit(0, 1, true); return true;
    case Qt::Key_Up: commitEdit(0, -1, true); return true;
    case Qt::Key_Escape: cancelEdit(); return true;
    default: return false;
    }
}

void TagSheetViewModel::undo() {
    if (saving_) return;
    // The open edit becomes a change of its own first, so undo starts from the text just typed and
    // not from the step before it.
    commitEdit();
    model().undo();
}

void TagSheetViewModel::redo() {
    if (saving_) return;
    commitEdit();
    model().redo();
}

void TagSheetViewModel::copy() {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(model().copy());
}

void TagSheetViewModel::cut() {
    copy();
    model().clear();
}

void TagSheetViewModel::paste() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QString text = clipboard ? clipboard->text() : QString();
    if (!text.isEmpty()) model().paste(text);
}

void TagSheetViewModel::findShortcut(const QString& seed) {
    TagSheetModel& sheet = model();
    // Tested before the commit, so a refusal leaves an open editor as it is.
    if (!sheet.canEdit(sheet.column()) || columnInfo(sheet.column()).numeric) {
        sheet.setMessage(QStringLiteral("Find and replace works in a text column."));
        return;
    }
    commitEdit();
    findOpen_ = true;
    refresh();
    emit focusFind(seed);
}

void TagSheetViewModel::closeFind() {
    findOpen_ = false;
    refresh();
    emit focusGrid();
}

void TagSheetViewModel::replaceAll(const QString& find, const QString& replacement) {
    // Commits by hand because commitEdit() would emit focusGrid and take the keys away from the
    // find field. The typed text goes in before the search, so it is searched too, and it is kept
    // even when the search text is empty.
    if (editing_) {
        editing_ = false;
        if (editorText_ != originalText_) model().set(editorText_);
    }
    if (find.isEmpty()) return;
    TagSheetModel& sheet = model();
    const int n = sheet.findReplace(find, replacement);
    sheet.setMessage(n > 0 ? QStringLiteral("Replaced in %1.").arg(counted(n, "cell", "cells"))
                           : QStringLiteral("Nothing to replace in %1.").arg(sheet.label(sheet.column()).toLower()));
}

void TagSheetViewModel::primary() {
    // Committed before the problems are counted, since the text just typed may bring one.
    if (editing_) commitEdit();
    if (saving_ || model().problemCount() > 0) return;
    ks::runDetached(save(), QStringLiteral("tag sheet not saved: "));
}

QCoro::Task<void> TagSheetViewModel::save() {
    const std::shared_ptr<bool> alive = alive_;
    const QPointer<TagSheetViewModel> self = this;
    saving_ = true;
    saveMessage_.reset();
    saveProgress_.reset();
    refresh();
    TagSheetSave::Hooks hooks;
    hooks.shown = [alive] { return *alive; };
    hooks.progress = [self](const QString& text) {
        if (!self) return;
        self->saveProgress_ = text;
        self->refresh();
    };
    hooks.edited = hooks_.edited;
    QCoro::Task<TagSheetSave::Result> saving = TagSheetSave::run(session_, std::move(hooks));
    const TagSheetSave::Result result = co_await std::move(saving);
    // The save works on the session, which it shares, and can finish after the view is gone; from
    // here on only a living view may be touched.
    if (!*alive) co_return;
    saving_ = false;
    saveProgress_.reset();
    // With a failure text the sheet stays open and usable, and status() shows the text until the
    // next change or save.
    if (result.stays()) {
        saveMessage_ = result.message;
        refresh();
        co_return;
    }
    refresh();
    end(result.end);
}

QCoro::Task<bool> TagSheetViewModel::confirmClose() {
    // A running save refuses the close without a question. The editor is committed next, so that
    // text typed but not accepted counts as work. Work without a way to ask is refused as well, so
    // edits are not dropped unasked.
    if (saving_) co_return false;
    commitEdit();
    if (!session_->hasWork()) co_return true;
    if (!hooks_.ask) co_return false;
    const std::shared_ptr<bool> alive = alive_;
    QCoro::Task<bool> asking = hooks_.ask(QStringLiteral("Discard your changes?"), discardText());
    const bool allowed = co_await std::move(asking);
    // Kept editing: the keys go back to the grid that the question took them from.
    if (!allowed && *alive) emit focusGrid();
    co_return allowed;
}

QCoro::Task<void> TagSheetViewModel::closeAsked() {
    const std::shared_ptr<bool> alive = alive_;
    QCoro::Task<bool> asking = confirmClose();
    const bool allowed = co_await std::move(asking);
    if (allowed && *alive) end(TagSheetEnd::closed);
}

void TagSheetViewModel::requestClose() { ks::runDetached(closeAsked(), QStringLiteral("tag sheet not closed: ")); }

// An open editor stands in the way even without other changes, because hasWork() does not see its
// text before it is committed.
bool TagSheetViewModel::mayDismiss() const { return !session_->hasWork() && !saving_ && !editing_ && !menuOpen_; }

// The session with its edits goes on in the other place, so there is no discard question. Only the
// editor's text belongs to this view and would be lost without the commit.
void TagSheetViewModel::handOver() {
    if (saving_) return;
    commitEdit();
    end(windowed_ ? TagSheetEnd::popIn : TagSheetEnd::popOut);
}

void TagSheetViewModel::setColumns(const QList<SheetColumn>& chosen) {
    model().setColumns(chosen);
    if (!hooks_.saveColumns) return;
    const std::optional<QStringList> saved = hooks_.savedColumns ? hooks_.savedColumns() : std::nullopt;
    QStringList names;
    for (SheetColumn column : model().columns()) names.append(toString(column));
    // A book sheet's own columns stay chosen for the next book sheet.
    for (SheetColumn column : allColumns()) {
        if (!columnInfo(column).bookOnly || model().offered().contains(column)) continue;
        // Without a saved choice each of these columns is added, because the list written now
        // would otherwise read as if they had been hidden. With one, a book column hidden earlier
        // stays hidden.
        if (!saved || saved->contains(toString(column))) names.append(toString(column));
    }
    hooks_.saveColumns(names);
}

void TagSheetViewModel::toggleColumn(const QString& name) {
    const std::optional<SheetColumn> column = sheetColumnFromString(name);
    // The title cannot be switched off, so a sheet keeps a column to tell its tracks apart.
    if (!column || *column == SheetColumn::title || saving_) return;
    commitEdit();
    QList<SheetColumn> columns = model().columns();
    if (columns.contains(*column))
        columns.removeOne(*column);
    else
        columns.append(*column);
    setColumns(columns);
}

QList<FxMenuEntry> TagSheetViewModel::columnsMenuEntries(std::optional<SheetColumn> on) {
    QList<FxMenuEntry> entries;
    if (saving_) return entries;
    commitEdit();
    // Entries are tapped after this method has returned, possibly when the view is gone, so each
    // holds a QPointer and tests it.
    const QPointer<TagSheetViewModel> self = this;
    const auto toggle = [self](SheetColumn column) {
        return [self, column] {
            if (self) self->toggleColumn(toString(column));
        };
    };
    if (on && *on != SheetColumn::title) {
        entries.append(FxMenuEntry{.label = QStringLiteral("Hide %1").arg(model().label(*on)),
                                   .icon = QStringLiteral("x"),
                                   .onTap = toggle(*on)});
        entries.append(FxMenuEntry::dividerLine());
    }
    for (SheetColumn column : model().offered()) {
        if (column == SheetColumn::title) continue;
        FxMenuEntry entry{.label = model().label(column), .onTap = toggle(column)};
        entry.led = FxMenuEntry::Led{FxColors::standard().accentSoft, 8, model().columns().contains(column)};
        entries.append(entry);
    }
    entries.append(FxMenuEntry::dividerLine());
    entries.append(FxMenuEntry{.label = QStringLiteral("Reset columns"), .icon = QStringLiteral("reset"),
                               .onTap = [self] {
                                   if (self) self->resetColumns();
                               }});
    return entries;
}

QJSValue TagSheetViewModel::columnsMenu(const QString& column, QObject* view) {
    // The script value has to belong to the engine that will use it, so the engine is taken from
    // the view object; without one the result is undefined.
    QJSEngine* engine = view ? qjsEngine(view) : nullptr;
    if (!engine) return {};
    return FxMenuScript::toScript(*engine, columnsMenuEntries(sheetColumnFromString(column)));
}

void TagSheetViewModel::resetColumns() {
    model().setColumns(model().defaultColumns());
    // Stores "no choice" instead of the default names, so the next sheet is opened with the
    // model's own defaults.
    if (hooks_.saveColumns) hooks_.saveColumns(std::nullopt);
}

void TagSheetViewModel::revertEverything() {
    model().revertAll();
    revertArt();
}

void TagSheetViewModel::removeArt() {
    if (!session_->canRemoveArt()) return;
    session_->setArtRemoved(true);
    model().setMessage(QStringLiteral("The cover comes off when you save."));
}

void TagSheetViewModel::revertArt() {
    // Both calls are needed: dropping the new bytes does not clear the removal mark. The session's
    // setters send no signal, hence the refresh at the end.
    session_->setNewArt(std::nullopt);
    session_->setArtRemoved(false);
    model().setMessage(std::nullopt);
    refresh();
}

void TagSheetViewModel::pickArt() {
    if (artBusy_ || !session_->canSetArt() || !hooks_.pickImage) return;
    // Has no captures on purpose: parameters are kept in the coroutine's frame across the wait,
    // while captures would go with this local lambda when pickArt() returns.
    const auto picking = [](QPointer<TagSheetViewModel> self, std::shared_ptr<bool> alive,
                            std::function<QCoro::Task<std::optional<QString>>()> pick) -> QCoro::Task<void> {
        QCoro::Task<std::optional<QString>> asking = pick();
        const std::optional<QString> path = co_await std::move(asking);
        if (!path || !*alive || !self) co_return;
        QCoro::Task<void> applying = self->applyArtFile(*path);
        co_await std::move(applying);
    };
    ks::runDetached(picking(this, alive_, hooks_.pickImage), QStringLiteral("tag sheet cover not chosen: "));
}

ArtworkPickRequest TagSheetViewModel::artRequest() const {
    ArtworkPickRequest request;
    request.kind = ks::ItemKind::album;
    const QList<SheetRow>& rows = model().loadedRows();
    if (rows.isEmpty()) return request;
    const SheetRow& first = rows.first();
    // An album artist of nothing but spaces counts as empty and gives way to the track's artist.
    // Of several names only the first goes into the request.
    const QString albumArtist = first.text(SheetColumn::albumArtist).trimmed();
    const QStringList names = ks::splitNames({albumArtist.isEmpty() ? first.text(SheetColumn::artist) : albumArtist});
    request.artist = names.value(0);
    request.album = first.text(SheetColumn::album);
    return request;
}

void TagSheetViewModel::findArt() {
    if (artBusy_ || !session_->canSetArt() || !hooks_.findArtwork) return;
    const auto finding = [](QPointer<TagSheetViewModel> self, std::shared_ptr<bool> alive,
                            std::function<QCoro::Task<std::optional<PickedArtwork>>(ArtworkPickRequest)> find,
                            ArtworkPickRequest request) -> QCoro::Task<void> {
        QCoro::Task<std::optional<PickedArtwork>> asking = find(std::move(request));
        std::optional<PickedArtwork> picked = co_await std::move(asking);
        if (!picked || !*alive || !self) co_return;
        // These bytes are already here; wrapping them as a source lets a found picture take the
        // same path through applyArt() as a picked file.
        std::function<QCoro::Task<QByteArray>()> source = [bytes = std::move(picked->bytes)]() -> QCoro::Task<QByteArray> {
            co_return bytes;
        };
        QCoro::Task<void> applying = self->applyArt(std::move(source));
        co_await std::move(applying);
    };
    ks::runDetached(finding(this, alive_, hooks_.findArtwork, artRequest()), QStringLiteral("tag sheet cover not found: "));
}

QCoro::Task<void> TagSheetViewModel::applyArtFile(QString path) {
    static const QStringList images{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                    QStringLiteral("webp")};
    // Looks only at the file's ending, in any letter case, so "cover.JPG" passes. Whether the
    // content is a picture shows later in applyArt().
    if (!images.contains(QFileInfo(path).suffix().toLower())) {
        model().setMessage(QStringLiteral("Use a JPG, PNG or WebP image for artwork."));
        co_return;
    }
    // Read away from the window, within the size of a picture file; what is not a regular file
    // (a named pipe) is refused unopened.
    std::function<QCoro::Task<QByteArray>()> source = [path] {
        return ks::readPickedFileInBackground(path, PendingPicture::largestFile);
    };
    QCoro::Task<void> applying = applyArt(std::move(source));
    co_await std::move(applying);
}

QCoro::Task<void> TagSheetViewModel::applyArt(std::function<QCoro::Task<QByteArray>()> source) {
    const std::shared_ptr<bool> alive = alive_;
    // A share of its own, so the session stays valid through the waits even if the view is
    // destroyed.
    const std::shared_ptr<TagSheetSession> session = session_;
    // Turns away another pick or search until this one is finished. Failures are caught below, so
    // the mark is cleared after them too.
    artBusy_ = true;
    refresh();
    std::optional<QString> message;
    try {
        QCoro::Task<QByteArray> reading = source();
        QByteArray read = co_await std::move(reading);
        QCoro::Task<QByteArray> normalising = artworkBytes(std::move(read));
        QByteArray bytes = co_await std::move(normalising);
        // A cover that arrives after the view is gone is dropped, though the session may still be
        // open elsewhere.
        if (!*alive) co_return;
        session->setNewArt(std::move(bytes));
        message = TagSheetSave::newCoverMessage(*session);
    } catch (const NotAnImage&) {
        message = QStringLiteral("That file is not an image Kestrand can read.");
    } catch (const std::exception& error) {
        message = QStringLiteral("Could not read the image: %1").arg(QString::fromUtf8(error.what()));
    }
    // Tested again because a failed read jumps past the test inside the try block.
    if (!*alive) co_return;
    artBusy_ = false;
    model().setMessage(message);
    refresh();
}

QJSValue TagSheetViewModel::menu(const QString& title, QObject* view) {
    QJSEngine* engine = view ? qjsEngine(view) : nullptr;
    if (!engine) return {};
    return FxMenuScript::toScript(*engine, TagSheetMenus::menu(*this, title));
}

bool TagSheetViewModel::prepareCellMenu(int row, int column) {
    if (saving_ || row < 0 || row >= rowCount()) return false;
    // Commits before the selection can change, as the text belongs to the cells selected until
    // now. A cell inside the selection keeps all of it for the menu; any other cell becomes the
    // selection itself.
    commitEdit();
    if (!model().isSelected(row, shown(column))) model().select(row, shown(column));
    return true;
}

QJSValue TagSheetViewModel::cellMenu(int row, int column, QObject* view) {
    QJSEngine* engine = view ? qjsEngine(view) : nullptr;
    // The engine is tested first, so without one the open edit and the selection stay untouched.
    if (!engine || !prepareCellMenu(row, column)) return {};
    return FxMenuScript::toScript(*engine, TagSheetMenus::cellMenu(*this, row, shown(column)));
}

void TagSheetViewModel::setMenuOpen(bool open) {
    if (open == menuOpen_) return;
    menuOpen_ = open;
    refresh();
}

void TagSheetViewModel::ensureColumns(const QList<SheetColumn>& wanted) {
    QList<SheetColumn> columns = model().columns();
    bool added = false;
    for (SheetColumn column : wanted) {
        if (columns.contains(column)) continue;
        columns.append(column);
        added = true;
    }
    // The missing columns are set in one go, so the choice is saved once, and not at all when
    // every wanted column is already shown.
    if (added) setColumns(columns);
}

} // namespace app
