#pragma once

#include "app/ui/fx/menus/fx_menu_entry.h"
#include "app/visualizer/milkdrop/milkdrop_preset.h"
#include "app/visualizer/panel/preset_kinds.h"
#include "app/visualizer/panel/preset_line.h"

#include <QAbstractListModel>
#include <QJSValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace platform {
class UrlOpener;
}

namespace app {

class MilkdropPresets;

// The presets card's tabs; the saved tab is the value's name.
enum class PresetsShown { all, favorites, hidden };
QString toString(PresetsShown shown);
std::optional<PresetsShown> presetsShownFrom(const QString& name);

// The lines the card's list shows, in view order: the presets of a flat list, or the folder and
// preset lines of a tree, with the marks each is drawn with.
class PresetRows : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        nameRole = Qt::UserRole + 1,
        groupRole,
        relativeRole,
        currentRole,
        selectedRole,
        favoriteRole,
        hiddenRole,
        isFolderRole,
        lineIdRole,
        depthRole,
        compactRole,
        countTextRole,
        expandedRole,
        emptyRole,
        isKindRole,
        editingRole,
        dropTargetRole,
        draggingRole,
        folderIdRole,
    };
    struct Row {
        PresetLine line;
        bool current = false;
        bool selected = false;
        bool favorite = false;
        bool hidden = false;
        bool dragging = false;
        bool editing = false;
        bool dropTarget = false;
        friend bool operator==(const Row&, const Row&) = default;
    };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<Row>& rows() const { return rows_; }
    // Takes the new rows. For the same view, the lines kept at both ends stay (only their marks
    // change), so that a folder opening or closing leaves the other rows as they are; another
    // view starts the list anew.
    void set(QList<Row> rows, bool sameView);

private:
    QList<Row> rows_;
};

// The presets card over the Milkdrop picture: the presets of the library in three tabs (all,
// favourites, hidden), filtered by a search text; the All tab flat or grouped by kind, the
// Favorites tab as a tree of the user's folders that presets and folders are dragged into; a
// selection that Ctrl and Shift clicks grow and that the rows' star, eye and menu act on; and the
// way into adding presets. Every change of the library or the settings rebuilds it. UI thread only.
class MilkdropPresetsPanelState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* presets READ presets WRITE setPresets NOTIFY changed)
    Q_PROPERTY(bool importing READ importing WRITE setImporting NOTIFY changed)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY changed)
    Q_PROPERTY(QString shown READ shown NOTIFY changed)
    Q_PROPERTY(bool byKind READ byKind NOTIFY changed)
    Q_PROPERTY(QString view READ view NOTIFY changed)
    Q_PROPERTY(bool tree READ tree NOTIFY changed)
    Q_PROPERTY(bool favoritesTree READ favoritesTree NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(bool libraryEmpty READ libraryEmpty NOTIFY changed)
    Q_PROPERTY(QObject* rows READ rows CONSTANT)
    Q_PROPERTY(int shownCount READ shownCount NOTIFY changed)
    Q_PROPERTY(QString nothingLine READ nothingLine NOTIFY changed)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY changed)
    Q_PROPERTY(QString emptyLine READ emptyLine NOTIFY changed)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY changed)
    Q_PROPERTY(double startScroll READ startScroll NOTIFY scrollReset)
    Q_PROPERTY(QString editingFolder READ editingFolder NOTIFY changed)
    Q_PROPERTY(QVariant dropHighlight READ dropHighlight NOTIFY changed)
    Q_PROPERTY(bool dragging READ dragging NOTIFY changed)
    Q_PROPERTY(QString dragText READ dragText NOTIFY changed)
    Q_PROPERTY(bool dragIsFolder READ dragIsFolder NOTIFY changed)

public:
    static constexpr double rowHeight = 44;
    static constexpr double treeTop = 4; // free space above a tree's first line
    static constexpr int openDelayMs = 700;

    explicit MilkdropPresetsPanelState(QObject* parent = nullptr);
    ~MilkdropPresetsPanelState() override;

    QObject* presets() const;
    MilkdropPresets* library() const { return presets_; }
    void setPresets(QObject* presets);
    bool importing() const { return importing_; }
    void setImporting(bool on);
    QString search() const { return search_; }
    void setSearch(const QString& text);
    QString shown() const { return toString(shown_); }
    bool byKind() const;
    QString view() const { return shown() + (byKind() ? QStringLiteral(" by kind") : QString()); }
    bool tree() const { return shown_ == PresetsShown::favorites || byKind(); }
    bool favoritesTree() const { return shown_ == PresetsShown::favorites; }
    QString title() const;
    QString countText() const;
    bool ready() const;
    bool libraryEmpty() const;
    QObject* rows() const { return rows_; }
    const PresetRows& lines() const { return *rows_; }
    int shownCount() const { return rows_->rowCount(); }
    QString nothingLine() const;
    QString emptyTitle() const;
    QString emptyLine() const;
    int selectedCount() const { return int(selection_.size()); }
    double startScroll() const { return startScroll_; }
    QString editingFolder() const { return editing_.value_or(QString()); }
    QVariant dropHighlight() const { return highlight_ ? QVariant(*highlight_) : QVariant(); }
    bool dragging() const { return drag_.has_value(); }
    QString dragText() const;
    bool dragIsFolder() const { return drag_ && drag_->folder; }

    // The presets the tab and the search keep, in library order (the flat lists).
    QList<MilkdropPreset> list() const;
    // The kinds of the library's present list, built again only after a new scan.
    const PresetKinds& kindsNow();
    QList<PresetLine> kindLines();
    QList<PresetLine> favoriteLines() const;
    QList<MilkdropPreset> targets(const MilkdropPreset& preset) const;
    QList<FxMenuEntry> menuEntries(int row);
    // The favourites menu of a folder row, or outside the rows with -1.
    QList<FxMenuEntry> favoritesMenuEntries(int row);

    Q_INVOKABLE void show(const QString& tab);
    Q_INVOKABLE void groupByKind(bool on);
    // A click on a row, with the keys held at that moment.
    Q_INVOKABLE void tap(int row, int modifiers);
    Q_INVOKABLE void letGo();
    Q_INVOKABLE void setFavorite(int row, bool on);
    Q_INVOKABLE void setHidden(int row, bool on);
    Q_INVOKABLE QJSValue menu(int row);
    Q_INVOKABLE QJSValue favoritesMenu(int row);
    // A click on a folder row: opens or closes the favourites folder or the kind.
    Q_INVOKABLE void toggleFolder(int row);
    // Makes a folder (under the given folder id, or at the top level) holding the presets, and
    // names it at once; its row is scrolled to after the next frame (`folderMade`).
    QString newFolder(const std::optional<QString>& parent, const QList<MilkdropPreset>& holding = {});
    Q_INVOKABLE void addFolder() { newFolder(std::nullopt); }
    // The name editor's answer for a folder: the typed name, or none when it was cancelled.
    void named(const QString& folderId, const std::optional<QString>& name);
    // Where the list scrolls to show a folder's row, or undefined when it stays.
    Q_INVOKABLE QVariant folderScroll(const QString& folderId, double offset, double visibleHeight, double maxOffset) const;
    // Escape: the selection goes first; true when the card should close.
    Q_INVOKABLE bool escape();
    // Opens the presets folder in the desktop's file manager; nothing before the folder is known.
    Q_INVOKABLE void reveal();
    // The file manager's opener; the system's unless a test gives one.
    void useOpener(platform::UrlOpener* opener) { opener_ = opener; }

    // Drag and drop in the Favorites tree. A target is a folder id, or "" for the top level.
    Q_INVOKABLE bool startDrag(int row);
    Q_INVOKABLE QString targetOf(int row) const;
    Q_INVOKABLE bool canDrop(const QString& target) const;
    Q_INVOKABLE void dragOver(const QString& target);
    Q_INVOKABLE void dragLeft();
    Q_INVOKABLE void drop(const QString& target);
    Q_INVOKABLE void dragEnded();
    // How far a list scrolls on one step of a drag whose pointer is `y` from its top: the drag's
    // small rectangle past the top or bottom edge scrolls it, faster the further it reaches.
    Q_INVOKABLE static double edgeScrollStep(double y, double visibleHeight);

Q_SIGNALS:
    void changed();
    void scrollReset();
    void folderMade(const QString& folderId);

private:
    struct Drag {
        QList<MilkdropPreset> presets;
        std::optional<QString> folder;
    };

    void rebuild();
    void resetScroll();
    const PresetLine* lineAt(int row) const;
    const MilkdropPreset* presetAt(int row) const;
    static std::optional<QString> folderTarget(const QString& target);
    void openLater(const QString& folderId);

    QPointer<MilkdropPresets> presets_;
    bool importing_ = false;
    QString search_;
    PresetsShown shown_ = PresetsShown::all;
    bool shownRead_ = false;
    PresetRows* rows_;
    QList<MilkdropPreset> visible_;
    QSet<QString> selection_;
    std::optional<MilkdropPreset> anchor_;
    double startScroll_ = 0;
    bool scrollPending_ = true;
    platform::UrlOpener* opener_;
    QString lastView_;
    std::optional<PresetKinds> kinds_;
    std::optional<QString> editing_;
    // Drag and drop.
    std::optional<Drag> drag_;
    QSet<QString> dragged_;
    std::optional<QString> highlight_;              // a folder id, "" for the top level
    std::optional<std::optional<QString>> hovered_; // the target last entered (none inside: top level)
    QTimer openTimer_;
    QString toOpen_;
};

} // namespace app
