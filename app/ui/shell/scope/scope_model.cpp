/*
 * Turns the saved servers, the combined library and the selection into the groups and rows of the
 * source menu, and into the short text of the switcher. The state is first gathered into a
 * `ScopeInput`, from which `ScopeModel::of` builds flat lists of servers and sources joined by
 * their tag. `buildGroups` and `summarizeScope` then work on those lists alone. Separate helpers
 * tell which servers are down and which of them the selection waits for.
 */
#include "app/ui/shell/scope/scope_model.h"

#include "app/core/artists/artists_pass.h"
#include "app/core/combined/combined_backend.h"
#include "app/core/combined/combined_ids.h"
#include "app/backends/local/local_backend.h"
#include "app/sources/app_state.h"
#include "app/state/library_filter.h"
#include "app/sources/server_source.h"
#include "app/ui/fx/cards/album_cards.h"
#include "app/ui/shell/scope/scope_texts.h"

#include <QStringList>

namespace app {
namespace {

const QString backendTag = QStringLiteral("_backend");

// An id without a tag gives an empty string, so that tags can be compared and put in sets without
// a check for none.
QString tagOfId(const QString& id) { return ids::tagOf(id).value_or(QString()); }

bool needsNewSignIn(const ServerSource& source) {
    // The need to sign in is read from the wording of the error, the current one before the last
    // one. The text is lower-cased, so the phrases below must be in lower case too.
    const QString text = source.error().value_or(source.lastError().value_or(QString())).toLower();
    return text.contains(QLatin1String("sign in again")) || text.contains(QLatin1String("not on this plex account"));
}

bool selectsTag(const std::optional<TextSet>& selection, const QString& tag) {
    // No selection means every library is on, so it covers any tag.
    if (!selection) return true;
    // Looks at the selected ids and not at loaded libraries, so a server that is down can still be
    // matched.
    for (const QString& id : selection->items())
        if (tagOfId(id) == tag) return true;
    return false;
}

ScopeServer serverOf(const ServerSource& source, const ScopeInput& input) {
    ScopeServer server;
    server.tag = source.saved.tag;
    server.name = source.name();
    server.kind = sourceKindOf(source.saved.kind);
    server.down = source.backend() == nullptr;
    server.retrying = source.connecting;
    server.downInScope = server.down && selectsTag(input.selection, server.tag);
    server.downSince = server.down ? source.offlineSince() : std::nullopt;
    server.needsSignIn = server.down && needsNewSignIn(source);
    if (server.down) server.issue = describeIssue(source.error() ? source.error() : source.lastError());
    if (source.saved.url) server.address = shownAddress(*source.saved.url);
    // The callback is optional; without it no server counts as being read.
    server.reading = input.reading && input.reading(server.tag);
    return server;
}

// The result points into `servers` and is null when no group has the tag, so it must not outlive
// the list.
const ScopeServer* groupOf(const QList<ScopeServer>& servers, const QString& tag) {
    for (const ScopeServer& server : servers)
        if (server.tag == tag) return &server;
    return nullptr;
}

} // namespace

ScopeServer ScopeServer::folders() {
    ScopeServer server;
    server.tag = folderTag;
    server.name = QStringLiteral("Folders");
    server.kind = SourceKind::folders;
    return server;
}

QString GroupView::count() const {
    if (total == 0) return QString();
    return QString::number(onCount) + QLatin1Char('/') + QString::number(total);
}

bool isLongMode(qsizetype rows) { return rows > 6; }

bool ScopeModel::isLong() const { return isLongMode(sources.size()); }

TriggerSummary ScopeModel::summary() const { return summarizeScope(servers, sources, updating); }

ScopeModel ScopeModel::of(const ScopeInput& input) {
    ScopeModel model;
    model.sources.reserve(input.libraries.size());
    // Room for the saved servers plus the two groups that may follow them: the backend's and the
    // folders'.
    model.servers.reserve(input.servers.size() + 2);
    QList<QString> tags; // of the libraries, computed once
    tags.reserve(input.libraries.size());
    QSet<QString> present;
    for (const ks::Library& library : input.libraries) {
        tags.append(tagOfId(library.id));
        present.insert(tags.back());
    }
    QSet<QString> savedTags;
    for (const ServerSource* source : input.servers) savedTags.insert(source->saved.tag);

    // Takes the group's tag as an argument because the libraries in the backend group keep
    // differing tags of their own. The index is the place in `input.libraries`, not the row's
    // place in the model, and it also goes into the colour choice.
    const auto add = [&](qsizetype index, const QString& groupTag) {
        const ks::Library& library = input.libraries[index];
        ScopeSource row;
        row.id = library.id;
        row.tag = groupTag;
        row.name = library.name;
        row.color = FxLibraryColors::forLibrary(library.name, int(index));
        row.on = !input.selection || input.selection->contains(library.id);
        // `scanId` is a raw id while the library's is tagged, so the tag is taken off before they
        // are compared.
        row.scanning = groupTag == folderTag && input.scanning && input.scanId && *input.scanId == ids::raw(library.id);
        model.sources.append(row);
    };

    for (const ServerSource* source : input.servers) {
        // A connected server without libraries is left out only if some were turned off. One with
        // nothing turned off stays as an empty group, and one that is down stays so that its
        // trouble can be shown.
        const QString& tag = source->saved.tag;
        // Every library of it is turned off at the source.
        if (source->backend() && !source->saved.librariesOff.isEmpty() && !present.contains(tag)) continue;
        model.servers.append(serverOf(*source, input));
        // Rows are added server by server, so `sources` follows the order of the groups and may
        // differ from the order of the libraries.
        for (qsizetype i = 0; i < input.libraries.size(); ++i)
            if (tags[i] == tag) add(i, tag);
    }
    QList<qsizetype> others, folders;
    for (qsizetype i = 0; i < input.libraries.size(); ++i) {
        // What is left after the saved servers is split in two, so that the folders come last
        // wherever their libraries stand in the input.
        if (tags[i] == folderTag) folders.append(i);
        else if (!savedTags.contains(tags[i])) others.append(i);
    }
    if (!others.isEmpty()) {
        ScopeServer server;
        server.tag = backendTag;
        server.name = input.displayName;
        model.servers.append(server);
        for (qsizetype i : others) add(i, backendTag);
    }
    if (!folders.isEmpty()) {
        model.servers.append(ScopeServer::folders());
        for (qsizetype i : folders) add(i, folderTag);
    }
    model.updating = input.updating;
    model.hasFolders = !folders.isEmpty();
    return model;
}

ScopeInput ScopeModel::inputOf(const AppState& state, const CombinedBackend& combined, const LibraryFilter& filter,
                               const ArtistsPass* pass) {
    ScopeInput input;
    for (ServerSource* source : state.servers()) input.servers.append(source);
    input.libraries = combined.libraries();
    input.displayName = combined.displayName();
    input.selection = filter.selected();
    // The callback keeps the bare `pass` pointer, so the input must not be used after the pass is
    // gone.
    if (pass) input.reading = [pass](const QString& tag) { return pass->of(tag).has_value(); };
    if (const LocalBackend* local = state.folders()) {
        input.scanning = local->scanning();
        input.updating = local->updating();
        input.scanId = local->scanId();
    }
    return input;
}

ScopeModel ScopeModel::of(const AppState& state, const CombinedBackend& combined, const LibraryFilter& filter,
                          const ArtistsPass* pass) {
    return of(inputOf(state, combined, filter, pass));
}

QList<GroupView> buildGroups(const QList<ScopeServer>& servers, const QList<ScopeSource>& sources,
                             const QSet<QString>& openTags, const QString& query) {
    // The mode depends on all the rows and not on the matches, so a search that leaves two of nine
    // rows does not turn the list into a short one. In a short list the query is ignored.
    const bool isLong = isLongMode(sources.size());
    const QString search = isLong ? query.trimmed().toLower() : QString();
    QList<GroupView> groups;
    for (const ScopeServer& server : servers) {
        QList<ScopeSource> rows, visible;
        int onCount = 0;
        for (const ScopeSource& row : sources) {
            if (row.tag != server.tag) continue;
            rows.append(row);
            if (row.on) ++onCount;
        }
        const bool nameMatches = !search.isEmpty() && server.name.toLower().contains(search);
        // A match on the server's name shows all its rows; otherwise each row has to match by its
        // own name.
        for (const ScopeSource& row : rows)
            if (search.isEmpty() || nameMatches || row.name.toLower().contains(search)) visible.append(row);
        // A group that has rows is dropped when none of them match. A group without any rows stays
        // when there is no search or when its name matches, so an unreachable server can still be
        // seen.
        if (visible.isEmpty() && (!rows.isEmpty() || (!search.isEmpty() && !nameMatches))) continue;
        GroupView group;
        group.server = server;
        // Folding applies to a long list without a search. While searching, every group left is
        // open, so that no match is hidden in a folded one.
        group.expanded = isLong && search.isEmpty() ? openTags.contains(server.tag) : true;
        group.showsIssue = server.offline() && group.expanded;
        if (group.expanded) group.rows = visible;
        // Both counts cover all rows of the group, not just the visible ones: with five rows, two
        // of them on and one matching the search, the group still says 2/5.
        group.total = int(rows.size());
        group.onCount = onCount;
        groups.append(group);
    }
    return groups;
}

QSet<QString> defaultExpanded(const QList<ScopeServer>& servers, const QList<ScopeSource>& sources) {
    QSet<QString> open;
    for (const ScopeServer& server : servers) {
        // `buildGroups` shows an issue only in an expanded group, so an offline server starts open
        // even with nothing on.
        if (server.offline()) {
            open.insert(server.tag);
            continue;
        }
        for (const ScopeSource& row : sources)
            if (row.tag == server.tag && row.on) {
                open.insert(server.tag);
                break;
            }
    }
    return open;
}

// Works in layers: the number of sources that are on sets both lines, then the second line may be
// replaced by a more urgent state. An offline server goes before a scan, and a scan before the
// reading of an artists index.
TriggerSummary summarizeScope(const QList<ScopeServer>& servers, const QList<ScopeSource>& sources, bool updating) {
    TriggerSummary summary;
    QList<const ScopeSource*> on;
    QSet<QString> tagsOn;
    for (const ScopeSource& row : sources)
        if (row.on) {
            on.append(&row);
            tagsOn.insert(row.tag);
        }
    const qsizetype all = sources.size();
    // Also taken when there are no sources at all, so the comparison with `all` further down is
    // not reached with zero.
    if (on.isEmpty()) {
        summary.line1 = QStringLiteral("No sources on");
        // Tested before the case of all sources, so a single library that is on shows its name and
        // not "All 1 sources".
        summary.line2 = QStringLiteral("Library is empty");
    } else if (on.size() == 1) {
        const ScopeSource& row = *on.front();
        summary.line1 = row.name;
        const ScopeServer* group = groupOf(servers, row.tag);
        if (row.tag == folderTag) {
            summary.line2 = QStringLiteral("Local folder");
        } else if (group) {
            summary.line2 = group->name;
            const std::optional<QString> label = sourceKindLabel(group->kind);
            // The label is left out when the server is named just like its kind, which would show
            // the same word twice.
            if (label && *label != group->name) summary.line2 += QStringLiteral(" \u00b7 ") + *label;
        }
    } else if (on.size() == all) {
        summary.line1 = QStringLiteral("All %1 sources").arg(all);
        QStringList words;
        for (const ScopeServer& server : servers) {
            const QString word = sourceKindLabel(server.kind).value_or(server.name);
            // Kinds are listed once: three servers, two of them of the same labelled kind, give
            // two words. A server whose kind has no label goes by its name.
            if (!words.contains(word)) words.append(word);
        }
        summary.line2 = words.join(QStringLiteral(", "));
    } else {
        summary.line1 = QStringLiteral("%1 of %2 sources").arg(on.size()).arg(all);
        QStringList names;
        for (const ScopeSource* row : on) names.append(row->name);
        summary.line2 = names.join(QStringLiteral(", "));
    }

    QStringList offline;
    for (const ScopeServer& server : servers)
        if (server.offline() && (server.downInScope || tagsOn.contains(server.tag))) offline.append(server.name);
    if (offline.isEmpty()) {
        const ScopeSource* scanning = nullptr;
        for (const ScopeSource* row : on)
            if (row->scanning) {
                scanning = row;
                break;
            }
        if (scanning) {
            // The scan replaces the names or kinds set above, while the first line keeps its text.
            summary.line2 = (updating ? QStringLiteral("Updating ") : QStringLiteral("Scanning ")) + scanning->name;
            summary.busy = true;
        } else {
            for (const ScopeServer& server : servers)
                if (server.reading && tagsOn.contains(server.tag)) {
                    summary.line2 = QStringLiteral("Reading ") + server.name;
                    summary.busy = true;
                    break;
                }
        }
    } else {
        // One offline server gives its name and " offline"; with three, the first name is followed
        // by " +2 offline".
        summary.offlineSuffix = offline.size() == 1 ? QStringLiteral(" offline")
                                                    : QStringLiteral(" +%1 offline").arg(offline.size() - 1);
        summary.line2 = offline.front() + summary.offlineSuffix;
        summary.hasOffline = true;
    }
    for (const ScopeSource* row : on) {
        // The dots stop at three sources, but the tip gets a row for every source that is on.
        if (summary.dots.size() < 3) summary.dots.append(row->color);
        const ScopeServer* group = groupOf(servers, row->tag);
        summary.tipRows.append({row->color, row->name,
                                row->tag == folderTag ? QStringLiteral("Folder") : group ? group->name : QString()});
    }
    return summary;
}

QSet<QString> downTags(const AppState& state) {
    QSet<QString> tags;
    for (const ServerSource* source : state.servers())
        if (!source->backend()) tags.insert(source->saved.tag);
    return tags;
}

QList<ServerSource*> waitingOn(const QList<ServerSource*>& servers, bool hasLibrary, const QList<ks::Library>& libraries,
                               const std::optional<TextSet>& selection) {
    // Without a selection every library is wanted, so nothing in particular is waited for; without
    // a combined library there is nothing to compare with.
    if (!selection || !hasLibrary) return {};
    // One selected library that is present is enough to end the wait: with two selected and one of
    // them loaded, the result is empty.
    for (const ks::Library& library : libraries)
        if (selection->contains(library.id)) return {};
    QSet<QString> tags;
    // The missing libraries are known by their ids alone, so the tag in the id is what leads back
    // to the server.
    for (const QString& id : selection->items()) tags.insert(tagOfId(id));
    QList<ServerSource*> waiting;
    for (ServerSource* source : servers)
        if (!source->backend() && tags.contains(source->saved.tag)) waiting.append(source);
    return waiting;
}

QList<ServerSource*> waitingOn(const AppState& state, const LibraryFilter& filter) {
    const CombinedBackend* library = state.library();
    // A missing combined library is passed on as a flag, since an empty list could also come from
    // one that has no libraries.
    return waitingOn(state.servers(), library != nullptr, library ? library->libraries() : QList<ks::Library>(),
                     filter.selected());
}

} // namespace app
