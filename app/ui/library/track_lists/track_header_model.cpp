/*
 * Holds the sort of a track list and works out from it, and from the drawn columns, what the
 * headings show and what a click would lead to. It sorts nothing: next and nextOf only compute,
 * and the shown sort changes when setSort is called. The one signal covers columns and sort alike,
 * and changes of the settings are passed on through it.
 */
#include "app/ui/library/track_lists/track_header_model.h"

#include "app/core/combined/combined_backend.h"
#include "app/state/app_settings.h"
#include "app/ui/fx/menus/fx_menu_script.h"
#include "app/ui/fx/rows/track_columns_menu.h"

#include <QJSEngine>

namespace app {

TrackHeaderModel::TrackHeaderModel(AppSettings* settings, CombinedBackend* library, QObject* parent)
    : QObject(parent), settings_(settings), library_(library) {
    if (settings) connect(settings, &AppSettings::changed, this, &TrackHeaderModel::changed);
}

void TrackHeaderModel::setSort(const TrackSort& sort) {
    if (sort == sort_) return;
    sort_ = sort;
    Q_EMIT changed();
}

QList<TrackColumn> TrackHeaderModel::columnList() const {
    // Without settings, or once they are destroyed, four fixed columns stand in.
    if (!settings_) return {TrackColumn::title, TrackColumn::artist, TrackColumn::album, TrackColumn::duration};
    return drawnColumns(*settings_, library_);
}

QStringList TrackHeaderModel::columns() const {
    QStringList names;
    for (TrackColumn column : columnList()) names.append(toString(column));
    return names;
}

QString TrackHeaderModel::column() const { return sort_.column ? toString(*sort_.column) : QString(); }

TrackSort TrackHeaderModel::nextOf(TrackColumn column) const {
    return sort_.next(column, columnList().contains(TrackColumn::artist));
}

QVariantMap TrackHeaderModel::next(const QString& column) const {
    const std::optional<TrackColumn> clicked = enumFromString<TrackColumn>(column);
    // A name that is no column leaves the sort as it is.
    if (!clicked) return toMap(sort_);
    return toMap(nextOf(*clicked));
}

QJSValue TrackHeaderModel::columnsMenu(const QString& column) const {
    QJSEngine* engine = qjsEngine(this);
    // An object that no engine knows has no engine here, and without one no script value can be
    // built.
    if (!engine || !settings_) return QJSValue();
    return FxMenuScript::toScript(*engine, trackColumnsMenu(*settings_, library_, enumFromString<TrackColumn>(column)));
}

QVariantMap TrackHeaderModel::toMap(const TrackSort& sort) {
    return {{QStringLiteral("column"), sort.column ? toString(*sort.column) : QString()},
            {QStringLiteral("ascending"), sort.ascending}};
}

TrackSort TrackHeaderModel::fromMap(const QVariantMap& map) {
    TrackSort sort;
    sort.column = enumFromString<TrackColumn>(map.value(QStringLiteral("column")).toString());
    // A map without a direction reads as ascending.
    sort.ascending = map.value(QStringLiteral("ascending"), true).toBool();
    return sort;
}

} // namespace app
