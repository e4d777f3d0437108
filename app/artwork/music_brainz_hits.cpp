/*
 * Turns MusicBrainz search answers into ranked hits by grading the names here and using the
 * service's score only between equal grades. Entries that do not match are dropped, and orderHits
 * sorts the rest. For albums both title and artist must match, where the artist may match the
 * whole credit or a single name in it.
 */
#include "app/artwork/music_brainz_hits.h"

#include "app/artwork/answer_reading.h"
#include "app/artwork/fold_name.h"

#include <algorithm>

namespace app {

namespace {

// `artist` is folded already.
NameMatch creditMatch(const QString& artist, const nlohmann::json* credits, const QString& written) {
    // The whole credit is graded first, so a search for "A & B" can match as one name even when
    // neither part does.
    NameMatch grade = matchFolded(artist, foldName(written));
    if (!credits || !credits->is_array()) return grade;
    // A name that is the whole written credit (one artist) was graded above.
    const auto gradeOf = [&artist, &written](const QString& name) {
        // Returning none leaves the grade found so far in place, so a name already compared is not
        // folded and matched twice.
        return name == written ? NameMatch::none : matchFolded(artist, foldName(name));
    };
    for (const nlohmann::json& credit : *credits) {
        // A credit can print a name that differs from the artist's own, so both are tried and the
        // better grade counts.
        if (const std::optional<QString> name = answer::textIf(answer::member(credit, "name")))
            grade = better(grade, gradeOf(*name));
        if (const std::optional<QString> name = answer::textIf(answer::at(credit, {"artist", "name"})))
            grade = better(grade, gradeOf(*name));
    }
    return grade;
}

template <typename Hit>
void orderHits(QList<Hit>& hits) {
    // The sort is stable: hits equal in both grade and score keep the order of the answer.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        if (a.grade != b.grade) return a.grade > b.grade;
        return a.score > b.score;
    });
}

} // namespace

// Rebuilds the credit as printed: "A" with the join phrase " feat. " followed by "B" gives "A
// feat. B". The artist's own name stands in where the credit has none.
QString creditName(const nlohmann::json& credits) {
    QString written;
    if (!credits.is_array()) return written;
    for (const nlohmann::json& credit : credits) {
        const nlohmann::json& one = answer::object(credit);
        std::optional<QString> name = answer::text(one, "name");
        if (!name) {
            const nlohmann::json* artist = answer::member(one, "artist");
            if (artist) name = answer::text(*artist, "name");
        }
        written += name.value_or(QString());
        written += answer::text(one, "joinphrase").value_or(QString());
    }
    return written;
}

QList<ArtistHit> rankArtists(const nlohmann::json& answer, const QString& name) {
    QList<ArtistHit> hits;
    const nlohmann::json* artists = answer::list(answer, "artists");
    if (!artists) return hits;
    for (const nlohmann::json& element : *artists) {
        const nlohmann::json& artist = answer::object(element);
        const QString artistName = answer::text(artist, "name").value_or(QString());
        const QString sortName = answer::text(artist, "sort-name").value_or(QString());
        // Either form may match, so a search for "Doe, Jane" can succeed through the sort name.
        const NameMatch grade = better(matchName(name, artistName), matchName(name, sortName));
        if (grade == NameMatch::none) continue;
        std::optional<QString> disambiguation = answer::text(artist, "disambiguation");
        // An empty text would leave a bare separator in the caption that artistPhotos builds.
        if (disambiguation && disambiguation->isEmpty()) disambiguation.reset();
        hits.append(ArtistHit{answer::requiredText(artist, "id"), artistName, disambiguation,
                              answer::score(artist, "score"), valueOf(grade)});
    }
    orderHits(hits);
    return hits;
}

QList<AlbumHit> rankAlbums(const nlohmann::json& answer, const QString& album, const QString& artist) {
    QList<AlbumHit> hits;
    // The searched names are folded once, not once a release group.
    const QString stripped = foldName(stripEdition(album));
    const QString wholeTitle = foldName(album);
    const QString artistFolded = foldName(artist);
    const bool anyArtist = artist.trimmed().isEmpty();
    const nlohmann::json* groups = answer::list(answer, "release-groups");
    if (!groups) return hits;
    for (const nlohmann::json& element : *groups) {
        const nlohmann::json& group = answer::object(element);
        const QString title = answer::text(group, "title").value_or(QString());
        const nlohmann::json* credits = answer::member(group, "artist-credit");
        const QString written = credits && credits->is_array() ? creditName(*credits) : QString();
        const QString titleFolded = foldName(title);
        // The title is tried with and without its edition, since the release group may be named
        // either way.
        const NameMatch titleGrade = better(matchFolded(stripped, titleFolded), matchFolded(wholeTitle, titleFolded));
        if (titleGrade == NameMatch::none) continue;
        // With no artist searched, each group gets the same share here, so the title alone decides
        // the grade.
        const NameMatch artistGrade = anyArtist ? NameMatch::exact : creditMatch(artistFolded, credits, written);
        if (artistGrade == NameMatch::none) continue;
        std::optional<QString> year;
        // "1997-05-21" gives "1997"; a date shorter than four characters gives no year.
        if (const std::optional<QString> date = answer::text(group, "first-release-date"); date && date->size() >= 4)
            year = date->left(4);
        hits.append(AlbumHit{answer::requiredText(group, "id"), title, year, answer::score(group, "score"),
                             valueOf(titleGrade) + valueOf(artistGrade)});
    }
    orderHits(hits);
    return hits;
}

} // namespace app
