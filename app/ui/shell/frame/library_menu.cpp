/*
 * Turns the combined library list into menu lines and hands them to QML. Positions in that list
 * are sorted into groups, and each position becomes a line whose tap toggles the filter.
 * LibraryMenu holds weak pointers to the app state and the filter; follow() renews its connections
 * when one of them or the folder library is replaced, and its changed signal is the cue to call
 * entries() again.
 */
#include "app/ui/shell/frame/library_menu.h"

#include "app/backends/local/local_backend.h"
#include "app/core/combined/combined_backend.h"
#include "app/sources/app_state.h"
#include "app/state/library_filter.h"
#include "app/ui/fx/cards/album_cards.h"
#include "app/ui/fx/menus/fx_menu_script.h"

#include <QJSEngine>
#include <QQmlEngine>

namespace app {

QList<LibraryMenuLine> libraryMenuLines(const AppState& state, const CombinedBackend& combined, LibraryFilter& filter) {
    return libraryMenuLines(state.servers(), state.folders(), combined, filter);
}

QList<LibraryMenuLine> libraryMenuLines(const QList<ServerSource*>& servers, const LocalBackend* local,
                                        const CombinedBackend& combined, LibraryFilter& filter) {
    const QList<ks::Library> all = combined.libraries();
    QList<QString> tags;
    // tags runs parallel to all: tags[i] belongs to all[i], and an id without a tag gets an empty
    // string.
    for (const ks::Library& library : all) tags.append(CombinedBackend::tagOf(library.id).value_or(QString()));

    QStringList connected; // one per tag, at the place of the first
    for (const ServerSource* source : servers)
        if (source->backend() && !connected.contains(source->saved.tag)) connected.append(source->saved.tag);

    // The groups hold positions in all and not the libraries themselves, because the position also
    // goes into the choice of the line's colour.
    QList<QList<qsizetype>> groups;
    for (const QString& tag : connected) {
        QList<qsizetype> group;
        for (qsizetype i = 0; i < all.size(); ++i)
            if (tags[i] == tag) group.append(i);
        groups.append(group);
    }
    QList<qsizetype> others, folders;
    for (qsizetype i = 0; i < all.size(); ++i) {
        // Folders are tested first, so that a folder whose tag matches no connected server doesn't
        // land among the others.
        if (combined.isFolderItem(all[i].id)) folders.append(i);
        else if (!connected.contains(tags[i])) others.append(i);
    }
    groups.append(others);
    groups.append(folders);

    const std::optional<TextSet> selected = filter.selected();
    LibraryFilter* target = &filter;
    QList<LibraryMenuLine> lines;
    for (const QList<qsizetype>& group : groups) {
        // Empty groups are skipped before the divider is considered, so no divider stands first or
        // next to another: with no servers and a single folder the menu is one line.
        if (group.isEmpty()) continue;
        if (!lines.isEmpty()) lines.append({FxMenuEntry::dividerLine(), false});
        for (qsizetype i : group) {
            const ks::Library& library = all[i];
            // A filter without a selection means that every library is on, so all lines are lit.
            const bool lit = !selected || selected->contains(library.id);
            LibraryMenuLine line;
            line.entry.label = library.name;
            line.entry.keepOpen = true;
            line.entry.muted = !lit;
            line.entry.led = FxMenuEntry::Led{FxLibraryColors::forLibrary(library.name, int(i)), 8, lit};
            // The closure has its own copies of the library and the full list but only a plain
            // pointer to the filter, so the filter must outlive the lines.
            line.entry.onTap = [target, library, all] { target->toggle(library, all); };
            // raw() brings the combined id into the form that the local backend's scanId() is
            // compared in.
            line.scanning = local && combined.isFolderItem(library.id) && local->scanning() &&
                            local->scanId() == CombinedBackend::raw(library.id);
            lines.append(line);
        }
    }
    return lines;
}

QList<FxMenuEntry> libraryMenuEntries(const AppState& state, const CombinedBackend& combined, LibraryFilter& filter) {
    QList<FxMenuEntry> entries;
    for (const LibraryMenuLine& line : libraryMenuLines(state, combined, filter)) entries.append(line.entry);
    return entries;
}

QObject* LibraryMenu::appState() const { return state_; }

void LibraryMenu::setAppState(QObject* state) {
    if (state_ == state) return;
    // An object of another type casts to null and counts as no app state.
    state_ = qobject_cast<AppState*>(state);
    follow();
}

QObject* LibraryMenu::filter() const { return filter_; }

void LibraryMenu::setFilter(QObject* filter) {
    if (filter_ == filter) return;
    filter_ = qobject_cast<LibraryFilter*>(filter);
    follow();
}

void LibraryMenu::follow() {
    // The old connections go first; otherwise each call would add to them and one change would
    // signal several times.
    for (const QMetaObject::Connection& watch : watches_) disconnect(watch);
    watches_.clear();
    if (state_) {
        watches_.append(connect(state_, &AppState::changed, this, [this] {
            // The folder library may have come or gone with the change.
            if (state_ && local_ != state_->folders()) follow();
            else Q_EMIT changed();
        }));
        // Remembers which folder library is watched, so that the handler above can tell when it
        // was replaced and connect anew.
        local_ = state_->folders();
        if (auto* local = qobject_cast<LocalBackend*>(local_.data()))
            watches_.append(connect(local, &LocalBackend::changed, this, &LibraryMenu::changed));
    }
    if (filter_) watches_.append(connect(filter_, &LibraryFilter::changed, this, &LibraryMenu::changed));
    Q_EMIT changed();
}

QJSValue LibraryMenu::entries(const QJSValue& spinner) const {
    // An object that no QML engine knows has no engine to build an array in, so the result is
    // undefined.
    QJSEngine* engine = qjsEngine(this);
    if (!engine) return {};
    CombinedBackend* combined = state_ ? state_->library() : nullptr;
    if (!combined || !filter_) return engine->newArray();
    const QList<LibraryMenuLine> lines = libraryMenuLines(*state_, *combined, *filter_);
    QList<FxMenuEntry> entries;
    for (const LibraryMenuLine& line : lines) entries.append(line.entry);
    QJSValue list = FxMenuScript::toScript(*engine, entries);
    // The script list must keep the order of lines, dividers included, for position i to mean the
    // same entry in both.
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].scanning) list.property(quint32(i)).setProperty(QStringLiteral("trailing"), spinner);
    return list;
}

} // namespace app
