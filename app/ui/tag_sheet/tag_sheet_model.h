#pragma once

#include "app/ui/tag_sheet/sheet_case.h"
#include "app/ui/tag_sheet/sheet_column.h"
#include "app/ui/tag_sheet/sheet_row.h"
#include "ks_core/models/metadata_edit.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

namespace app {

// The editing model of the tag sheet: the tracks' loaded values and pending edits, a selection (a
// caret cell and a run of rows in its column), the shown columns, the sort, and an undo and a redo
// history. Every edit passes through one primitive (put) inside one transaction, which makes one
// undo entry when something changed and notifies once. At the end the pending edits become a few
// grouped metadata edits, and the stored ones are folded into the loaded values. UI thread only.
class TagSheetModel : public QObject {
    Q_OBJECT

public:
    using Snapshot = QList<SheetRow::Edits>;
    static constexpr int historyLimit = 100;

    TagSheetModel(bool books, ks::MetadataFieldSet editable, QList<SheetRow> rows,
                  std::optional<QList<SheetColumn>> chosen, QObject* parent = nullptr);

    // Reading.
    bool books() const { return books_; }
    const ks::MetadataFieldSet& editable() const { return editable_; }
    const QList<SheetRow>& loadedRows() const { return loaded_; }
    int rowCount() const { return static_cast<int>(order_.size()); }
    const SheetRow& row(int displayRow) const { return loaded_[order_[displayRow]]; }
    QString text(int displayRow, SheetColumn column) const;
    bool canEdit(SheetColumn column) const;
    bool canEditCell(const SheetRow& row, SheetColumn column) const;
    bool canEditSelection() const;
    bool isSelected(int displayRow, SheetColumn column) const;
    QList<int> selectedRows() const;
    int selectedCount() const;
    bool isRange() const { return selectedCount() > 1; }
    QList<int> scopeRows() const;
    QString scopeLabel() const;
    bool hasChanges() const;
    int changedRows() const;
    int changedCells() const;
    bool canUndo() const { return !undo_.isEmpty(); }
    bool canRedo() const { return !redo_.isEmpty(); }
    int undoDepth() const { return static_cast<int>(undo_.size()); }
    std::optional<QString> problem(const SheetRow& row, SheetColumn column) const;
    std::optional<QString> problem(int displayRow, SheetColumn column) const { return problem(row(displayRow), column); }
    int problemCount() const;
    const QList<SheetColumn>& offered() const { return offered_; }
    const QList<SheetColumn>& columns() const { return columns_; }
    QList<SheetColumn> defaultColumns() const;
    QString normalize(SheetColumn column, const QString& text) const;
    QList<RowChange> changes() const;
    QList<ks::MetadataEdit> plan() const;
    const std::optional<QString>& message() const { return message_; }
    std::optional<SheetColumn> sortColumn() const { return sortColumn_; }
    bool ascending() const { return ascending_; }
    int caretRow() const { return caretRow_; }
    int anchorRow() const { return anchorRow_; }
    SheetColumn column() const { return column_; }
    QString label(SheetColumn column) const { return columnLabel(column, books_); }

    // A notice of the view or its host in the status line; notifies.
    void setMessage(std::optional<QString> message);

    // Selection and layout: notify, never undoable.
    void select(int displayRow, SheetColumn column, bool extend = false);
    void move(int rowDelta, int columnDelta, bool extend = false);
    void selectColumn();
    void setColumns(const QList<SheetColumn>& chosen);
    void sortBy(SheetColumn column);
    void clearSort();

    // Edits: one undoable step each, on the caret column unless said otherwise.
    void set(const QString& text);
    void clear() { set(QString()); }
    void revertSelection();
    void revertAll();
    void fillDown();
    // Tab-separated lines as a block from the top of the selection, or one value into every
    // selected row. The number of cells that took a value.
    int paste(const QString& text);
    QString copy() const;
    // Literal, case-blind; the number of cells that took a new value.
    int findReplace(const QString& search, const QString& replacement);
    void tidySpaces();
    void recase(SheetCase mode);
    void fromFileNames(FromNames mode);
    void numberTracks(bool perDisc = false);

    void undo();
    void redo();
    // After a write was stored: its rows' edits become their loaded values; both histories go.
    void commit(const QSet<QString>& ids);

    // The genre items of a text: cut at ";" and ",", trimmed, empty and case-blind repeats dropped.
    static QStringList splitGenres(const QString& text);

signals:
    void changed();

private:
    template <typename Body>
    void transaction(Body body);
    bool put(SheetRow& row, SheetColumn column, const QString& text);
    bool putDisplayed(int displayRow, SheetColumn column, const QString& text) {
        return put(loaded_[order_[displayRow]], column, text);
    }
    Snapshot snapshot() const;
    void restore(const Snapshot& snapshot);
    void reorder();
    int displayIndexOf(int loadedRow) const;
    std::optional<ks::MetadataValue> valueOf(SheetColumn column, const QString& text) const;

    bool books_ = false;
    ks::MetadataFieldSet editable_;
    QList<SheetRow> loaded_;
    QList<int> order_; // display order: indexes into loaded_
    QList<SheetColumn> offered_;
    QList<SheetColumn> columns_;
    std::optional<QString> message_;
    QList<Snapshot> undo_;
    QList<Snapshot> redo_;
    std::optional<SheetColumn> sortColumn_;
    bool ascending_ = true;
    int caretRow_ = 0;
    int anchorRow_ = 0;
    SheetColumn column_ = SheetColumn::title;
};

} // namespace app
