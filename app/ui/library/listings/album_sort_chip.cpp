/*
 * Turns the albums page's sort into chip texts and a menu, and reports choices through the onSort
 * callback. The chip does not apply a choice itself: flip() and the menu entries only call back,
 * and the new sort appears once the page calls show(). That makes the page the one place where the
 * sort is decided.
 */
#include "app/ui/library/listings/album_sort_chip.h"

#include "app/ui/fx/menus/fx_menu_script.h"

#include <QJSEngine>
#include <QPointer>
#include <QQmlEngine>

namespace app {

namespace {

bool byDate(AlbumColumn column) { return column == AlbumColumn::year || column == AlbumColumn::added; }

} // namespace

AlbumSortChip::AlbumSortChip(OnSort onSort, QObject* parent) : QObject(parent), onSort_(std::move(onSort)) {}

void AlbumSortChip::show(AlbumSort sort, bool byArtist, bool showLibrary) {
    // Returning early keeps a page that calls this on each rebuild from signalling QML without a
    // change.
    if (sort == sort_ && byArtist == byArtist_ && showLibrary == showLibrary_) return;
    sort_ = sort;
    byArtist_ = byArtist;
    showLibrary_ = showLibrary;
    Q_EMIT changed();
}

QString AlbumSortChip::columnText(AlbumColumn column) {
    return column == AlbumColumn::added ? QStringLiteral("Date added") : labelOf(column);
}

QString AlbumSortChip::text() const { return byArtist_ ? QStringLiteral("Artist, grouped") : columnText(sort_.column); }

QString AlbumSortChip::directionLabel(AlbumColumn column, bool ascending) {
    if (byDate(column)) return ascending ? QStringLiteral("Oldest first") : QStringLiteral("Newest first");
    return ascending ? QStringLiteral("A to Z") : QStringLiteral("Z to A");
}

QString AlbumSortChip::directionTip() const { return directionLabel(sort_.column, sort_.ascending); }

QList<FxMenuEntry> AlbumSortChip::menuEntries() const {
    // The entries' callbacks can be kept by a menu after the chip is gone; the guarded pointer
    // turns a late tap into nothing.
    const QPointer<const AlbumSortChip> self(this);
    const auto choose = [self](AlbumSort sort, bool byArtist) {
        return [self, sort, byArtist] {
            if (self && self->onSort_) self->onSort_(sort, byArtist);
        };
    };
    QList<FxMenuEntry> entries;
    for (AlbumColumn column : {AlbumColumn::title, AlbumColumn::artist, AlbumColumn::year, AlbumColumn::added,
                               AlbumColumn::library}) {
        if (column == AlbumColumn::library && !showLibrary_) continue;
        FxMenuEntry line;
        line.label = columnText(column);
        // While albums are grouped by artist no column is checked; the grouping line carries the
        // check instead.
        line.checked = column == sort_.column && !byArtist_;
        // Choosing the present column keeps its direction, while another column starts in its own
        // first direction. Either choice ends the grouping.
        const AlbumSort chosen = column == sort_.column ? sort_ : AlbumSort::startingWith(column);
        line.onTap = choose(chosen, false);
        entries.append(line);
    }
    entries.append(FxMenuEntry::dividerLine());
    FxMenuEntry grouping;
    grouping.label = QStringLiteral("Group by artist");
    grouping.checked = byArtist_;
    // Turns the grouping over. From title Z to A it goes to artist A to Z, grouped; from artist Z
    // to A, grouped, it goes to the same sort ungrouped.
    grouping.onTap = choose(sort_.column == AlbumColumn::artist ? sort_ : AlbumSort{AlbumColumn::artist, true}, !byArtist_);
    entries.append(grouping);
    entries.append(FxMenuEntry::dividerLine());
    // Newest first leads for the dates, A to Z for the names.
    const bool dates = byDate(sort_.column);
    // For a date column this runs false, true, so descending comes first; for a name column it
    // runs true, false.
    for (bool ascending : {!dates, dates}) {
        FxMenuEntry line;
        line.label = directionLabel(sort_.column, ascending);
        line.checked = sort_.ascending == ascending;
        line.onTap = choose(AlbumSort{sort_.column, ascending}, byArtist_);
        entries.append(line);
    }
    return entries;
}

QJSValue AlbumSortChip::menu() {
    // An object not yet known to a QML engine has none here, and the menu is then an undefined
    // script value.
    QJSEngine* engine = qjsEngine(this);
    return engine ? FxMenuScript::toScript(*engine, menuEntries()) : QJSValue();
}

void AlbumSortChip::flip() {
    if (onSort_) onSort_(AlbumSort{sort_.column, !sort_.ascending}, byArtist_);
}

} // namespace app
