// The items of MP4 metadata atoms (M4A, M4B, MP4).
#include "ks_core/tags/tag_items.h"

#include "ks_core/tags/tag_values.h"

#include <taglib/mp4coverart.h>
#include <taglib/mp4item.h>
#include <taglib/mp4tag.h>

namespace ks::tag_items {
namespace {

// Marks the atoms that the constructor gathers into freeform_; the others are looked up by their
// atom name on demand.
const QString freeformPrefix = QStringLiteral("----:");

// Lookup layer over one tag: plain atoms are read from the tag at each call, while freeform atoms
// are collected once, on construction. It keeps only a reference to the tag, so it must not
// outlive it; readMp4 uses it as a local.
class Mp4Items {
public:
    explicit Mp4Items(const TagLib::MP4::Tag& tag) : tag_(tag) {
        // Freeform atoms are "----:<mean>:<name>"; only the name counts.
        for (const auto& [key, item] : tag_.itemMap()) {
            const QString name = fromTagLib(key);
            // Cutting after the last colon turns "----:mean:MOOD" into "MOOD", so atoms that
            // differ only in their middle part are added under the same name.
            if (name.startsWith(freeformPrefix)) freeform_.add(name.mid(name.lastIndexOf(QLatin1Char(':')) + 1), textsOf(item));
        }
    }

    bool has(const char* atom) const { return tag_.contains(keyOf(atom)); }
    TagLib::MP4::Item item(const char* atom) const { return tag_.item(keyOf(atom)); }

    // The first value that cleanAll leaves. An atom whose values all drop out there reads like a
    // missing atom, which lets callers go on to their next source.
    std::optional<QString> text(const char* atom) const {
        const QStringList all = texts(atom);
        if (all.isEmpty()) return std::nullopt;
        return all.first();
    }
    QStringList texts(const char* atom) const {
        if (!has(atom)) return {};
        return tag_values::cleanAll(textsOf(item(atom)));
    }
    // A number atom, or a text atom that holds a number.
    std::optional<int> number(const char* atom) const {
        if (!has(atom)) return std::nullopt;
        // Text decides alone when there is any: if no number can be taken from it, the integer
        // form is not tried.
        if (auto value = text(atom)) return tag_values::leadingPositiveInteger(*value);
        const int value = item(atom).toInt();
        // Zero and negative numbers count as not set.
        if (value <= 0) return std::nullopt;
        return value;
    }
    // Keeps a missing atom apart from one that says false; the choice of a default is left to the
    // caller.
    std::optional<bool> flag(const char* atom) const {
        if (!has(atom)) return std::nullopt;
        return item(atom).toBool();
    }

    const KeyedValues& freeform() const { return freeform_; }

    static QStringList textsOf(const TagLib::MP4::Item& item) {
        // The namespace has to be spelled out, because this member hides the function of the same
        // name.
        QStringList values = tag_items::textsOf(item.toStringList());
        // Items without string values may hold raw bytes instead; each byte vector becomes one
        // value, read as UTF-8.
        if (values.isEmpty()) {
            for (const auto& bytes : item.toByteVectorList())
                values.append(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())));
        }
        return values;
    }

private:
    // MP4 atom names are Latin-1: "\251nam" is "©nam".
    static TagLib::String keyOf(const char* atom) { return TagLib::String(atom, TagLib::String::Latin1); }

    const TagLib::MP4::Tag& tag_;
    KeyedValues freeform_;
};

// One half of a "number of total" pair: an atom holding (3, 12) gives 3 when first is true and 12
// otherwise. A half of 0, as in (0, 12), gives no value.
std::optional<int> pairPart(const Mp4Items& items, const char* atom, bool first) {
    if (!items.has(atom)) return std::nullopt;
    const auto pair = items.item(atom).toIntPair();
    const int value = first ? pair.first : pair.second;
    if (value <= 0) return std::nullopt;
    return value;
}

std::vector<MetadataPicture> picturesOf(const Mp4Items& items) {
    std::vector<MetadataPicture> pictures;
    if (!items.has("covr")) return pictures;
    for (const auto& cover : items.item("covr").toCoverArtList()) {
        // JPEG is also the answer for a format not listed in the switch.
        QString mime = QStringLiteral("image/jpeg");
        switch (cover.format()) {
        case TagLib::MP4::CoverArt::PNG: mime = QStringLiteral("image/png"); break;
        case TagLib::MP4::CoverArt::BMP: mime = QStringLiteral("image/bmp"); break;
        case TagLib::MP4::CoverArt::GIF: mime = QStringLiteral("image/gif"); break;
        default: break;
        }
        const auto& data = cover.data();
        // The atom's covers carry no picture type here, so each gets 3, the type that the APE
        // reader gives to front covers. The bytes are copied, so the picture does not depend on
        // the tag afterwards.
        pictures.push_back({3, mime, QByteArray(data.data(), qsizetype(data.size()))});
    }
    return pictures;
}

} // namespace

// Most fields are overwritten even when their atom is missing, but credits and moods are appended
// to. Reading twice into the same metadata would therefore repeat them.
void readMp4(const TagLib::MP4::Tag& tag, bool withPictures, AudioMetadata& into) {
    const Mp4Items items(tag);
    const KeyedValues& freeform = items.freeform();

    into.title = items.text("\251nam");
    into.artist = items.text("\251ART");
    into.artists = itemNames(items.texts("\251ART"), freeform.all(QStringLiteral("ARTISTS")));
    into.album = items.text("\251alb");
    into.albumArtist = items.text("aART");
    into.albumArtists = itemNames(items.texts("aART"), freeform.all(QStringLiteral("ALBUMARTISTS")));
    into.compilation = items.flag("cpil");
    into.trackNumber = pairPart(items, "trkn", true);
    into.discNumber = pairPart(items, "disk", true);
    if (auto date = items.text("\251day")) into.year = tag_values::leadingPositiveInteger(*date);
    into.genres = items.texts("\251gen");
    // The freeform genre only stands in for a missing atom; the two are not merged.
    if (into.genres.isEmpty()) into.genres = freeform.all(QStringLiteral("GENRE"));

    if (withPictures) into.pictures = picturesOf(items);

    // Values other than 2 and 21 leave the kind open for the podcast flag below. A file marked 2
    // stays an audiobook even when that flag is set.
    if (items.has("stik")) {
        const int kind = items.item("stik").toByte();
        if (kind == 2) into.mediaKind = MediaKind::Audiobook;
        else if (kind == 21) into.mediaKind = MediaKind::Podcast;
    }
    if (!into.mediaKind && items.flag("pcst").value_or(false)) into.mediaKind = MediaKind::Podcast;
    into.podcastFeed = items.text("purl");
    into.episodeId = items.text("egid");
    into.description = items.text("ldes");
    if (!into.description) into.description = items.text("desc");

    readKeyedItems(freeform, {"MUSICBRAINZ ALBUM TYPE", "RELEASETYPE", "MUSICBRAINZ_ALBUMTYPE"}, into);

    // Both sources are added, atom values first. A composer named in both appears twice here;
    // creditsOf drops the repeat later.
    for (const auto& name : items.texts("\251wrt") + freeform.all(QStringLiteral("COMPOSER")))
        into.credits.push_back({QStringLiteral("composer"), name, std::nullopt});
    for (const auto& name : freeform.all(QStringLiteral("CONDUCTOR")))
        into.credits.push_back({QStringLiteral("conductor"), name, std::nullopt});
    for (const auto& name : freeform.all(QStringLiteral("LYRICIST")))
        into.credits.push_back({QStringLiteral("lyricist"), name, std::nullopt});

    into.work = items.text("\251wrk");
    into.movementName = items.text("\251mvn");
    // Stored as a double because fileTagsOf may also use it as the part number of a series.
    if (auto movement = items.number("\251mvi")) into.movementNumber = double(*movement);
    into.movementCount = items.number("\251mvc");
    into.grouping = items.text("\251grp");
    into.discSubtitle = freeform.first(QStringLiteral("DISCSUBTITLE"));

    // When ORIGINALDATE is present it decides alone: if it yields no year, ORIGINALYEAR is not
    // tried.
    if (freeform.has(QStringLiteral("ORIGINALDATE"))) {
        into.originalYear = tag_values::leadingFourDigitYear(*freeform.first(QStringLiteral("ORIGINALDATE")));
    } else if (auto original = freeform.first(QStringLiteral("ORIGINALYEAR"))) {
        into.originalYear = tag_values::leadingFourDigitYear(*original);
    }
    // One value may list several moods: "Calm;Warm" adds two. Moods of further values are added
    // behind them.
    for (const auto& value : freeform.all(QStringLiteral("MOOD")))
        into.moods.append(tag_values::cleanAll(value.split(QLatin1Char(';'))));
    into.comment = items.text("\251cmt");
    into.bpm = items.number("tmpo");
    into.label = freeform.firstOf({"LABEL", "PUBLISHER", "ORGANIZATION"});
}

} // namespace ks::tag_items
