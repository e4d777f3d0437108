/*
 * Presents the connected servers, the local folders and the opened files as one library: ids
 * handed out carry a tag that names their source, and an id coming in is split into tag and raw id
 * to find that source again. The source table is replaced as a whole, which also discards layers
 * and snapshots built on the old one and asks for an index check. Switched-off libraries are held
 * by their combined ids and turned into per-source filters of raw ids. The opened files can be
 * reached by tag but are not in the source list, so listings and ability questions pass them by.
 */
#include "app/core/combined/combined_backend.h"

#include "ks_core/base/error.h"
#include "ks_core/slices.h"

#include <algorithm>

namespace app {
namespace {

const QString folderName = QStringLiteral("your folders");
const QString openedName = QStringLiteral("the files you opened");
const QString someServer = QStringLiteral("a server");

// After the sources change the index is checked this much later; after other triggers sooner.
constexpr qint64 checkAfterSourcesMs = 10'000;
constexpr qint64 checkAfterChangeMs = 5'000;

// False when there are no sources at all.
template <typename Test>
bool anySource(const QList<CombinedBackend::TaggedSource>& sources, Test test) {
    return std::any_of(sources.cbegin(), sources.cend(),
                       [&](const CombinedBackend::TaggedSource& each) { return test(*each.source); });
}

} // namespace

// Starts with no servers and no folders. The opened source is set only here, as setSources leaves
// it alone.
CombinedBackend::CombinedBackend(ks::MusicBackend* opened, const ks::Clock& clock, QObject* parent)
    : ks::MusicBackend(parent), clock_(clock), opened_(opened) {
    setSources(nullptr, {});
}

CombinedBackend::~CombinedBackend() = default;

ks::GoneError CombinedBackend::gone() { return ks::GoneError(QStringLiteral("The library closed before it answered.")); }

// Case is dropped on both sides before the comparison, so "Bee" and "bee" rank as equal.
int CombinedBackend::cmp(const QString& a, const QString& b) { return ks::detail::compareUnits(a.toLower(), b.toLower()); }

// Pointers are stored without taking ownership, so the caller has to replace the sources before
// deleting one.
void CombinedBackend::setSources(ks::MusicBackend* local, const QList<TaggedSource>& servers) {
    nlohmann::ordered_map<QString, ks::MusicBackend*> byTag;
    // If a tag comes twice, the later source wins but keeps the earlier one's place. Order
    // matters, because the first server decides the display name and tag writing.
    for (const TaggedSource& server : servers) byTag[server.tag] = server.source;
    servers_ = std::move(byTag);
    local_ = local;
    if (index_) {
        // Built from the new table, so this must follow its replacement. The index is given source
        // ids, not tags, and only those of servers.
        QSet<QString> serverIds;
        for (const auto& [tag, server] : servers_) serverIds.insert(server->sourceId());
        index_->keepStatesOf(serverIds);
    }
    layers_.clear();
    layersLoad_.reset();
    // Anything that noted the old number can tell that the sources have changed since.
    ++sourcesGeneration_;
    forgetKept(true);
    // forgetKept has just asked for a check after the shorter delay; asking here, after it, makes
    // the longer delay the last request.
    if (index_) index_->askCheck(checkAfterSourcesMs);
}

// Servers come first in their given order, then the folders if there are any. The list is a copy,
// but its pointers are valid only as long as the sources live.
QList<CombinedBackend::TaggedSource> CombinedBackend::sources() const {
    QList<TaggedSource> all;
    all.reserve(qsizetype(servers_.size()) + 1);
    for (const auto& [tag, server] : servers_) all.append({tag, server});
    if (local_) all.append({folderTag, local_});
    return all;
}

QList<ks::MusicBackend*> CombinedBackend::servers() const {
    QList<ks::MusicBackend*> all;
    for (const auto& [tag, server] : servers_) all.append(server);
    return all;
}

// Null means an unknown tag, or a known one with nothing behind it, such as the folder tag when no
// folders are set.
ks::MusicBackend* CombinedBackend::byTag(const QString& tag) const {
    if (tag == folderTag) return local_;
    if (tag == openedTag) return opened_;
    const auto found = servers_.find(tag);
    return found == servers_.end() ? nullptr : found->second;
}

// The opened files are added by hand, with a fixed id in place of their source's own.
nlohmann::ordered_map<QString, QString> CombinedBackend::sourceIds() const {
    nlohmann::ordered_map<QString, QString> ids;
    for (const TaggedSource& each : sources()) ids[each.tag] = each.source->sourceId();
    if (opened_) ids[openedTag] = QStringLiteral("opened");
    return ids;
}

// Opened files do not count: with nothing else connected the library is still empty.
bool CombinedBackend::isEmpty() const { return servers_.empty() && !local_; }

// Null both for an id without a tag and for a tag without a source; route throws in these cases
// instead.
ks::MusicBackend* CombinedBackend::ownerOf(const QString& id) const {
    const std::optional<QString> tag = tagOf(id);
    return tag ? byTag(*tag) : nullptr;
}

CombinedBackend::Route CombinedBackend::route(const QString& id) const {
    const std::optional<QString> tag = tagOf(id);
    ks::MusicBackend* source = tag ? byTag(*tag) : nullptr;
    if (!source) throw ks::Error(QStringLiteral("No connected source for ") + id);
    // Tested after the source, so a made-up id of a disconnected source is reported as a missing
    // source.
    if (isMadeUpArtist(id))
        throw ks::Error(id + QStringLiteral(" is an artist made up from a split, which no source has"));
    return {source, *tag, raw(id)};
}

QString CombinedBackend::nameOf(const QString& tag) const {
    if (tag == folderTag) return folderName;
    if (tag == openedTag) return openedName;
    const auto found = servers_.find(tag);
    if (found == servers_.end()) return someServer;
    const QString name = found->second->displayName();
    // A connected server with an empty name is called the same as an unknown one, so messages
    // never contain a blank.
    return name.isEmpty() ? someServer : name;
}

QString CombinedBackend::names(const QStringList& tags) const {
    QStringList named;
    for (const QString& tag : tags) named.append(nameOf(tag));
    return andList(named);
}

// The tag is captured by copy, so the mapper may outlive the argument.
IdMapper CombinedBackend::tagger(const QString& tag) {
    return [tag](const QString& rawId) { return ids::tag(tag, rawId); };
}

// Keeps a mapper for one tag only. The returned reference changes its meaning at the next call
// with another tag, so copy the mapper if it must last; a copy shares ownership of its RecentTags
// and goes on working.
const IdMapper& CombinedBackend::recentTagger(const QString& tag) const {
    if (!recentTags_ || recentTags_->tag() != tag) {
        const auto recent = std::make_shared<RecentTags>(tag);
        recentTags_ = recent;
        recentTagger_ = [recent](const QString& rawId) { return (*recent)(rawId); };
    }
    return recentTagger_;
}

// Names set for a combined id win over the source's own. The mapper must be that of the library's
// own source, or the lookup misses.
ks::Library CombinedBackend::library(const ks::Library& library, const IdMapper& mapId) const {
    const QString id = mapId(library.id);
    return {id, libraryNames_.value(id, library.name)};
}

// Expects the source's library with its raw id; an id that is already tagged would be tagged twice
// and not be found.
bool CombinedBackend::isOff(const QString& tag, const ks::Library& library) const {
    return offLibraries_.contains(ids::tag(tag, library.id));
}

// Gives the source's raw library ids to ask for. Unset means no limit and an empty set means
// nothing. With libraries 1, 2 and 3 of which 2 is off, no scope gives 1 and 3, and a scope of 1
// and 2 gives 1.
ks::LibraryFilter CombinedBackend::filterFor(const QString& tag, const ks::MusicBackend& source,
                                             const ks::LibraryFilter& scope) const {
    ks::LibraryFilter inScope;
    if (scope) {
        // Set even before a match is found: a scope that names only other sources must end as an
        // empty set, not as no limit.
        inScope.emplace();
        for (const QString& id : *scope)
            if (tagOf(id) == tag) inScope->insert(raw(id));
    }
    QSet<QString> off;
    for (const QString& id : offLibraries_)
        if (tagOf(id) == tag) off.insert(raw(id));
    if (off.isEmpty()) return inScope;
    QSet<QString> filter;
    if (inScope) {
        filter = *inScope;
    } else {
        // A filter can only name what is wanted, so leaving one library out means listing all the
        // others.
        for (const ks::Library& each : source.libraries()) filter.insert(each.id);
    }
    filter.subtract(off);
    return filter;
}

bool CombinedBackend::inScope(const ks::Library& library, const ks::LibraryFilter& scope) {
    return !scope || scope->contains(library.id);
}

// Only servers are reported; a folder, opened or unknown tag does nothing.
void CombinedBackend::unreachable(const QString& tag) {
    const auto found = servers_.find(tag);
    if (found != servers_.end() && onUnreachable_) onUnreachable_(found->second);
}

// Kept lists are dropped in either case; only with all do the snapshots go too and the index get a
// check.
void CombinedBackend::forgetKept(bool all) {
    Q_EMIT keptListsForgotten();
    if (!all) return;
    forgetSnapshots();
    if (index_) index_->askCheck(checkAfterChangeMs);
}

void CombinedBackend::forgetSnapshots() {
    // Raised before the signal, so listeners already see the new number.
    ++snapshotGeneration_;
    Q_EMIT snapshotsForgotten();
}

void CombinedBackend::serverChanged(ks::MusicBackend& source) {
    if (!index_) return;
    // The state is marked stale before the check is asked for, so the check finds it that way.
    index_->markStale(source.sourceId());
    index_->askCheck(checkAfterChangeMs);
}

// Sources "a" and "b" give "a+b". The order counts, and without sources the id is empty.
QString CombinedBackend::sourceId() const {
    QStringList ids;
    for (const TaggedSource& each : sources()) ids.append(each.source->sourceId());
    return ids.join(QLatin1Char('+'));
}

QString CombinedBackend::displayName() const {
    if (!servers_.empty()) return servers_.begin()->second->displayName();
    return local_ ? QStringLiteral("Local folders") : QStringLiteral("No sources");
}

QList<ks::Library> CombinedBackend::libraries() const {
    QList<ks::Library> all;
    for (const TaggedSource& each : sources()) {
        const IdMapper tagged = tagger(each.tag);
        for (const ks::Library& own : each.source->libraries()) {
            // Switched-off libraries are stored by combined id, so the raw id is tagged before the
            // test.
            if (offLibraries_.contains(tagged(own.id))) continue;
            all.append(library(own, tagged));
        }
    }
    return all;
}

// Also true without any server, so a library of folders alone counts as local.
bool CombinedBackend::isLocalConnection() const {
    return std::all_of(servers_.begin(), servers_.end(),
                       [](const auto& server) { return server.second->isLocalConnection(); });
}

// Codecs come in order of first appearance, each once: x, y from one server and y, z from the next
// give x, y, z. The folders are not asked.
QList<ks::StreamCodec> CombinedBackend::transcodeCodecs() const {
    QList<ks::StreamCodec> codecs;
    for (const auto& [tag, server] : servers_)
        for (const ks::StreamCodec codec : server->transcodeCodecs())
            if (!codecs.contains(codec)) codecs.append(codec);
    return codecs;
}

bool CombinedBackend::listsComposers() const {
    return anySource(sources(), [](const ks::MusicBackend& source) { return source.listsComposers(); });
}

// The first server alone decides; the folders are asked only when no server is connected.
bool CombinedBackend::writesTags() const {
    if (!servers_.empty()) return servers_.begin()->second->writesTags();
    return local_ && local_->writesTags();
}

// A yes means that at least one source can do it, not that the source of a particular item can.
// The same holds for the other abilities asked through anySource.
bool CombinedBackend::canMergeAlbums() const {
    return anySource(sources(), [](const ks::MusicBackend& source) { return source.canMergeAlbums(); });
}

bool CombinedBackend::canFixMatch() const {
    return anySource(sources(), [](const ks::MusicBackend& source) { return source.canFixMatch(); });
}

bool CombinedBackend::canSetBackground() const {
    return anySource(sources(), [](const ks::MusicBackend& source) { return source.canSetBackground(); });
}

bool CombinedBackend::canRemoveBackground() const {
    return anySource(sources(), [](const ks::MusicBackend& source) { return source.canRemoveBackground(); });
}

bool CombinedBackend::supportsPlaylistCovers() const {
    return anySource(sources(), [](const ks::MusicBackend& source) { return source.supportsPlaylistCovers(); });
}

bool CombinedBackend::canSetArtwork(ks::ItemKind kind) const {
    return anySource(sources(), [kind](const ks::MusicBackend& source) { return source.canSetArtwork(kind); });
}

bool CombinedBackend::canRemoveArtwork(ks::ItemKind kind) const {
    return anySource(sources(), [kind](const ks::MusicBackend& source) { return source.canRemoveArtwork(kind); });
}

// An id without a connected source falls back to the combined library itself, so there is always
// an object to refer to.
ks::MusicBackend& ownerFor(CombinedBackend& combined, const QString& id) {
    ks::MusicBackend* owner = combined.ownerOf(id);
    return owner ? *owner : combined;
}

// Each owner appears once, in order of first use. Several ids without a source share one entry,
// the combined library.
QList<ks::MusicBackend*> ownersFor(CombinedBackend& combined, const QStringList& ids) {
    QList<ks::MusicBackend*> owners;
    for (const QString& id : ids) {
        ks::MusicBackend* owner = &ownerFor(combined, id);
        if (!owners.contains(owner)) owners.append(owner);
    }
    return owners;
}

} // namespace app
