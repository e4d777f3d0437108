#pragma once

#include "app/state/track_column.h"
#include "app/state/track_sort.h"
#include "app/ui/fx/menus/fx_menu_entry.h"

#include <QJSValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace app {

class AppSettings;
class CombinedBackend;

// Whether the composer column may appear: while the combined library lists composers, and
// while there is no combined library yet.
bool listsComposers(const CombinedBackend* library);
// The columns a track list draws: the stored visible columns, without the composer column
// while the library lists no composers.
QList<TrackColumn> drawnColumns(const AppSettings& settings, const CombinedBackend* library);
// The menu of a track table's header; `column` is the one under the pointer.
QList<FxMenuEntry> trackColumnsMenu(AppSettings& settings, const CombinedBackend* library,
                                    const std::optional<TrackColumn>& column);
// The stored sort of the view, except that a composer sort gives the fallback while the library
// lists no composers.
TrackSort savedSort(const AppSettings& settings, const CombinedBackend* library, const QString& view,
                    const TrackSort& fallback = TrackSort{});

// The same for QML (`FxTrackColumns`): a track table binds `columns` and opens `menu(column)`.
class FxTrackColumns : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* settings READ settings WRITE setSettings NOTIFY columnsChanged)
    Q_PROPERTY(QObject* library READ library WRITE setLibrary NOTIFY columnsChanged)
    Q_PROPERTY(QStringList columns READ columns NOTIFY columnsChanged)

public:
    explicit FxTrackColumns(QObject* parent = nullptr) : QObject(parent) {}

    QObject* settings() const;
    void setSettings(QObject* settings);
    QObject* library() const;
    void setLibrary(QObject* library);
    QStringList columns() const;

    // The menu's entries for the column of that name, or for no column ("").
    Q_INVOKABLE QJSValue menu(const QString& column) const;

Q_SIGNALS:
    void columnsChanged();

private:
    QPointer<AppSettings> settings_;
    QPointer<CombinedBackend> library_;
};

} // namespace app
