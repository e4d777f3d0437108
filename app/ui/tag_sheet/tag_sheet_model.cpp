/*
 * Turns typed, pasted or generated text into pending edits per row and, at save time, into grouped
 * metadata edits. Rows stay in loaded_ in the order they came and order_ maps display positions to
 * them, so sorting moves no row data and undo snapshots keep matching by index. Bulk operations
 * walk selectedRows or scopeRows and send each cell through putDisplayed to put, which normalizes
 * the text and keeps an edit only where it differs from the loaded text. changes and plan read
 * those edits, and commit has to follow a stored write so that later comparisons use the new
 * values.
 */
#include "app/ui/tag_sheet/tag_sheet_model.h"

#include "app/ui/info/file_hints.h"
#include "ks_core/names.h"

#include <QRegularExpression>

#include <algorithm>

namespace app {

using ks::MetadataField;

namespace {

// Plain decimal digits with an optional minus sign; none past what a qint64 holds.
std::optional<qint64> parseInteger(const QString& text) {
    // A lone "-" has no digits after its sign and counts as no number, as does empty text.
    qsizetype at = text.startsWith(u'-') ? 1 : 0;
    if (at == text.size()) return std::nullopt;
    for (qsizetype i = at; i < text.size(); ++i)
        if (text[i] < u'0' || text[i] > u'9') return std::nullopt;
    // The digits can still be too many for 64 bits; toLongLong then reports failure through ok and
    // the text counts as no number.
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// The names of a text; one name needs no splitting (the common case of a paste or a fill).
QStringList namesOf(const QString& text) {
    if (!text.contains(u';')) {
        const QString name = text.trimmed();
        return name.isEmpty() ? QStringList() : QStringList{name};
    }
    return ks::splitNames({text});
}

// Columns whose loaded text may be replaced but not emptied; put refuses the empty value for them.
bool requiredText(SheetColumn column) {
    return column == SheetColumn::title || column == SheetColumn::artist || column == SheetColumn::albumArtist;
}

// What rows with the same writes share: the library and every changed field with its value,
// compared as values, so that no text a user types can make two different changes look alike.
struct GroupKey {
    QString libraryId;
    // Equality compares the parts in order, so plan has to sort them by field before it compares
    // keys.
    std::vector<std::pair<MetadataField, std::optional<ks::MetadataValue>>> parts;

    friend bool operator==(const GroupKey&, const GroupKey&) = default;
};

// A missing value adds nothing, since the caller has already mixed in the field. A collision costs
// only time, because plan confirms each hash match with a full key comparison.
size_t hashOf(const std::optional<ks::MetadataValue>& value, size_t seed) {
    if (!value) return seed;
    return std::visit(
        [seed](const auto& held) -> size_t {
            using Held = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<Held, QStringList>) {
                size_t hash = seed;
                for (const QString& item : held) hash = qHashMulti(hash, item);
                return qHashMulti(hash, held.size());
            } else {
                return qHashMulti(seed, held);
            }
        },
        *value);
}

size_t hashOf(const GroupKey& key) {
    size_t hash = qHash(key.libraryId);
    for (const auto& [field, value] : key.parts) hash = hashOf(value, qHashMulti(hash, static_cast<int>(field)));
    return hash;
}

} // namespace

TagSheetModel::TagSheetModel(bool books, ks::MetadataFieldSet editable, QList<SheetRow> rows,
                             std::optional<QList<SheetColumn>> chosen, QObject* parent)
    : QObject(parent), books_(books), editable_(std::move(editable)), loaded_(std::move(rows)) {
    order_.reserve(loaded_.size());
    for (int index = 0; index < loaded_.size(); ++index) order_.append(index);
    for (SheetColumn column : allColumns()) {
        const SheetColumnInfo& info = columnInfo(column);
        const bool fieldEditable = info.field && editable_.contains(*info.field);
        // Composer and the extra columns are offered only outside books mode and the bookOnly ones
        // only in it, both only if their field is editable. The remaining columns are offered even
        // when read-only.
        if (column == SheetColumn::composer || info.extra) {
            if (!books_ && fieldEditable) offered_.append(column);
        } else if (info.bookOnly) {
            if (books_ && fieldEditable) offered_.append(column);
        } else {
            offered_.append(column);
        }
    }
    for (SheetColumn column : offered_) {
        // Without a chosen list the columns that are not extra are shown. An empty list is a
        // choice too and leaves title alone.
        const bool shown = column == SheetColumn::title ||
                           (chosen ? chosen->contains(column) : !columnInfo(column).extra);
        if (shown) columns_.append(column);
    }
    // The caret starts on title. If title can't be edited it goes to the first shown column that
    // can, or stays on title when there is none.
    if (!editable_.contains(MetadataField::title)) {
        const auto firstEditable = std::find_if(columns_.begin(), columns_.end(), [this](SheetColumn column) {
            return canEdit(column);
        });
        if (firstEditable != columns_.end()) column_ = *firstEditable;
    }
}

QString TagSheetModel::text(int displayRow, SheetColumn column) const {
    const SheetRow& shown = row(displayRow);
    return column == SheetColumn::file ? shown.fileName() : shown.text(column);
}

bool TagSheetModel::canEdit(SheetColumn column) const {
    const auto& field = columnInfo(column).field;
    return field && editable_.contains(*field);
}

// canEdit comes first because it proves that the column has a field, which the last line
// dereferences. A row's own editable set can only narrow the sheet-wide one; a row without a set
// follows the sheet.
bool TagSheetModel::canEditCell(const SheetRow& row, SheetColumn column) const {
    if (!canEdit(column)) return false;
    return !row.editable || row.editable->contains(*columnInfo(column).field);
}

// One selected row that takes edits is enough; put refuses the others one by one, so a mixed
// selection can still be edited.
bool TagSheetModel::canEditSelection() const {
    const QList<int> selected = selectedRows();
    return std::any_of(selected.begin(), selected.end(),
                       [this](int displayRow) { return canEditCell(row(displayRow), column_); });
}

bool TagSheetModel::isSelected(int displayRow, SheetColumn column) const {
    if (column != column_ || order_.isEmpty()) return false;
    // The caret may stand above the anchor: anchor 5 and caret 2 select rows 2 to 5.
    return displayRow >= std::min(anchorRow_, caretRow_) && displayRow <= std::max(anchorRow_, caretRow_);
}

QList<int> TagSheetModel::selectedRows() const {
    QList<int> selected;
    if (order_.isEmpty()) return selected;
    for (int index = std::min(anchorRow_, caretRow_); index <= std::max(anchorRow_, caretRow_); ++index)
        selected.append(index);
    return selected;
}

int TagSheetModel::selectedCount() const { return std::abs(caretRow_ - anchorRow_) + 1; }

// A single selected cell stands for the whole sheet: commands such as findReplace and numberTracks
// act on every row unless at least two are selected.
QList<int> TagSheetModel::scopeRows() const {
    if (isRange()) return selectedRows();
    QList<int> every;
    every.reserve(order_.size());
    for (int index = 0; index < order_.size(); ++index) every.append(index);
    return every;
}

QString TagSheetModel::scopeLabel() const {
    const qsizetype count = scopeRows().size();
    return isRange() ? QStringLiteral("%1 selected").arg(count) : QStringLiteral("all %1").arg(count);
}

bool TagSheetModel::hasChanges() const {
    return std::any_of(loaded_.begin(), loaded_.end(), [](const SheetRow& row) { return !row.edits.isEmpty(); });
}

int TagSheetModel::changedRows() const {
    return static_cast<int>(
        std::count_if(loaded_.begin(), loaded_.end(), [](const SheetRow& row) { return !row.edits.isEmpty(); }));
}

int TagSheetModel::changedCells() const {
    qsizetype cells = 0;
    for (const SheetRow& row : loaded_) cells += row.edits.size();
    return static_cast<int>(cells);
}

// Only pending edits are judged, so an odd number that was loaded is not reported while its cell
// is unedited.
std::optional<QString> TagSheetModel::problem(const SheetRow& row, SheetColumn column) const {
    const SheetColumnInfo& info = columnInfo(column);
    if (!info.numeric) return std::nullopt;
    const auto edit = row.edits.constFind(column);
    if (edit == row.edits.constEnd()) return std::nullopt;
    if (edit->isEmpty()) {
        if (info.clearable) return std::nullopt;
        return QStringLiteral("A number can only be changed, not cleared");
    }
    const std::optional<qint64> number = parseInteger(*edit);
    // 0 and 9999 pass; -5 parses but is reported, and so is 10000.
    if (number && *number >= 0 && *number <= 9999) return std::nullopt;
    return QStringLiteral("%1 must be a whole number").arg(label(column));
}

int TagSheetModel::problemCount() const {
    int count = 0;
    for (const SheetRow& row : loaded_)
        for (auto edit = row.edits.constBegin(); edit != row.edits.constEnd(); ++edit)
            if (problem(row, edit.key())) ++count;
    return count;
}

QList<SheetColumn> TagSheetModel::defaultColumns() const {
    QList<SheetColumn> defaults;
    for (SheetColumn column : offered_)
        if (!columnInfo(column).extra) defaults.append(column);
    return defaults;
}

QStringList TagSheetModel::splitGenres(const QString& text) {
    if (!text.contains(u';') && !text.contains(u',')) {
        const QString item = text.trimmed();
        return item.isEmpty() ? QStringList() : QStringList{item};
    }
    static const QRegularExpression separator(QStringLiteral("[;,]"));
    QStringList items;
    QSet<QString> seen;
    for (const QString& piece : text.split(separator)) {
        const QString item = piece.trimmed();
        if (item.isEmpty()) continue;
        // The lowercase key serves only the comparison and the first spelling is kept: "Rock;
        // rock, Jazz" gives "Rock" and "Jazz".
        const QString key = item.toLower();
        if (seen.contains(key)) continue;
        seen.insert(key);
        items.append(item);
    }
    return items;
}

// Brings text to the one form in which put compares and stores it, so that mere spacing or
// separators make no change: genres typed as "Rock;Jazz" become "Rock, Jazz".
QString TagSheetModel::normalize(SheetColumn column, const QString& text) const {
    const QString trimmed = text.trimmed();
    if (holdsGenres(column)) return splitGenres(trimmed).join(QStringLiteral(", "));
    if (holdsNames(column)) return namesOf(trimmed).join(QStringLiteral("; "));
    if (columnInfo(column).numeric) {
        // "007" becomes "7". Text that is no number stays as typed, only trimmed, so that problem
        // can report it.
        if (const auto number = parseInteger(trimmed)) return QString::number(*number);
    }
    return trimmed;
}

// Takes the joined text of normalize apart again into a typed value; nullopt stands for a cleared
// field.
std::optional<ks::MetadataValue> TagSheetModel::valueOf(SheetColumn column, const QString& text) const {
    if (holdsGenres(column)) return splitGenres(text);
    if (holdsNames(column)) return namesOf(text);
    if (columnInfo(column).numeric) {
        const std::optional<qint64> number = parseInteger(text);
        if (!number) return std::nullopt; // only an emptied clearable number gets here
        return *number;
    }
    return text;
}

QList<RowChange> TagSheetModel::changes() const {
    QList<RowChange> all;
    for (int index = 0; index < loaded_.size(); ++index) {
        const SheetRow& row = loaded_[index];
        if (row.edits.isEmpty()) continue;
        RowChange change{index, {}};
        // The field can be dereferenced because put admits edits only in columns that pass
        // canEdit, which requires one.
        for (auto edit = row.edits.constBegin(); edit != row.edits.constEnd(); ++edit)
            change.fields[*columnInfo(edit.key()).field] = valueOf(edit.key(), edit.value());
        all.append(std::move(change));
    }
    return all;
}

// Rows share an edit when their library and all their changed fields and values agree. If three
// tracks of one library get the same new artist and a fourth gets that artist and a new year, the
// result is two edits, one with three ids and one with a single id.
QList<ks::MetadataEdit> TagSheetModel::plan() const {
    QList<ks::MetadataEdit> edits;
    QList<GroupKey> keys;
    QMultiHash<size_t, qsizetype> groupsByHash;
    QList<QSet<QString>> genresSeen;
    for (const RowChange& change : changes()) {
        const SheetRow& row = loaded_[change.row];
        GroupKey key{row.library.id, {}};
        for (const auto& [field, value] : change.fields) key.parts.emplace_back(field, value);
        // Gives equal changes equal keys and hashes, whatever order the fields come out of their
        // container.
        std::sort(key.parts.begin(), key.parts.end(),
                  [](const auto& a, const auto& b) { return static_cast<int>(a.first) < static_cast<int>(b.first); });
        const size_t hash = hashOf(key);
        qsizetype group = -1;
        // The hash only narrows the search; key equality decides. The stored index is valid for
        // edits, keys and genresSeen alike, so the three have to grow together.
        for (auto it = groupsByHash.constFind(hash); it != groupsByHash.constEnd() && it.key() == hash; ++it)
            if (keys[*it] == key) group = *it;
        if (group < 0) {
            group = edits.size();
            edits.append(ks::MetadataEdit{ks::ItemKind::track, {}, row.library.id, change.fields, {}});
            keys.append(std::move(key));
            genresSeen.append(QSet<QString>());
            groupsByHash.insert(hash, group);
        }
        edits[group].ids.append(row.id);
        // oldGenres collects the genres of all rows in the group, each exact spelling once, in the
        // order first met.
        for (const QString& genre : row.genres) {
            if (genresSeen[group].contains(genre)) continue;
            genresSeen[group].insert(genre);
            edits[group].oldGenres.append(genre);
        }
    }
    return edits;
}

void TagSheetModel::setMessage(std::optional<QString> message) {
    message_ = std::move(message);
    emit changed();
}

// A selection spans one column, so extending into another column starts afresh with a single cell.
// With the anchor at 2, extending to 5 in the same column selects rows 2 to 5.
void TagSheetModel::select(int displayRow, SheetColumn column, bool extend) {
    if (order_.isEmpty()) return;
    const int clamped = std::clamp(displayRow, 0, rowCount() - 1);
    if (extend && column == column_) {
        caretRow_ = clamped;
    } else {
        caretRow_ = anchorRow_ = clamped;
        column_ = column;
    }
    emit changed();
}

void TagSheetModel::move(int rowDelta, int columnDelta, bool extend) {
    if (order_.isEmpty()) return;
    const int newRow = std::clamp(caretRow_ + rowDelta, 0, rowCount() - 1);
    // indexOf gives -1 when the caret column is not shown; the move then counts from the first
    // column.
    const int at = static_cast<int>(std::max<qsizetype>(columns_.indexOf(column_), 0));
    const SheetColumn newColumn = columns_[std::clamp(at + columnDelta, 0, static_cast<int>(columns_.size()) - 1)];
    // A sideways step drops the range even when extend is set.
    if (!extend || columnDelta != 0) {
        caretRow_ = anchorRow_ = newRow;
        column_ = newColumn;
    } else {
        caretRow_ = newRow;
    }
    emit changed();
}

void TagSheetModel::selectColumn() {
    if (order_.isEmpty()) return;
    anchorRow_ = 0;
    caretRow_ = rowCount() - 1;
    emit changed();
}

// The order comes from offered_, so the order within chosen has no effect and a column that is not
// offered is left out.
void TagSheetModel::setColumns(const QList<SheetColumn>& chosen) {
    columns_.clear();
    for (SheetColumn column : offered_)
        if (column == SheetColumn::title || chosen.contains(column)) columns_.append(column);
    if (!columns_.contains(column_)) column_ = SheetColumn::title;
    emit changed();
}

int TagSheetModel::displayIndexOf(int loadedRow) const { return static_cast<int>(order_.indexOf(loadedRow)); }

// Starts from the loaded order each time, so that ties in the stable sort fall back to it and
// removing the sort restores it.
void TagSheetModel::reorder() {
    order_.clear();
    for (int index = 0; index < loaded_.size(); ++index) order_.append(index);
    if (!sortColumn_) return;
    const SheetColumn column = *sortColumn_;
    const bool numeric = columnInfo(column).numeric;
    const bool up = ascending_;
    // Indexed by loaded row, as are the values in order_ that the comparators receive.
    QList<QString> texts;
    texts.reserve(loaded_.size());
    for (const SheetRow& row : loaded_)
        texts.append(column == SheetColumn::file ? row.fileName() : row.text(column));
    if (numeric) {
        QList<std::optional<qint64>> numbers;
        numbers.reserve(texts.size());
        for (const QString& text : texts) numbers.append(parseInteger(text));
        std::stable_sort(order_.begin(), order_.end(), [&numbers, up](int a, int b) {
            const auto& x = numbers[a];
            const auto& y = numbers[b];
            // Descending swaps the operands instead of negating the result, so that equal cells
            // compare false both ways, as std::stable_sort requires.
            if (x && y) return up ? *x < *y : *y < *x;
            return x.has_value() && !y.has_value(); // cells that are no number come last both ways
        });
    } else {
        for (QString& text : texts) text = text.toLower();
        std::stable_sort(order_.begin(), order_.end(),
                         [&texts, up](int a, int b) { return up ? texts[a] < texts[b] : texts[b] < texts[a]; });
    }
}

// Repeated calls for one column go from ascending to descending to the loaded order.
void TagSheetModel::sortBy(SheetColumn column) {
    // A display position means another row after reorder, so the caret is remembered by its loaded
    // index and looked up again. The range collapses onto it, because its rows may no longer be
    // adjacent.
    const std::optional<int> caretLoaded =
        order_.isEmpty() ? std::nullopt : std::optional<int>(order_[caretRow_]);
    if (sortColumn_ != column) {
        sortColumn_ = column;
        ascending_ = true;
    } else if (ascending_) {
        ascending_ = false;
    } else {
        sortColumn_.reset();
        ascending_ = true;
    }
    reorder();
    if (caretLoaded) caretRow_ = anchorRow_ = displayIndexOf(*caretLoaded);
    message_.reset();
    emit changed();
}

void TagSheetModel::clearSort() {
    if (!sortColumn_) return;
    const std::optional<int> caretLoaded =
        order_.isEmpty() ? std::nullopt : std::optional<int>(order_[caretRow_]);
    sortColumn_.reset();
    ascending_ = true;
    reorder();
    if (caretLoaded) caretRow_ = anchorRow_ = displayIndexOf(*caretLoaded);
    message_.reset();
    emit changed();
}

TagSheetModel::Snapshot TagSheetModel::snapshot() const {
    Snapshot edits;
    edits.reserve(loaded_.size());
    for (const SheetRow& row : loaded_) edits.append(row.edits);
    return edits;
}

// Matches rows by their index in loaded_, which no sort changes. Only edits come back; selection,
// columns and sort stay as they are.
void TagSheetModel::restore(const Snapshot& snapshot) {
    for (int index = 0; index < loaded_.size() && index < snapshot.size(); ++index) loaded_[index].edits = snapshot[index];
}

// The message is dropped before the body runs, so that a refusal noted by put is still there when
// changed is emitted. A body that alters no edit leaves both histories alone but still notifies.
template <typename Body>
void TagSheetModel::transaction(Body body) {
    Snapshot before = snapshot();
    message_.reset();
    body();
    if (snapshot() != before) {
        undo_.append(std::move(before));
        if (undo_.size() > historyLimit) undo_.removeFirst();
        // The redo states followed from the edits just replaced, so a new step ends them.
        redo_.clear();
    }
    emit changed();
}

// Returns whether the cell accepted the text, even if that changes nothing; paste counts such
// cells too. False means a read-only cell or a refused value, and the refusal also sets message_.
bool TagSheetModel::put(SheetRow& row, SheetColumn column, const QString& text) {
    if (!canEditCell(row, column)) return false;
    const QString value = normalize(column, text);
    const QString loadedText = row.loaded.value(column);
    const SheetColumnInfo& info = columnInfo(column);
    // Refused only if a number was loaded. One typed into a cell that loaded empty can be taken
    // out again, since the empty text then equals the loaded one and removes the edit.
    if (info.numeric && !info.clearable && value.isEmpty() && !loadedText.isEmpty()) {
        message_ = QStringLiteral("%1 can be changed, but a number can\u2019t be cleared.").arg(label(column));
        return false;
    }
    if (value.isEmpty() && !loadedText.isEmpty() && requiredText(column)) {
        message_ = QStringLiteral("%1 can be changed, but not left empty.").arg(label(column));
        return false;
    }
    // Untouched maps stay shared with the undo history's snapshots.
    const auto pending = row.edits.constFind(column);
    // Typing the loaded value back cancels the edit: with "Blue" loaded and "Red" pending, " Blue
    // " is trimmed and the edit goes. This lets an empty edits map mean an unchanged row.
    if (value == loadedText) {
        if (pending != row.edits.constEnd()) row.edits.remove(column);
    } else if (pending == row.edits.constEnd() || *pending != value) {
        row.edits.insert(column, value);
    }
    return true;
}

void TagSheetModel::set(const QString& text) {
    transaction([&] {
        for (int displayRow : selectedRows()) putDisplayed(displayRow, column_, text);
    });
}

void TagSheetModel::revertSelection() {
    transaction([&] {
        for (int displayRow : selectedRows()) {
            SheetRow& selected = loaded_[order_[displayRow]];
            if (selected.edits.contains(column_)) selected.edits.remove(column_);
        }
    });
}

void TagSheetModel::revertAll() {
    transaction([&] {
        for (SheetRow& row : loaded_) row.edits.clear();
    });
}

void TagSheetModel::fillDown() {
    if (order_.isEmpty()) return;
    transaction([&] {
        const QList<int> selected = selectedRows();
        const QString value = row(selected.first()).text(column_);
        // A single selected row fills to the end of the sheet: of ten rows, a caret at 3 fills 4
        // to 9. A range from 3 to 6 fills only 4 to 6.
        const int last = selected.size() == 1 ? rowCount() - 1 : selected.last();
        for (int displayRow = selected.first() + 1; displayRow <= last; ++displayRow)
            putDisplayed(displayRow, column_, value);
    });
}

int TagSheetModel::paste(const QString& text) {
    QString lines = text;
    // The pair has to go first, or each "\r\n" would become two line breaks with an empty row
    // between them.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QStringList rows = lines.split(u'\n');
    // One closing line break makes no row of its own, so "a\nb\n" pastes two rows. Empty text
    // leaves no rows and returns before the transaction, so the message stays too.
    if (!rows.isEmpty() && rows.last().isEmpty()) rows.removeLast();
    if (rows.isEmpty()) return 0;
    int taken = 0;
    transaction([&] {
        if (order_.isEmpty()) return;
        if (rows.size() == 1 && !rows.first().contains(u'\t')) {
            for (int displayRow : selectedRows())
                if (putDisplayed(displayRow, column_, rows.first())) ++taken;
            return;
        }
        // The block starts at the upper end of the range, in the caret column, and follows the
        // shown columns. Lines and cells past the edges are dropped, and a read-only cell uses up
        // its text without taking it.
        const int top = std::min(anchorRow_, caretRow_);
        const qsizetype left = std::max<qsizetype>(columns_.indexOf(column_), 0);
        for (qsizetype line = 0; line < rows.size() && top + line < rowCount(); ++line) {
            const QStringList cells = rows[line].split(u'\t');
            for (qsizetype cell = 0; cell < cells.size() && left + cell < columns_.size(); ++cell)
                if (putDisplayed(static_cast<int>(top + line), columns_[left + cell], cells[cell])) ++taken;
        }
    });
    return taken;
}

QString TagSheetModel::copy() const {
    QStringList texts;
    for (int displayRow : selectedRows()) texts.append(text(displayRow, column_));
    return texts.join(u'\n');
}

int TagSheetModel::findReplace(const QString& search, const QString& replacement) {
    if (search.isEmpty()) return 0;
    int taken = 0;
    transaction([&] {
        for (int displayRow : scopeRows()) {
            const QString before = row(displayRow).text(column_);
            // Literal and case-blind; the replacement is taken as written.
            qsizetype found = before.indexOf(search, 0, Qt::CaseInsensitive);
            if (found < 0) continue;
            QString after;
            qsizetype copied = 0;
            // The search goes on in the original text behind each match, so inserted text is never
            // searched: replacing "a" by "aa" turns "banana" into "baanaanaa" and ends.
            while (found >= 0) {
                after += QStringView(before).mid(copied, found - copied);
                after += replacement;
                copied = found + search.size();
                found = before.indexOf(search, copied, Qt::CaseInsensitive);
            }
            after += QStringView(before).mid(copied);
            if (after == before) continue;
            if (putDisplayed(displayRow, column_, after)) ++taken;
        }
    });
    return taken;
}

// Tabs and line breaks count as spaces here. A space left at either end is trimmed by normalize
// inside put.
void TagSheetModel::tidySpaces() {
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    transaction([&] {
        for (int displayRow : scopeRows()) {
            QString text = row(displayRow).text(column_);
            text.replace(spaces, QStringLiteral(" "));
            putDisplayed(displayRow, column_, text);
        }
    });
}

void TagSheetModel::recase(SheetCase mode) {
    transaction([&] {
        for (int displayRow : scopeRows()) putDisplayed(displayRow, column_, recased(mode, row(displayRow).text(column_)));
    });
}

// Writes to the columns of the mode, whatever the caret column is. Rows without a file and missing
// hints leave their cells alone.
void TagSheetModel::fromFileNames(FromNames mode) {
    transaction([&] {
        for (int displayRow : scopeRows()) {
            const SheetRow& shown = row(displayRow);
            if (!shown.file) continue;
            const FileHints hints = FileHints::of(*shown.file);
            switch (mode) {
            case FromNames::title:
                if (hints.title) putDisplayed(displayRow, SheetColumn::title, *hints.title);
                break;
            case FromNames::numbers:
                if (hints.track) putDisplayed(displayRow, SheetColumn::track, QString::number(*hints.track));
                if (hints.disc) putDisplayed(displayRow, SheetColumn::disc, QString::number(*hints.disc));
                break;
            case FromNames::albumAndYear:
                // Album and year only fill empty cells, while the title and the numbers above
                // replace what is there.
                if (hints.album && shown.text(SheetColumn::album).isEmpty())
                    putDisplayed(displayRow, SheetColumn::album, *hints.album);
                if (hints.year && row(displayRow).text(SheetColumn::year).isEmpty())
                    putDisplayed(displayRow, SheetColumn::year, QString::number(*hints.year));
                break;
            }
        }
    });
}

// Numbers follow the display order, so the current sort decides them. Discs 1, 1, 2, 2 give 1, 2,
// 1, 2 with perDisc and 1 to 4 without. Each disc is compared only with the row before, so the
// rows of one disc have to be adjacent.
void TagSheetModel::numberTracks(bool perDisc) {
    transaction([&] {
        int counter = 1;
        std::optional<QString> previousDisc;
        for (int displayRow : scopeRows()) {
            const QString disc = row(displayRow).text(SheetColumn::disc);
            if (perDisc && previousDisc && disc != *previousDisc) counter = 1;
            putDisplayed(displayRow, SheetColumn::track, QString::number(counter));
            ++counter;
            previousDisc = disc;
        }
    });
}

// Goes around transaction, which would clear redo_ and add a new step. The present edits have to
// be stored for redo before restore replaces them.
void TagSheetModel::undo() {
    if (undo_.isEmpty()) return;
    redo_.append(snapshot());
    restore(undo_.takeLast());
    message_.reset();
    emit changed();
}

void TagSheetModel::redo() {
    if (redo_.isEmpty()) return;
    undo_.append(snapshot());
    restore(redo_.takeLast());
    message_.reset();
    emit changed();
}

// Rows whose ids are not given keep their edits, which lets a save commit group by group.
void TagSheetModel::commit(const QSet<QString>& ids) {
    for (SheetRow& row : loaded_) {
        if (row.edits.isEmpty() || !ids.contains(row.id)) continue;
        for (auto edit = row.edits.constBegin(); edit != row.edits.constEnd(); ++edit) {
            row.loaded.insert(edit.key(), edit.value());
            // row.genres has to follow the genre text, because plan reads it for the oldGenres of
            // the next write.
            if (edit.key() == SheetColumn::genre) row.genres = splitGenres(edit.value());
        }
        row.edits.clear();
    }
    // Older snapshots hold edits made against the former loaded values; restoring one would bring
    // back as pending what is already stored.
    undo_.clear();
    redo_.clear();
    emit changed();
}

} // namespace app
