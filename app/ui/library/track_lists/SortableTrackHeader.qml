import QtQuick
import Kestrand

// The column headings of a track list over its sort: a tap on a heading asks for the next sort
// of that column (`onSort` gets the new {column, ascending}, column "" for the list's own
// order); a right press opens the columns menu for that column.
TrackHeader {
    id: sortable

    property TrackHeaderModel headerModel: null
    property var onSort: null   // (sort)

    columns: headerModel ? headerModel.columns : []
    sortColumn: headerModel ? headerModel.column : ""
    ascending: headerModel ? headerModel.ascending : true
    sort: (column) => {
        if (!headerModel) return
        const next = headerModel.next(column)
        if (typeof sortable.onSort === "function") sortable.onSort(next)
    }
    menu: (point, column) => {
        if (!headerModel) return
        const entries = headerModel.columnsMenu(column)
        if (!entries || entries.length === 0) return
        const local = sortable.mapFromGlobal(point.x, point.y)
        FxMenuHost.show(sortable, sortable.mapToItem(null, local.x, local.y), entries)
    }
}
