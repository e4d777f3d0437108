/*
 * Works out which columns a track table draws, builds the header menu that moves, hides, toggles
 * and resets them, and offers both to QML. Building the menu changes no setting: its entries carry
 * callbacks that call the settings object later and hand the returned task to a detached runner.
 * One rule about composers is shared by the drawn columns, the menu and the saved sort, so the
 * three agree. The QML object keeps guarded pointers to settings and library, and its change
 * signal makes bindings read the columns again.
 */
#include "app/ui/fx/rows/track_columns_menu.h"

#include "app/core/combined/combined_backend.h"
#include "app/state/app_settings.h"
#include "app/state/settings_enums.h"
#include "app/theme/fx_theme.h"
#include "app/ui/fx/menus/fx_menu_script.h"
#include "ks_core/base/detached_task.h"

#include <QJSEngine>
#include <QtQml/qqml.h>

namespace app {

namespace {

// The title is not in this list, so the menu has no toggle for it. The order is fixed and does not
// follow the order in which the columns are drawn.
const QList<TrackColumn>& menuOrder() {
    static const QList<TrackColumn> order{TrackColumn::artist, TrackColumn::composer, TrackColumn::album,
                                          TrackColumn::year,   TrackColumn::bpm,      TrackColumn::mood,
                                          TrackColumn::grouping, TrackColumn::format, TrackColumn::library,
                                          TrackColumn::rating, TrackColumn::duration};
    return order;
}

FxMenuEntry line(const QString& label, const QString& icon, std::function<void()> onTap) {
    FxMenuEntry entry;
    entry.label = label;
    entry.icon = icon;
    entry.onTap = std::move(onTap);
    return entry;
}

} // namespace

bool listsComposers(const CombinedBackend* library) {
    return !library || library->listsComposers();
}

QList<TrackColumn> drawnColumns(const AppSettings& settings, const CombinedBackend* library) {
    QList<TrackColumn> columns = settings.visibleTrackColumns();
    // Only this local list loses the column. The stored choice stays as it was, so the column
    // comes back once the library lists composers.
    if (!listsComposers(library)) columns.removeAll(TrackColumn::composer);
    return columns;
}

QList<FxMenuEntry> trackColumnsMenu(AppSettings& settings, const CombinedBackend* library,
                                    const std::optional<TrackColumn>& column) {
    // The callbacks run after this function has returned, so they copy this pointer; the settings
    // must outlive the entries.
    AppSettings* store = &settings;
    const QList<TrackColumn> drawn = drawnColumns(settings, library);
    const bool composers = listsComposers(library);
    // Goes along with each move, so that the settings know which column the user cannot see.
    const QList<TrackColumn> skipped = composers ? QList<TrackColumn>{} : QList<TrackColumn>{TrackColumn::composer};
    const auto later = [](QCoro::Task<void> task) { ks::runDetached(std::move(task), QStringLiteral("track columns save failed: ")); };

    QList<FxMenuEntry> entries;
    if (column && *column != TrackColumn::title) {
        const QString label = trackColumnLabel(*column);
        const qsizetype position = drawn.indexOf(*column);
        const TrackColumn moved = *column;
        std::function<void()> left, right;
        // With title, artist and album drawn, artist at 1 gets no left action and album at 2 does,
        // so no column is moved into the first place. A column that is not drawn has position -1
        // and gets neither action.
        if (position >= 2) left = [store, moved, skipped, later] { later(store->moveTrackColumn(moved, -1, skipped)); };
        if (position >= 0 && position < drawn.size() - 1)
            right = [store, moved, skipped, later] { later(store->moveTrackColumn(moved, 1, skipped)); };
        // Both move entries are added even when their callback is empty, so the menu keeps its
        // shape at the edges.
        entries.append(line(QStringLiteral("Move %1 left").arg(label), QStringLiteral("chevronLeft"), left));
        entries.append(line(QStringLiteral("Move %1 right").arg(label), QStringLiteral("chevronRight"), right));
        entries.append(line(QStringLiteral("Hide %1").arg(label), QStringLiteral("x"),
                            [store, moved, later] { later(store->toggleTrackColumn(moved)); }));
        entries.append(FxMenuEntry::dividerLine());
    }
    for (TrackColumn each : menuOrder()) {
        if (each == TrackColumn::format && !settings.showFormat()) continue;
        if (each == TrackColumn::composer && !composers) continue;
        FxMenuEntry toggle = line(trackColumnLabel(each), QString(), [store, each, later] { later(store->toggleTrackColumn(each)); });
        // The drawn state is read while the menu is built; a later toggle shows only in a newly
        // built menu.
        toggle.led = FxMenuEntry::Led{FxTheme::standard().colors().accentSoft, 8, drawn.contains(each)};
        entries.append(toggle);
    }
    entries.append(FxMenuEntry::dividerLine());
    entries.append(line(QStringLiteral("Reset columns"), QStringLiteral("reset"), [store, later] {
        later(store->setTrackColumns({TrackColumn::title, TrackColumn::album, TrackColumn::format, TrackColumn::rating,
                                      TrackColumn::duration}));
    }));
    return entries;
}

TrackSort savedSort(const AppSettings& settings, const CombinedBackend* library, const QString& view,
                    const TrackSort& fallback) {
    const TrackSort stored = settings.trackSortFor(view, fallback);
    // The stored sort is left untouched and applies again when composers are listed. The fallback
    // is returned as given, without the same test.
    if (stored.column == TrackColumn::composer && !listsComposers(library)) return fallback;
    return stored;
}

QObject* FxTrackColumns::settings() const {
    return settings_;
}

void FxTrackColumns::setSettings(QObject* settings) {
    // An object of another type casts to null and so clears the settings, as null itself does.
    auto* typed = qobject_cast<AppSettings*>(settings);
    if (typed == settings_) return;
    // Without this, the former settings object would go on announcing column changes here.
    if (settings_) disconnect(settings_, nullptr, this, nullptr);
    settings_ = typed;
    if (settings_) connect(settings_, &AppSettings::changed, this, &FxTrackColumns::columnsChanged);
    Q_EMIT columnsChanged();
}

QObject* FxTrackColumns::library() const {
    return library_;
}

void FxTrackColumns::setLibrary(QObject* library) {
    auto* typed = qobject_cast<CombinedBackend*>(library);
    if (typed == library_) return;
    library_ = typed;
    Q_EMIT columnsChanged();
}

QStringList FxTrackColumns::columns() const {
    QStringList names;
    // Settings are required, while a null library is fine and leaves the composer column in.
    if (!settings_) return names;
    for (TrackColumn column : drawnColumns(*settings_, library_)) names.append(toString(column));
    return names;
}

QJSValue FxTrackColumns::menu(const QString& column) const {
    // Script values need the engine this object belongs to; an object no QML engine knows returns
    // undefined.
    QJSEngine* engine = qjsEngine(this);
    if (!engine || !settings_) return QJSValue();
    return FxMenuScript::toScript(*engine, trackColumnsMenu(*settings_, library_, enumFromString<TrackColumn>(column)));
}

} // namespace app
