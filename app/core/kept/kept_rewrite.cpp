/*
 * Turns a source's track or album into the one the combined library shows. Ids are mapped first,
 * then made-up split artists are put in, then kept values replace the source's, and last come the
 * new names given to made-up artists; each step works on the result of the one before, so the
 * order matters. Kept values are found by source id and raw id. The source lookup and the table of
 * renamed artists are cached in the object and rebuilt when the combined backend, its sources or,
 * for the names, the store's stamp changes.
 */
#include "app/core/kept/kept_rewrite.h"

#include "app/core/combined/combined_backend.h"
#include "app/core/kept/tag_store.h"
#include "ks_core/names.h"

#include <algorithm>
#include <array>

namespace app {
namespace {

using Field = ks::MetadataField;

std::optional<QString> mapped(const std::optional<QString>& id, const IdMapper& mapId) {
    if (!id) return std::nullopt;
    return mapId(*id);
}

QList<ks::ArtistRef> mapped(QList<ks::ArtistRef> refs, const IdMapper& mapId) {
    for (ks::ArtistRef& ref : refs) ref.id = mapped(ref.id, mapId);
    return refs;
}

QList<ks::Credit> mapped(QList<ks::Credit> credits, const IdMapper& mapId) {
    // Most credits carry no id: the list is copied only when one does.
    const auto withId = [](const ks::Credit& credit) { return credit.id.has_value(); };
    if (std::none_of(credits.cbegin(), credits.cend(), withId)) return credits;
    for (ks::Credit& credit : credits) credit.id = mapped(credit.id, mapId);
    return credits;
}

// Makes a missing text and a blank one the same. For a title this leaves the source's title in
// place; for fields set under has(), such as grouping, it clears what the source gave.
std::optional<QString> nonBlank(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

QString foldedName(const QString& text) { return ks::nameKey(text); }

QString madeUpIdOf(const QString& name, const QString& libraryId) { return ids::madeUpArtistId(libraryId, name); }

// The words that join two names in an artist line ("Ann feat. Bo", "Ann x Bo").
const std::array<QLatin1StringView, 8> joiningWords{
    QLatin1StringView("feat."), QLatin1StringView("feat"), QLatin1StringView("ft."),  QLatin1StringView("ft"),
    QLatin1StringView("featuring"), QLatin1StringView("with"), QLatin1StringView("x"), QLatin1StringView("and")};

// These part names even without spaces around them, as in "Ann/Bo", while a joining word counts
// only between spaces.
bool isSeparator(QChar c) {
    return c == QLatin1Char(';') || c == QLatin1Char(',') || c == QLatin1Char('/') || c == QLatin1Char('+') ||
           c == QLatin1Char('&');
}

// Whether a name may start at `at`: at the start of the line, after a separator and optional
// spaces, or after a joining word standing between spaces.
bool startsName(const QString& line, qsizetype at) {
    if (at == 0) return true;
    qsizetype end = at;
    while (end > 0 && line[end - 1].isSpace()) --end;
    if (end > 0 && isSeparator(line[end - 1])) return true;
    if (end == at) return false; // a joining word needs a space after it
    const QStringView before = QStringView(line).left(end);
    for (const QLatin1StringView word : joiningWords) {
        // In "Ann x Bo" with at = 6, before is "Ann x" and the character ahead of the "x" is a
        // space, so "Bo" starts a name. In "Max Bo" it is an "a", so the "x" joins nothing. The
        // size check keeps that index in range and rules out a line that begins with the word.
        if (before.size() <= word.size() || !before.endsWith(word, Qt::CaseInsensitive)) continue;
        if (before[before.size() - word.size() - 1].isSpace()) return true;
    }
    return false;
}

// Whether a name may end at `at`: at the end of the line, before optional spaces and a
// separator, or before spaces, a joining word and a space.
bool endsName(const QString& line, qsizetype at) {
    if (at == line.size()) return true;
    qsizetype start = at;
    while (start < line.size() && line[start].isSpace()) ++start;
    if (start < line.size() && isSeparator(line[start])) return true;
    if (start == at) return false;
    const QStringView after = QStringView(line).mid(start);
    for (const QLatin1StringView word : joiningWords) {
        // The mirror of startsName: after "Ann" in "Ann x Bo" the rest is "x Bo", with a space
        // behind the word, so the name ends there. In "Ann xavier" an "a" follows the "x", so it
        // does not.
        if (after.size() <= word.size() || !after.startsWith(word, Qt::CaseInsensitive)) continue;
        if (after[word.size()].isSpace()) return true;
    }
    return false;
}

// The credits of that role made from the names, reusing a credit of the same name.
QList<ks::Credit> creditsNamed(const QList<ks::Credit>& credits, ks::CreditRole role, const QStringList& names) {
    QList<ks::Credit> made;
    for (const QString& name : names) {
        const QString key = ks::caseFolded(name);
        const auto same = std::find_if(credits.cbegin(), credits.cend(), [&](const ks::Credit& credit) {
            return credit.role == role && foldedName(credit.name) == key;
        });
        // A credit found is reused whole, with its id and its own spelling; a new one has just the
        // role and the name.
        made.append(same != credits.cend() ? *same : ks::Credit{role, name, std::nullopt, std::nullopt});
    }
    return made;
}

} // namespace

KeptRewrite::KeptRewrite(const TagStore* store, const SplitArtistsLayer* splits) : store_(store), splits_(splits) {}

// Remembers the last lookup, as many items of one source tend to be rewritten in a row. That a tag
// has no source is remembered too. The pointer refers to a member that the next call with another
// tag changes, so it must be used at once.
const QString* KeptRewrite::sourceIdOf(const CombinedBackend& combined, const QString& tag) const {
    if (sourceOf_ != &combined || sourceGeneration_ != combined.sourcesGeneration() || sourceTag_ != tag) {
        ks::MusicBackend* source = tag == openedTag ? nullptr : combined.byTag(tag);
        sourceId_ = source ? std::optional<QString>(source->sourceId()) : std::nullopt;
        sourceOf_ = &combined;
        sourceGeneration_ = combined.sourcesGeneration();
        sourceTag_ = tag;
    }
    return sourceId_ ? &*sourceId_ : nullptr;
}

// Passes on the store's own pointer without a copy, for use within one rewrite; kept() is the one
// that copies.
const Kept* KeptRewrite::keptIn(const CombinedBackend& combined, const QString& tag, ks::ItemKind kind,
                                const QString& rawId) const {
    if (!store_ || store_->isEmpty()) return nullptr;
    const QString* sourceId = sourceIdOf(combined, tag);
    return sourceId ? store_->find(*sourceId, kind, rawId) : nullptr;
}

std::optional<Kept> KeptRewrite::kept(const CombinedBackend& combined, const QString& tag, ks::ItemKind kind,
                                      const QString& rawId) const {
    const Kept* found = keptIn(combined, tag, kind, rawId);
    if (!found) return std::nullopt;
    return *found;
}

ks::Track KeptRewrite::track(const CombinedBackend& combined, const ks::Track& track, const QString& tag) const {
    const Kept* own = keptIn(combined, tag, ks::ItemKind::track, track.id);
    // The store is asked with the source's raw album id, before any id is mapped.
    const Kept* album = track.albumId ? keptIn(combined, tag, ks::ItemKind::album, *track.albumId) : nullptr;
    return rewritten(combined, track, combined.recentTagger(tag), own, album);
}

ks::Album KeptRewrite::album(const CombinedBackend& combined, const ks::Album& album, const QString& tag) const {
    return rewritten(combined, album, combined.recentTagger(tag), keptIn(combined, tag, ks::ItemKind::album, album.id));
}

// A track takes its own kept values first and falls back on those of its album for just three
// fields: album artist, album title and original year.
ks::Track KeptRewrite::rewritten(const CombinedBackend& combined, const ks::Track& source, const IdMapper& mapId,
                                 const Kept* own, const Kept* album) const {
    ks::Track shown = source;
    shown.albumId = mapped(source.albumId, mapId);
    std::optional<QString> artistId = mapped(source.artistId, mapId);
    const QString libraryId = mapId(source.library.id);

    QList<ks::ArtistRef> albumArtists = mapped(source.albumArtists, mapId);
    // Most tracks credit the same artists as their album: the mapped list is then shared, not made twice.
    QList<ks::ArtistRef> artists = source.artists == source.albumArtists ? albumArtists : mapped(source.artists, mapId);
    // Splitting comes before the kept values, so that a kept name can be matched to a split artist
    // and take over its id.
    if (splits_) albumArtists = splits_->albumArtists(albumArtists, artistId, libraryId);
    if (splits_) artists = splits_->trackArtists(artists, artistId, source.artistName, libraryId);
    QList<ks::Credit> credits = mapped(source.contributors, mapId);
    if (splits_) credits = splits_->creditsApart(credits, libraryId);

    QString title = source.title;
    QString artistLine = source.artistName;
    std::optional<QString> albumArtistLine = source.albumArtist;
    QString albumTitle = source.albumTitle;

    if (own || album) {
        if (own)
            if (const std::optional<QString> kept = nonBlank(own->text(Field::title))) title = *kept;

        if (own) {
            const QStringList names = own->names(Field::artist);
            if (!names.isEmpty()) {
                QList<ks::ArtistRef> refs = artists;
                if (refs.isEmpty()) {
                    // artistId belongs to the album artist. It is given to the track's artist only
                    // when both lines are the same or there is no album artist: "Ann" on an album
                    // by "Various" gets no id.
                    const bool sameAsAlbum = !source.albumArtist || source.artistName == *source.albumArtist;
                    refs.append({source.artistName, sameAsAlbum ? artistId : std::nullopt});
                }
                const Named made = named(names, source.artistName, refs);
                artistLine = made.line;
                artists = made.refs;
            }
        }

        QStringList albumArtistNames;
        // A kept album artist of the track shuts out the album's even when its list of names is
        // empty; the source's album artist then stays.
        if (own && own->has(Field::albumArtist)) {
            albumArtistNames = own->names(Field::albumArtist);
        } else if (album) {
            albumArtistNames = album->names(Field::albumArtist);
        }
        if (!albumArtistNames.isEmpty()) {
            const QString line = source.albumArtist.value_or(source.artistName);
            QList<ks::ArtistRef> refs = albumArtists;
            if (refs.isEmpty()) refs.append({line, artistId});
            const Named made = named(albumArtistNames, line, refs);
            albumArtistLine = made.line;
            albumArtists = made.refs;
            // May become none: when the source does not know the first kept name, the old artist's
            // id must not stay beside the new name.
            artistId = made.firstId;
        }

        std::optional<QString> keptAlbum;
        if (own && own->has(Field::album)) {
            keptAlbum = own->text(Field::album);
        } else if (album) {
            // The title kept for the album is what its tracks show as their album title. An empty
            // one changes nothing.
            if (const std::optional<QString> kept = album->text(Field::title)) keptAlbum = kept->trimmed();
        }
        if (keptAlbum && !keptAlbum->isEmpty()) albumTitle = *keptAlbum;

        // A kept narrator is shown as composer credits, but only when no composer is kept. A kept
        // field without names takes that role's credits away.
        if (own && own->has(Field::composer)) {
            credits = withRole(credits, ks::CreditRole::composer, own->names(Field::composer));
        } else if (own && own->has(Field::narrator)) {
            credits = withRole(credits, ks::CreditRole::composer,
                               ks::splitNames({own->text(Field::narrator).value_or(QString())}));
        }
        if (own && own->has(Field::conductor))
            credits = withRole(credits, ks::CreditRole::conductor, own->names(Field::conductor));
        if (own && own->has(Field::lyricist))
            credits = withRole(credits, ks::CreditRole::lyricist, own->names(Field::lyricist));
    }

    const QHash<QString, QString>& renamedTo = aliases(combined);
    if (!renamedTo.isEmpty()) {
        // Both lists add their renames here, so the two artist lines are changed by the same set,
        // including a rename found in just one of the lists.
        nlohmann::ordered_map<QString, QString> renames;
        artists = shownAs(artists, libraryId, renamedTo, renames);
        albumArtists = shownAs(albumArtists, libraryId, renamedTo, renames);
        if (!renames.empty()) {
            artistLine = lineShown(artistLine, renames);
            if (albumArtistLine) albumArtistLine = lineShown(*albumArtistLine, renames);
        }
    }

    shown.id = mapId(source.id);
    shown.title = title;
    shown.sortTitle = sortOf(own, source.sortTitle, title, title != source.title);
    shown.artistName = artistLine;
    shown.artists = artists;
    shown.albumTitle = albumTitle;
    shown.artistId = artistId;
    shown.albumArtist = albumArtistLine;
    shown.albumArtists = albumArtists;
    shown.contributors = credits;

    if (own) {
        // has() asks whether the field is kept, not whether it holds something, so a grouping kept
        // as blank shows as none and does not fall back on the source's.
        if (own->has(Field::trackNumber)) shown.index = own->whole(Field::trackNumber);
        if (own->has(Field::discNumber)) shown.discNumber = own->whole(Field::discNumber);
        if (own->has(Field::year)) shown.year = own->whole(Field::year);
        if (own->has(Field::genres)) shown.genres = own->names(Field::genres);
        if (own->has(Field::grouping)) shown.grouping = nonBlank(own->text(Field::grouping));
        if (own->has(Field::series)) shown.series = own->text(Field::series);
        if (own->has(Field::seriesPart)) shown.seriesPart = own->real(Field::seriesPart);
        if (own->has(Field::discSubtitle)) shown.discSubtitle = nonBlank(own->text(Field::discSubtitle));
        if (own->has(Field::moods)) shown.moods = own->names(Field::moods);
        if (own->has(Field::comment)) shown.comment = nonBlank(own->text(Field::comment));
        if (own->has(Field::bpm)) shown.bpm = own->whole(Field::bpm);
    }
    if (own && own->has(Field::originalYear)) {
        shown.originalYear = own->whole(Field::originalYear);
    } else if (album && album->has(Field::originalYear)) {
        shown.originalYear = album->whole(Field::originalYear);
    }

    shown.library = combined.library(source.library, mapId);
    shown.thumb = mapped(source.thumb, mapId);
    return shown;
}

// Takes the same steps in the same order as for a track, with one artist line and one list of
// artists.
ks::Album KeptRewrite::rewritten(const CombinedBackend& combined, const ks::Album& source, const IdMapper& mapId,
                                 const Kept* kept) const {
    ks::Album shown = source;
    QString title = source.title;
    if (kept)
        if (const std::optional<QString> keptTitle = nonBlank(kept->text(Field::title))) title = *keptTitle;

    std::optional<QString> artistId = mapped(source.artistId, mapId);
    const QString libraryId = mapId(source.library.id);
    QList<ks::ArtistRef> refs = mapped(source.artists, mapId);
    if (splits_) refs = splits_->albumArtists(refs, artistId, libraryId);

    QString line = source.artistName;
    if (kept && kept->has(Field::albumArtist)) {
        const QStringList names = kept->names(Field::albumArtist);
        if (!names.isEmpty()) {
            // Gives the matching below something to find when the source lists no artists. With
            // the line "Ann" and her id, the kept names "ann" and "Bo" become "ann" with that id
            // and "Bo" without one.
            if (refs.isEmpty()) refs.append({line, artistId});
            const Named made = named(names, line, refs);
            line = made.line;
            refs = made.refs;
            artistId = made.firstId;
        }
    }

    const QHash<QString, QString>& renamedTo = aliases(combined);
    if (!renamedTo.isEmpty()) {
        nlohmann::ordered_map<QString, QString> renames;
        refs = shownAs(refs, libraryId, renamedTo, renames);
        if (!renames.empty()) line = lineShown(line, renames);
    }

    shown.id = mapId(source.id);
    shown.title = title;
    shown.sortTitle = sortOf(kept, source.sortTitle, title, title != source.title);
    shown.artistName = line;
    shown.artistId = artistId;
    shown.artists = refs;
    if (kept) {
        if (kept->has(Field::compilation)) shown.compilation = kept->flag(Field::compilation);
        if (kept->has(Field::year)) shown.year = kept->whole(Field::year);
        if (kept->has(Field::genres)) shown.genres = kept->names(Field::genres);
        if (kept->has(Field::summary)) shown.summary = kept->text(Field::summary);
        if (kept->has(Field::narrator)) shown.narrator = kept->text(Field::narrator);
        if (kept->has(Field::series)) shown.series = kept->text(Field::series);
        if (kept->has(Field::seriesPart)) shown.seriesPart = kept->real(Field::seriesPart);
        if (kept->has(Field::releaseType)) shown.releaseType = nonBlank(kept->text(Field::releaseType));
        if (kept->has(Field::originalYear)) shown.originalYear = kept->whole(Field::originalYear);
        if (kept->has(Field::label)) shown.label = nonBlank(kept->text(Field::label));
    }
    shown.library = combined.library(source.library, mapId);
    shown.thumb = mapped(source.thumb, mapId);
    return shown;
}

// Maps the tagged id of a made-up artist to the name kept for it. The result refers to a cached
// member, which a later call may rebuild, so it is for use within one rewrite.
const QHash<QString, QString>& KeptRewrite::aliases(const CombinedBackend& combined) const {
    static const QHash<QString, QString> none;
    if (!store_ || store_->isEmpty()) return none;
    if (aliasesOf_ == &combined && aliasesStamp_ == store_->stamp() && aliasesSources_ == combined.sourcesGeneration())
        return aliases_;
    aliases_.clear();
    for (const CombinedBackend::TaggedSource& each : combined.sources()) {
        if (!ids::isServerTag(each.tag)) continue;
        for (const auto& [rawId, kept] : store_->itemsOf(each.source->sourceId(), ks::ItemKind::artist)) {
            // Only made-up artists are renamed here; kept titles of a source's other artists are
            // passed over.
            if (!rawId.startsWith(madeUpPrefix)) continue;
            const std::optional<QString> name = nonBlank(kept.text(Field::title));
            // A blank name makes no entry, so the artist goes on under its own name.
            if (name) aliases_.insert(ids::tag(each.tag, rawId), *name);
        }
    }
    aliasesOf_ = &combined;
    aliasesStamp_ = store_->stamp();
    aliasesSources_ = combined.sourcesGeneration();
    return aliases_;
}

KeptRewrite::Named KeptRewrite::named(const QStringList& keptNames, const QString& line,
                                      const QList<ks::ArtistRef>& refs) {
    QList<ks::ArtistRef> made;
    for (const QString& name : keptNames) {
        const QString key = ks::caseFolded(name);
        const auto same =
            std::find_if(refs.cbegin(), refs.cend(), [&](const ks::ArtistRef& ref) { return foldedName(ref.name) == key; });
        // Unlike creditsNamed, this keeps the spelling the user gave and takes just the id from
        // the source's artist. A name the source does not list gets no id.
        made.append({name, same != refs.cend() ? same->id : std::nullopt});
    }
    Named result;
    if (!made.isEmpty()) result.firstId = made.first().id;
    result.line = ks::artistLine(keptNames, line);
    // A single name is told by the line, and its id by firstId, so refs stays empty; the list is
    // filled from two names up.
    if (made.size() >= 2) result.refs = made;
    return result;
}

QList<ks::Credit> KeptRewrite::withRole(const QList<ks::Credit>& credits, ks::CreditRole role,
                                        const QStringList& names) {
    const QList<ks::Credit> made = creditsNamed(credits, role, names);
    QList<ks::Credit> result;
    // Composers go to the front of the credits, whatever place they had before.
    if (role == ks::CreditRole::composer) {
        result = made;
        for (const ks::Credit& credit : credits)
            if (credit.role != role) result.append(credit);
        return result;
    }
    const bool hasRole =
        std::any_of(credits.cbegin(), credits.cend(), [role](const ks::Credit& credit) { return credit.role == role; });
    if (!hasRole) return credits + made;
    bool placed = false;
    for (const ks::Credit& credit : credits) {
        if (credit.role != role) {
            result.append(credit);
        } else if (!placed) {
            // The new credits take the place of the first one with the role and the others with it
            // are dropped: composer A, conductor B, lyricist C, conductor D with the conductor E
            // becomes A, E, C.
            result.append(made);
            placed = true;
        }
    }
    return result;
}

QString KeptRewrite::sortOf(const Kept* kept, const QString& sourceSort, const QString& title, bool titleChanged) {
    if (kept && kept->has(Field::sortTitle)) {
        const QString sort = kept->text(Field::sortTitle).value_or(QString()).trimmed();
        // A sort title kept as blank means sorting by the title shown.
        return sort.isEmpty() ? title : sort;
    }
    // The source's sort title belongs to its own title. When "The Road", sorted as "Road, The", is
    // kept as "Rivers", it must sort as "Rivers".
    return titleChanged ? title : sourceSort;
}

QList<ks::ArtistRef> KeptRewrite::shownAs(const QList<ks::ArtistRef>& refs, const QString& libraryId,
                                          const QHash<QString, QString>& aliases,
                                          nlohmann::ordered_map<QString, QString>& renames) {
    if (aliases.isEmpty()) return refs;
    QList<ks::ArtistRef> shown = refs;
    for (ks::ArtistRef& ref : shown) {
        // An artist without an id is looked up by the id its name would have as a made-up artist
        // of this library, so the same name in another library is not renamed with it.
        const QString key = ref.id ? *ref.id : madeUpIdOf(ref.name, libraryId);
        const auto alias = aliases.constFind(key);
        // A name that stays the same is not noted, so renames remains empty and the artist lines
        // are left alone.
        if (alias == aliases.cend() || *alias == ref.name) continue;
        // Noted before the name is overwritten, because lineShown needs the old one to find it in
        // the line.
        renames[ref.name] = *alias;
        ref.name = *alias;
    }
    return shown;
}

// Replaces whole names only, in the order the renames were added, each on the result of the one
// before. With "Ann" renamed to "Anna", "Ann & Joann" becomes "Anna & Joann": the "ann" inside
// "Joann" follows an "o", so no name starts there.
QString KeptRewrite::lineShown(const QString& line, const nlohmann::ordered_map<QString, QString>& renames) {
    QString shown = line;
    for (const auto& [old, renamed] : renames) {
        // An empty text is found at any position and has no length to move the search on by.
        if (old.isEmpty()) continue;
        QString result;
        qsizetype from = 0;
        qsizetype at = shown.indexOf(old, 0, Qt::CaseInsensitive);
        while (at >= 0) {
            const qsizetype end = at + old.size();
            if (startsName(shown, at) && endsName(shown, end)) {
                result += QStringView(shown).mid(from, at - from);
                result += renamed;
                from = end;
                at = shown.indexOf(old, end, Qt::CaseInsensitive);
            } else {
                // Moves on by one character and leaves from where it was, so the text passed over
                // is copied with the next replacement or with the rest of the line.
                at = shown.indexOf(old, at + 1, Qt::CaseInsensitive);
            }
        }
        result += QStringView(shown).mid(from);
        shown = result;
    }
    return shown;
}

} // namespace app
