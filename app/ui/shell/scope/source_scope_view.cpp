/*
 * Keeps a snapshot of the source scope for QML, drawn from the app state, the library filter, the
 * settings and the artists pass. Setting an input runs follow, which renews the signal connections
 * and then calls rebuild; later notifications mostly go straight to rebuild, which recomputes the
 * whole snapshot and emits `changed` at its end. The actions do not touch the snapshot: they hand
 * the request to the filter, the settings or the app state, and the result shows once that owner
 * notifies.
 */
#include "app/ui/shell/scope/source_scope_view.h"

#include "app/backends/local/local_backend.h"
#include "app/core/artists/artists_pass.h"
#include "app/core/combined/combined_backend.h"
#include "app/state/app_settings.h"
#include "app/sources/app_state.h"
#include "app/state/library_filter.h"
#include "app/ui/shell/scope/scope_texts.h"
#include "app/ui/shell/scope/source_switcher_rules.h"
#include "ks_core/base/detached_task.h"

#include <QClipboard>
#include <QTextLayout>
#include <QGuiApplication>

namespace app {
namespace {

QVariantMap rowMap(const ScopeSource& row) {
    return {{QStringLiteral("id"), row.id},       {QStringLiteral("tag"), row.tag},
            {QStringLiteral("name"), row.name},   {QStringLiteral("color"), row.color},
            {QStringLiteral("on"), row.on},       {QStringLiteral("scanning"), row.scanning}};
}

// Joins the name, the kind and the offline state into one spoken text. The kind is left out when
// the server already bears it as its name: an offline Plex server called "Plex" gives "Plex,
// offline".
QString headerName(const ScopeServer& server) {
    QStringList parts{server.name};
    if (const auto label = sourceKindLabel(server.kind); label && *label != server.name) parts.append(*label);
    if (server.offline()) parts.append(QStringLiteral("offline"));
    return parts.join(QStringLiteral(", "));
}

// The width of one line of text as Qt Quick lays it out.
double lineWidth(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Setting the width is what lays the line out, so it has to come before the measuring. The
    // width is far beyond any real text, so it never limits the result.
    if (line.isValid()) line.setLineWidth(1e7);
    const double width = line.isValid() ? line.naturalTextWidth() : 0;
    layout.endLayout();
    return width;
}

} // namespace

SourceScopeView::SourceScopeView(QObject* parent) : QObject(parent) {}

QObject* SourceScopeView::appState() const { return state_; }
void SourceScopeView::setAppState(QObject* state) {
    if (state_ == state) return;
    // An object of another type casts to null, which acts like taking the input away: follow then
    // drops its connections and rebuild clears the snapshot.
    state_ = qobject_cast<AppState*>(state);
    follow();
}
QObject* SourceScopeView::filter() const { return filter_; }
void SourceScopeView::setFilter(QObject* filter) {
    if (filter_ == filter) return;
    filter_ = qobject_cast<LibraryFilter*>(filter);
    follow();
}
QObject* SourceScopeView::settings() const { return settings_; }
void SourceScopeView::setSettings(QObject* settings) {
    if (settings_ == settings) return;
    settings_ = qobject_cast<AppSettings*>(settings);
    follow();
}
QObject* SourceScopeView::artistsPass() const { return pass_; }
void SourceScopeView::setArtistsPass(QObject* pass) {
    if (pass_ == pass) return;
    pass_ = qobject_cast<ArtistsPass*>(pass);
    follow();
}
// The query is no watched object, so a rebuild is enough and the connections stay. It is stored as
// typed; rebuild and foldable trim it themselves.
void SourceScopeView::setQuery(const QString& query) {
    if (query_ == query) return;
    query_ = query;
    rebuild();
}

void SourceScopeView::follow() {
    // The old connections go first. Without this, each call would add another set, and one
    // notification would rebuild several times.
    for (const QMetaObject::Connection& watch : watches_) disconnect(watch);
    watches_.clear();
    local_ = nullptr;
    if (state_) {
        watches_.append(connect(state_, &AppState::changed, this, [this] {
            // The app state may have got another folder library. Its signal then has to be
            // connected in place of the old one, which takes a full follow and not just a rebuild.
            if (state_ && local_ != state_->folders()) follow();
            else rebuild();
        }));
        local_ = state_->folders();
        // `local_` is held as a plain QObject, so it is cast back here. Without a folder library
        // the cast gives null and nothing is connected.
        if (auto* local = qobject_cast<LocalBackend*>(local_.data()))
            watches_.append(connect(local, &LocalBackend::changed, this, &SourceScopeView::rebuild));
    }
    if (filter_) watches_.append(connect(filter_, &LibraryFilter::changed, this, &SourceScopeView::rebuild));
    if (settings_) watches_.append(connect(settings_, &AppSettings::changed, this, &SourceScopeView::rebuild));
    if (pass_) watches_.append(connect(&pass_->quiet(), &ArtistsPassQuiet::changed, this, &SourceScopeView::rebuild));
    // Emitted before the rebuild, so a handler of this signal sees the new inputs beside the old
    // snapshot; `changed` follows once the snapshot is new.
    Q_EMIT inputsChanged();
    rebuild();
}

QList<ks::Library> SourceScopeView::libraries() const {
    const CombinedBackend* combined = state_ ? state_->library() : nullptr;
    return combined ? combined->libraries() : QList<ks::Library>();
}

// A saved list wins over the defaults even when it is empty, because an empty list means that all
// groups were closed, while no list means that nothing was saved yet.
QSet<QString> SourceScopeView::openSet() const {
    if (settings_)
        if (const std::optional<QStringList> saved = settings_->openSourceGroups())
            return QSet<QString>(saved->begin(), saved->end());
    return defaults_.value_or(QSet<QString>());
}

void SourceScopeView::rebuild() {
    const CombinedBackend* combined = state_ ? state_->library() : nullptr;
    // Without a library or a filter there is no scope to show. Everything is emptied, which also
    // makes `ready` false; only the default open groups are kept.
    if (!combined || !filter_) {
        model_.reset();
        summary_ = {};
        groupViews_.clear();
        groups_.clear();
        stops_.clear();
        noMatch_.clear();
        Q_EMIT changed();
        return;
    }
    const QList<ks::Library> all = combined->libraries();
    // The filter keeps a selection of libraries whose sources are down: the library waits on them.
    filter_->reconcile(all, downTags(*state_));
    // Built after the filter is reconciled, since the model reads the filter and should show the
    // settled selection.
    model_ = ScopeModel::of(*state_, *combined, *filter_, pass_);
    summary_ = model_->summary();
    // Taken from the whole model and not from the search result. A short model leaves the defaults
    // unset, so a menu that grows long later still gets them.
    if (model_->isLong() && !defaults_) defaults_ = defaultExpanded(model_->servers, model_->sources);
    // A short menu ignores the query, as it has no "filter" stop to edit it with. Text left over
    // from a long menu therefore cannot hide rows.
    const QString search = model_->isLong() ? query_.trimmed() : QString();
    groupViews_ = buildGroups(model_->servers, model_->sources, openSet(), search);

    // foldable reads `model_` through isLong, so it must be asked after the new model is in place.
    const bool canFold = foldable();
    groups_.clear();
    // The stops are the focus order of the menu, so they are appended in the order shown. A long
    // menu with one offline server may give "filter", "h:T", "x:T", "r:L", "f:all", "f:manage",
    // where T is the server's tag and L a library id. The prefixes keep a tag and a library id
    // apart even when their texts are equal.
    stops_.clear();
    if (model_->isLong()) stops_.append(QStringLiteral("filter"));
    for (const GroupView& group : groupViews_) {
        const ScopeServer& server = group.server;
        QVariantList rows;
        for (const ScopeSource& row : group.rows) rows.append(rowMap(row));
        groups_.append(QVariantMap{
            {QStringLiteral("tag"), server.tag},
            {QStringLiteral("name"), server.name},
            {QStringLiteral("kind"), sourceKindName(server.kind)},
            {QStringLiteral("kindLabel"), sourceKindLabel(server.kind).value_or(QString())},
            {QStringLiteral("mark"), sourceKindMark(server.kind).value_or(QString())},
            {QStringLiteral("offline"), server.offline()},
            {QStringLiteral("retrying"), server.retrying},
            {QStringLiteral("needsSignIn"), server.needsSignIn},
            {QStringLiteral("issueTitle"), issueTitle(server.downSince)},
            {QStringLiteral("issue"), server.issue.value_or(describeIssue(std::nullopt))},
            {QStringLiteral("address"), server.address.value_or(QString())},
            {QStringLiteral("count"), group.count()},
            {QStringLiteral("onCount"), group.onCount},
            {QStringLiteral("total"), group.total},
            {QStringLiteral("expanded"), group.expanded},
            {QStringLiteral("foldable"), canFold},
            {QStringLiteral("showsIssue"), group.showsIssue},
            {QStringLiteral("accessibleName"), headerName(server)},
            {QStringLiteral("rows"), rows},
        });
        stops_.append(QStringLiteral("h:") + server.tag);
        if (group.showsIssue) stops_.append(QStringLiteral("x:") + server.tag);
        for (const ScopeSource& row : group.rows) stops_.append(QStringLiteral("r:") + row.id);
    }
    stops_.append(QStringLiteral("f:all"));
    if (model_->hasFolders) stops_.append(QStringLiteral("f:rescan"));
    stops_.append(QStringLiteral("f:manage"));
    // The message appears only when a search left no group; a scope that is empty without a search
    // gets no text here.
    noMatch_ = groupViews_.isEmpty() && !search.isEmpty()
                   ? QStringLiteral("No sources match \u201c") + search + QStringLiteral("\u201d")
                   : QString();
    // Emitted last, so that readers find the groups, the stops and the summary from the same
    // build.
    Q_EMIT changed();
}

QVariantList SourceScopeView::dots() const {
    QVariantList list;
    for (const QColor& colour : summary_.dots) list.append(colour);
    return list;
}

QVariantList SourceScopeView::tipRows() const {
    QVariantList list;
    for (const ScopeTipRow& row : summary_.tipRows)
        list.append(QVariantMap{{QStringLiteral("color"), row.color},
                                {QStringLiteral("name"), row.name},
                                {QStringLiteral("origin"), row.origin}});
    return list;
}

// No selection in the filter counts as everything on; without a filter the answer is false. This
// and folderScan ask their owners directly instead of the snapshot, and rely on follow having tied
// those owners' signals to `changed`.
bool SourceScopeView::allOn() const { return filter_ && !filter_->selected(); }

bool SourceScopeView::folderScan() const {
    const LocalBackend* local = state_ ? state_->folders() : nullptr;
    return local && local->scanning();
}

// Finds the library by its id in the current list and does nothing for an id that is gone. `all`
// is a copy, so it stays valid if the filter's notification rebuilds the view during the call.
void SourceScopeView::toggle(const QString& libraryId) {
    if (!filter_) return;
    const QList<ks::Library> all = libraries();
    for (const ks::Library& library : all)
        if (library.id == libraryId) return filter_->toggle(library, all);
}

void SourceScopeView::only(const QString& libraryId) {
    if (!filter_) return;
    const QList<ks::Library> all = libraries();
    for (const ks::Library& library : all)
        if (library.id == libraryId) return filter_->only({library}, all);
}

// Goes through the model's sources and not the shown groups, so a search does not narrow the
// choice: with one of three libraries visible, all three are selected.
void SourceScopeView::onlyGroup(const QString& tag) {
    if (!filter_ || !model_) return;
    const QList<ks::Library> all = libraries();
    QList<ks::Library> chosen;
    for (const ScopeSource& row : model_->sources) {
        if (row.tag != tag) continue;
        for (const ks::Library& library : all)
            if (library.id == row.id) chosen.append(library);
    }
    // The filter is called only after the loop, because its notification can replace the `model_`
    // being walked. A group without libraries leaves the selection alone.
    if (!chosen.isEmpty()) filter_->only(chosen, all);
}

bool SourceScopeView::foldable() const { return isLong() && query_.trimmed().isEmpty(); }

void SourceScopeView::setOpen(const QString& tag, bool open) {
    // While a search or a short menu decides what is open, a click must not overwrite the saved
    // choice.
    if (!foldable() || !settings_) return;
    bool expanded = false;
    for (const GroupView& group : groupViews_)
        if (group.server.tag == tag) expanded = group.expanded;
    // Saves nothing when the group is already in the wanted state. A tag with no group counts as
    // closed.
    if (expanded == open) return;
    const QSet<QString> defaults = defaults_.value_or(QSet<QString>());
    QStringList list(defaults.begin(), defaults.end());
    // A QSet has no fixed order, so the list is sorted to hand the settings the same order for the
    // same groups.
    std::sort(list.begin(), list.end());
    ks::runDetached(settings_->setSourceGroupOpen(tag, open, list), QStringLiteral("source group not saved: "));
}

void SourceScopeView::toggleOpen(const QString& tag) {
    // Returning straight from the call ends the loop, so it never goes on over a `groupViews_`
    // that a rebuild has replaced.
    for (const GroupView& group : groupViews_)
        if (group.server.tag == tag) return setOpen(tag, !group.expanded);
}

void SourceScopeView::retry(const QString& tag) {
    if (!state_) return;
    // A server that is already connecting is left alone, so repeated clicks do not start a second
    // attempt.
    if (ServerSource* source = state_->serverByTag(tag); source && !source->connecting)
        ks::runDetached(state_->retryServer(source), QStringLiteral("retrying a server failed: "));
}

void SourceScopeView::rescan() {
    if (state_) ks::runDetached(state_->rescanFolders(), QStringLiteral("rescanning the folders failed: "));
}

void SourceScopeView::selectAll() {
    if (filter_) filter_->selectAll();
}

void SourceScopeView::copyText(const QString& text) const {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

QString SourceScopeView::stepFrom(const QString& key, int step) const {
    const qsizetype at = stops_.indexOf(key);
    if (at < 0 || stops_.isEmpty()) return key;
    // With five stops, stepping 4 on from index 3 ends at index 4, and stepping 9 back ends at 0.
    return stops_.at(std::clamp<qsizetype>(at + step, 0, stops_.size() - 1));
}

// After a full build this is the first group's header, or "f:all" when there are no groups.
QString SourceScopeView::firstStop() const {
    for (const QString& stop : stops_)
        if (stop != QLatin1String("filter")) return stop;
    return QString();
}

QString SourceScopeView::lastStop() const {
    for (auto it = stops_.rbegin(); it != stops_.rend(); ++it)
        if (*it != QLatin1String("filter")) return *it;
    return QString();
}

QString SourceScopeView::cutLine2(const QFont& font, double width) const {
    // The `app::` is needed: inside the class the plain name finds this method, which hides the
    // free function. The callback measures with lineWidth, so the cut follows the font in use.
    return app::cutLine2(summary_.line2, summary_.offlineSuffix,
                         [&](const QString& text) { return lineWidth(text, font) <= width; });
}

QString SourceScopeView::fitPath(const QString& address, const QFont& font, double width) const {
    return middleTruncatePath(address, [&](const QString& text) { return lineWidth(text, font) <= width; });
}

QRectF SourceScopeView::cardPlace(const QRectF& switcher, const QSizeF& card, const QSizeF& overlay, bool collapsed) const {
    return hoverCardPlace(switcher, card, overlay, collapsed);
}

QRectF SourceScopeView::menuPlace(const QRectF& anchor, const QSizeF& window) const {
    return sourceMenuPlace(anchor, window);
}

} // namespace app
