#pragma once

#include "app/state/album_sort.h"
#include "app/ui/fx/menus/fx_menu_entry.h"

#include <QJSValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace app {

// The sort chip of the albums grid: "Sort" and the column (or "Artist, grouped"), a direction
// button that turns the direction over, and a menu of the columns, "Group by artist" and the two
// directions. Every choice goes to the page, which shows the new sort here.
class AlbumSortChip : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(AlbumSortChipModel)
    QML_UNCREATABLE("Made by the albums page")
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool ascending READ ascending NOTIFY changed)
    // The tip of the direction button: the direction now.
    Q_PROPERTY(QString directionTip READ directionTip NOTIFY changed)

public:
    static constexpr double menuMinWidth = 200;
    using OnSort = std::function<void(AlbumSort sort, bool byArtist)>;

    explicit AlbumSortChip(OnSort onSort, QObject* parent = nullptr);

    void show(AlbumSort sort, bool byArtist, bool showLibrary);

    QString text() const;
    bool ascending() const { return sort_.ascending; }
    QString directionTip() const;

    // The columns (library only with two libraries or more), a divider, "Group by artist", a
    // divider and the two directions; the current choice of each group checked.
    QList<FxMenuEntry> menuEntries() const;
    Q_INVOKABLE QJSValue menu();
    // The direction button: the same column the other way round, the grouping kept.
    Q_INVOKABLE void flip();

    // "A to Z" and "Z to A", or "Oldest first" and "Newest first" for the year and the date added.
    static QString directionLabel(AlbumColumn column, bool ascending);
    static QString columnText(AlbumColumn column);

Q_SIGNALS:
    void changed();

private:
    OnSort onSort_;
    AlbumSort sort_;
    bool byArtist_ = false;
    bool showLibrary_ = false;
};

} // namespace app
