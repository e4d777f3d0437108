#pragma once

#include "app/state/text_set.h"
#include "app/ui/shell/scope/source_kind.h"
#include "ks_core/models/library.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace app {

class AppState;
class ArtistsPass;
class CombinedBackend;
class LibraryFilter;
class ServerSource;

// One group of the source menu: a saved server, the libraries of sources that are no saved
// server ("_backend"), or the local folders ("f").
struct ScopeServer {
    QString tag;
    QString name;
    SourceKind kind = SourceKind::other;
    bool down = false;
    bool retrying = false;
    bool downInScope = false; // down, and the selection is all libraries or names one of its ids
    std::optional<QDateTime> downSince;
    bool needsSignIn = false;
    std::optional<QString> issue; // describeIssue of its failure while down
    std::optional<QString> address; // shownAddress of the saved address
    bool reading = false;           // its artists index is being read

    // Down and past its first attempt: a server that is still in the attempt it started with
    // (retrying, never down before) is not offline yet.
    bool offline() const { return down && !(retrying && !downSince); }

    static ScopeServer folders();
};

// One library row.
struct ScopeSource {
    QString id; // tagged
    QString tag; // of its group
    QString name;
    QColor color;
    bool on = false;
    bool scanning = false; // a folder library whose folder the shown scan reads
};

// One group as the menu shows it.
struct GroupView {
    ScopeServer server;
    QList<ScopeSource> rows; // empty while folded
    int total = 0;
    int onCount = 0;
    bool expanded = true;
    bool showsIssue = false;

    // "" without rows, else "2/5".
    QString count() const;
};

struct ScopeTipRow {
    QColor color;
    QString name;
    QString origin; // "Folder", or the group's name
};

// What the source switcher shows of the scope.
struct TriggerSummary {
    QString line1;
    QString line2;
    QString offlineSuffix; // the end of line2 that stays when it is cut; empty for none
    bool hasOffline = false;
    bool busy = false;
    QList<QColor> dots;
    QList<ScopeTipRow> tipRows;
};

// Everything the picture of the scope is made from, read from its owners.
struct ScopeInput {
    QList<const ServerSource*> servers; // in saved order
    QList<ks::Library> libraries;       // of the combined library, in its order
    QString displayName;                // of the combined library
    std::optional<TextSet> selection;   // none: every library
    std::function<bool(const QString& tag)> reading; // the artists index of the tag is being read
    bool scanning = false;              // the folder library shows a scan
    bool updating = false;              // … of changed files rather than a whole folder
    std::optional<QString> scanId;      // raw id of the folder being scanned
};

// The sources and libraries of the scope as the menu and the switcher show them, made afresh
// from the app state on every rebuild.
struct ScopeModel {
    QList<ScopeServer> servers;
    QList<ScopeSource> sources;
    bool updating = false;
    bool hasFolders = false;

    bool isLong() const;
    TriggerSummary summary() const;

    static ScopeModel of(const ScopeInput& input);
    static ScopeModel of(const AppState& state, const CombinedBackend& combined, const LibraryFilter& filter,
                         const ArtistsPass* pass = nullptr);
    static ScopeInput inputOf(const AppState& state, const CombinedBackend& combined, const LibraryFilter& filter,
                              const ArtistsPass* pass = nullptr);
};

// More than six library rows: the menu filters and folds.
bool isLongMode(qsizetype rows);
QList<GroupView> buildGroups(const QList<ScopeServer>& servers, const QList<ScopeSource>& sources,
                             const QSet<QString>& openTags, const QString& query);
// The groups that start open: offline ones and those with a library that is on.
QSet<QString> defaultExpanded(const QList<ScopeServer>& servers, const QList<ScopeSource>& sources);
TriggerSummary summarizeScope(const QList<ScopeServer>& servers, const QList<ScopeSource>& sources, bool updating);

// The tags of the saved servers without a connection.
QSet<QString> downTags(const AppState& state);
// The unreachable servers that the selection is waiting for: only when every selected library is
// missing from the combined library, the servers without a connection whose tag a selected id
// carries, in saved order.
QList<ServerSource*> waitingOn(const AppState& state, const LibraryFilter& filter);
QList<ServerSource*> waitingOn(const QList<ServerSource*>& servers, bool hasLibrary, const QList<ks::Library>& libraries,
                               const std::optional<TextSet>& selection);

} // namespace app
