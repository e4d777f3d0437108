#pragma once

#include "app/ui/fx/menus/fx_menu_entry.h"
#include "app/visualizer/milkdrop/milkdrop_preset.h"

#include <QAbstractListModel>
#include <QJSValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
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

// The preset rows the card's flat list shows, in view order.
class PresetRows : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { nameRole = Qt::UserRole + 1, groupRole, relativeRole, currentRole, selectedRole, favoriteRole, hiddenRole };
    struct Row {
        MilkdropPreset preset;
        bool current = false;
        bool selected = false;
        bool favorite = false;
        bool hidden = false;
        friend bool operator==(const Row&, const Row&) = default;
    };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<Row>& rows() const { return rows_; }
    // Takes the new rows: the same presets in the same order only update the marks that changed.
    void set(QList<Row> rows);

private:
    QList<Row> rows_;
};

// The presets card over the Milkdrop picture: the presets of the library in three tabs (all,
// favourites, hidden), filtered by a search text, with a selection that Ctrl and Shift clicks
// grow and that the rows' star, eye and menu act on, and the way into adding presets. Every
// change of the library or the settings rebuilds it. UI thread only.
class MilkdropPresetsPanelState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* presets READ presets WRITE setPresets NOTIFY changed)
    Q_PROPERTY(bool importing READ importing WRITE setImporting NOTIFY changed)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY changed)
    Q_PROPERTY(QString shown READ shown NOTIFY changed)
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

public:
    static constexpr double rowHeight = 44;

    explicit MilkdropPresetsPanelState(QObject* parent = nullptr);
    ~MilkdropPresetsPanelState() override;

    QObject* presets() const;
    void setPresets(QObject* presets);
    bool importing() const { return importing_; }
    void setImporting(bool on);
    QString search() const { return search_; }
    void setSearch(const QString& text);
    QString shown() const { return toString(shown_); }
    QString title() const;
    QString countText() const;
    bool ready() const;
    bool libraryEmpty() const;
    QObject* rows() const { return rows_; }
    int shownCount() const { return rows_->rowCount(); }
    QString nothingLine() const;
    QString emptyTitle() const;
    QString emptyLine() const;
    int selectedCount() const { return int(selection_.size()); }
    double startScroll() const { return startScroll_; }

    // The presets the tab and the search keep, in library order.
    QList<MilkdropPreset> list() const;
    QList<MilkdropPreset> targets(const MilkdropPreset& preset) const;
    QList<FxMenuEntry> menuEntries(int row);

    Q_INVOKABLE void show(const QString& tab);
    // A click on a row, with the keys held at that moment.
    Q_INVOKABLE void tap(int row, int modifiers);
    Q_INVOKABLE void letGo();
    Q_INVOKABLE void setFavorite(int row, bool on);
    Q_INVOKABLE void setHidden(int row, bool on);
    Q_INVOKABLE QJSValue menu(int row);
    // Escape: the selection goes first; true when the card should close.
    Q_INVOKABLE bool escape();
    // Opens the presets folder in the desktop's file manager; nothing before the folder is known.
    Q_INVOKABLE void reveal();
    // The file manager's opener; the system's unless a test gives one.
    void useOpener(platform::UrlOpener* opener) { opener_ = opener; }

Q_SIGNALS:
    void changed();
    void scrollReset();

private:
    void rebuild();
    void resetScroll();
    const MilkdropPreset* presetAt(int row) const;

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
};

} // namespace app
