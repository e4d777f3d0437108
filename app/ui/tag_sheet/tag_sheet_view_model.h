#pragma once

#include "app/ui/fx/menus/fx_menu_entry.h"
#include "app/ui/info/artwork_picker_model.h"
#include "app/ui/tag_sheet/tag_sheet_save.h"
#include "app/ui/tag_sheet/tag_sheet_session.h"

#include <QJSValue>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace app {

// What the tag sheet shows over its session: the header and its column widths, the cells and
// their states, the in-place editor, the find bar, the status line and the footer's buttons; and
// how keys and presses of the grid become model operations. Cells are read through `cellText`
// and `cellState` and follow `revision`. The sheet ends once through `ended` with the name of a
// TagSheetEnd.
class TagSheetViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The tag sheet's host makes its view model.")
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(int rowCount READ rowCount NOTIFY changed)
    Q_PROPERTY(QVariantList columns READ columns NOTIFY columnsChanged)
    Q_PROPERTY(double contentWidth READ contentWidth NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString statusTone READ statusTone NOTIFY changed)
    Q_PROPERTY(QString primaryText READ primaryText NOTIFY changed)
    Q_PROPERTY(bool primaryEnabled READ primaryEnabled NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool editing READ editing NOTIFY changed)
    Q_PROPERTY(QString editorText READ editorText WRITE setEditorText NOTIFY editorTextChanged)
    Q_PROPERTY(bool editorNumeric READ editorNumeric NOTIFY changed)
    Q_PROPERTY(QString editorStart READ editorStart NOTIFY changed)
    Q_PROPERTY(QStringList knownGenres READ knownGenres NOTIFY knownChanged)
    Q_PROPERTY(QStringList knownArtists READ knownArtists NOTIFY knownChanged)
    Q_PROPERTY(int caretRow READ caretRow NOTIFY changed)
    Q_PROPERTY(int caretColumn READ caretColumn NOTIFY changed)
    Q_PROPERTY(bool findOpen READ findOpen NOTIFY changed)
    Q_PROPERTY(QString findHint READ findHint NOTIFY changed)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(bool windowed READ windowed CONSTANT)
    Q_PROPERTY(int changeCount READ changeCount NOTIFY changed)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY changed)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY changed)
    Q_PROPERTY(QString caretName READ caretName NOTIFY changed)
    Q_PROPERTY(QString scopeLabel READ scopeLabel NOTIFY changed)
    Q_PROPERTY(bool menuOpen READ menuOpen NOTIFY changed)
    Q_PROPERTY(bool artBusy READ artBusy NOTIFY changed)
    Q_PROPERTY(bool windowsAvailable READ windowsAvailable CONSTANT)
    Q_PROPERTY(QStringList menuTitles READ menuTitles CONSTANT)

public:
    static constexpr double rowHeight = 38;
    static constexpr double gutterWidth = 44;
    static constexpr double endMargin = 12;

    struct Hooks {
        // The discard question: true lets the sheet go.
        std::function<QCoro::Task<bool>(QString title, QString text)> ask;
        std::function<void(const QSet<QString>&)> edited;
        std::function<void(std::optional<QStringList>)> saveColumns;
        std::function<std::optional<QStringList>()> savedColumns;
        // The open-file dialog for a cover: the chosen file's path, or none.
        std::function<QCoro::Task<std::optional<QString>>()> pickImage;
        // The artwork picker for an album cover: the picture picked, or none. Without it no
        // cover is looked for online.
        std::function<QCoro::Task<std::optional<PickedArtwork>>(ArtworkPickRequest)> findArtwork;
        // What the chip editors offer while typing: the names of the genres, and of the
        // artists, of those libraries.
        std::function<QCoro::Task<QStringList>(QSet<QString> libraryIds)> knownGenres;
        std::function<QCoro::Task<QStringList>(QSet<QString> libraryIds)> knownArtists;
        // Whether the sheet can move into a window of its own.
        bool windowsAvailable = false;
    };

    TagSheetViewModel(std::shared_ptr<TagSheetSession> session, bool windowed, Hooks hooks, QObject* parent = nullptr);
    ~TagSheetViewModel() override;

    TagSheetSession& session() const { return *session_; }
    TagSheetModel& model() const { return session_->model(); }

    int revision() const { return revision_; }
    int rowCount() const { return model().rowCount(); }
    // Notifies only when a column, its place, its width or the sort changed, so that the header
    // and the cells are made anew neither at every edit nor when the caret moves.
    QVariantList columns() const { return columns_; }
    double contentWidth() const;
    QString status() const;
    QString statusTone() const; // "muted", "warning" or "accent"
    QString primaryText() const;
    bool primaryEnabled() const;
    bool saving() const { return saving_; }
    bool editing() const { return editing_; }
    QString editorText() const { return editorText_; }
    void setEditorText(const QString& text);
    bool editorNumeric() const;
    // The character whose key press began the edit; empty when it began otherwise.
    QString editorStart() const { return editorStart_; }
    QStringList knownGenres() const { return knownGenres_; }
    QStringList knownArtists() const { return knownArtists_; }
    // How a column's cells edit: "tags" (genres and moods, chips ended by "," or ";"), "names"
    // (artists, chips ended by ";") or "" (a plain text field).
    static QString chipsOf(SheetColumn column);
    int caretRow() const { return model().caretRow(); }
    int caretColumn() const;
    bool findOpen() const { return findOpen_; }
    QString findHint() const;
    QString title() const { return QStringLiteral("Edit %1 tracks").arg(model().loadedRows().size()); }
    QString subtitle() const;
    bool windowed() const { return windowed_; }
    // The cell changes and the cover change waiting.
    int changeCount() const;
    bool canUndo() const { return model().canUndo(); }
    bool canRedo() const { return model().canRedo(); }
    QString caretName() const { return model().label(model().column()); }
    QString scopeLabel() const { return model().scopeLabel(); }
    bool menuOpen() const { return menuOpen_; }
    bool artBusy() const { return artBusy_; }
    bool windowsAvailable() const { return hooks_.windowsAvailable; }
    QStringList menuTitles() const;
    // "Save", "Save 1 change", "Save <n> changes".
    QString saveLabel() const;

    // The scroll offset that brings a stretch [start, start + length) into a viewport of that
    // size: a stretch that begins before `lead` pixels from the viewport's start moves to begin
    // there, one cut off at the far end moves to end there, and the offset stays within 0 to
    // `extent`.
    static double revealOffset(double offset, double viewport, double start, double length, double lead,
                               double extent);
    Q_INVOKABLE double revealed(double offset, double viewport, double start, double length, double lead,
                                double extent) const {
        return revealOffset(offset, viewport, start, length, lead, extent);
    }
    // The sideways stretch of a shown column within the grid's content: {left, width}; none for
    // a column that is not shown.
    Q_INVOKABLE QVariantList columnSpan(int column) const;

    // One width per shown column for the width the grid has: fixed widths as they are, the
    // rest shared by weight, a column whose share falls below its smallest width taking that.
    static QList<double> columnWidths(const QList<SheetColumn>& columns, double available);

    Q_INVOKABLE void setAvailableWidth(double width);
    Q_INVOKABLE QString cellText(int row, int column) const;
    // {selected, caret, editing, changed, problem, editable, kept, tip, numeric, file}
    Q_INVOKABLE QVariantMap cellState(int row, int column) const;
    Q_INVOKABLE bool rowChanged(int row) const;
    Q_INVOKABLE bool rowInRange(int row) const;

    Q_INVOKABLE void pointerDown(int row, int column, bool shift);
    Q_INVOKABLE void dragEnter(int row, int column);
    Q_INVOKABLE void pointerUp() { dragging_ = false; }
    Q_INVOKABLE void sortBy(int column);

    // The grid's keys: true when handled.
    Q_INVOKABLE bool gridKey(int key, int modifiers, const QString& text);
    Q_INVOKABLE void beginEdit(const QString& replace = QString());
    Q_INVOKABLE void commitEdit(int dCol = 0, int dRow = 0, bool keepEditing = false);
    Q_INVOKABLE void cancelEdit();
    // The open editor's keys that it did not take itself: true when handled.
    Q_INVOKABLE bool editKey(int key, int modifiers, const QString& selected = QString());

    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    Q_INVOKABLE void copy();
    Q_INVOKABLE void cut();
    Q_INVOKABLE void paste();
    Q_INVOKABLE void findShortcut(const QString& seed = QString());
    Q_INVOKABLE void closeFind();
    Q_INVOKABLE void replaceAll(const QString& find, const QString& replacement);

    Q_INVOKABLE void primary();
    Q_INVOKABLE void requestClose();
    // Esc or a click outside the dialog: true when the sheet may close at once.
    Q_INVOKABLE bool mayDismiss() const;
    Q_INVOKABLE void handOver();
    Q_INVOKABLE void toggleColumn(const QString& name);
    // The columns menu, opened on a column's header (its name) or on the corner (empty):
    // "Hide <column>" for a column other than the title, every offered column but the title with
    // a light that is lit while it shows, and "Reset columns". Nothing while saving.
    QList<FxMenuEntry> columnsMenuEntries(std::optional<SheetColumn> on);
    // `view` is the QML item that asks, whose engine makes the entries.
    Q_INVOKABLE QJSValue columnsMenu(const QString& column, QObject* view);
    Q_INVOKABLE void resetColumns();
    Q_INVOKABLE void revertEverything();
    Q_INVOKABLE void removeArt();
    Q_INVOKABLE void revertArt();
    // The open-file dialog, then the chosen file as the new cover.
    Q_INVOKABLE void pickArt();
    // Whether a cover can be looked for online: a picker is at hand.
    bool findsOnline() const { return bool(hooks_.findArtwork); }
    // What the picker looks for: the album of the first track in loading order, by the first
    // name of its album artist (its artist when that is empty), pending edits included.
    ArtworkPickRequest artRequest() const;
    // The artwork picker, then the picked picture as the new cover.
    Q_INVOKABLE void findArt();
    // Reads a cover from the source, brings it to a stored form and keeps it for the save.
    QCoro::Task<void> applyArt(std::function<QCoro::Task<QByteArray>()> source);
    // Reads a chosen file as the new cover: only JPG, PNG and WebP files.
    QCoro::Task<void> applyArtFile(QString path);

    // The menu bar's menus and a cell's menu; `view` is the QML item whose engine makes them.
    Q_INVOKABLE QJSValue menu(const QString& title, QObject* view);
    Q_INVOKABLE QJSValue cellMenu(int row, int column, QObject* view);
    // A cell's secondary press: commits an open edit and selects the cell unless it is selected.
    // False while saving, when no menu opens.
    Q_INVOKABLE bool prepareCellMenu(int row, int column);
    Q_INVOKABLE void setMenuOpen(bool open);
    // Shows those of the columns that are hidden, after the shown ones, and keeps the choice.
    void ensureColumns(const QList<SheetColumn>& columns);
    // The shown column at that index of the header.
    SheetColumn shown(int column) const;

    // Whether the sheet may be dropped now: asks when there is work.
    QCoro::Task<bool> confirmClose();
    QString discardText() const { return QStringLiteral("Not saved yet: %1.").arg(TagSheetSave::discardSummary(*session_)); }

signals:
    void changed();
    void editorTextChanged();
    void knownChanged();
    void columnsChanged();
    // Asks the grid to take the keyboard focus again; `editor` moves it to the cell editor.
    void focusGrid();
    void focusEditor();
    void focusFind(const QString& seed);
    void ended(const QString& end);

private:
    void refresh();
    void end(TagSheetEnd how);
    QCoro::Task<void> save();
    QCoro::Task<void> closeAsked();
    void setColumns(const QList<SheetColumn>& columns);
    std::optional<QString> firstProblem() const;
    QCoro::Task<void> readKnown();
    QVariantList columnEntries() const;

    std::shared_ptr<TagSheetSession> session_;
    bool windowed_ = false;
    Hooks hooks_;
    int revision_ = 0;
    bool saving_ = false;
    bool editing_ = false;
    bool dragging_ = false;
    bool findOpen_ = false;
    bool menuOpen_ = false;
    bool artBusy_ = false;
    bool ended_ = false;
    QString editorText_;
    QString originalText_;
    QString editorStart_;
    QStringList knownGenres_;
    QStringList knownArtists_;
    std::optional<QString> saveMessage_;
    std::optional<QString> saveProgress_;
    QList<double> widths_;
    QVariantList columns_;
    double available_ = 1240;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace app
