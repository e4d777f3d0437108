// The items of an ID3v2 tag (MP3, and the ID3v2 chunk of WAV and AIFF files).
#include "ks_core/tags/tag_items.h"

#include "ks_core/tags/tag_values.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/chapterframe.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v1genres.h>
#include <taglib/id3v2tag.h>
#include <taglib/textidentificationframe.h>

#include <algorithm>

namespace ks::tag_items {
namespace {

using TagLib::ID3v2::Frame;

// Looks up the frames of one tag by their four-letter id. It refers to the tag without copying it,
// so the tag must outlive this object and the frame lists it hands out.
class Id3Frames {
public:
    explicit Id3Frames(const TagLib::ID3v2::Tag& tag) : tag_(tag) {}

    // Gives null when the tag has no entry for the id; the list still belongs to the tag.
    const TagLib::ID3v2::FrameList* framesOf(const char* id) const {
        const auto& map = tag_.frameListMap();
        const auto found = map.find(TagLib::ByteVector(id));
        return found == map.end() ? nullptr : &found->second;
    }
    bool has(const char* id) const { return framesOf(id) && !framesOf(id)->isEmpty(); }

    // Every value of every frame with this id, cleaned.
    QStringList values(const char* id) const {
        QStringList values;
        if (const auto* frames = framesOf(id)) {
            for (const Frame* frame : *frames) values.append(valuesOf(*frame));
        }
        // Cleaning runs over the values of all frames together, so when it drops those of the
        // first frame, text() gives one from a later frame.
        return tag_values::cleanAll(values);
    }
    // The frame's text: its first value.
    std::optional<QString> text(const char* id) const {
        const QStringList all = values(id);
        if (all.isEmpty()) return std::nullopt;
        return all.first();
    }

    // A text frame gives one entry per field, other frames a single entry with their string form.
    // The entries are left uncleaned because pairsOf depends on their positions.
    static QStringList valuesOf(const Frame& frame) {
        if (const auto* text = dynamic_cast<const TagLib::ID3v2::TextIdentificationFrame*>(&frame))
            return textsOf(text->fieldList());
        return {fromTagLib(frame.toString())};
    }

private:
    const TagLib::ID3v2::Tag& tag_;
};

// TXXX frames by description; TagLib lists the description as the first field.
KeyedValues userTexts(const Id3Frames& frames) {
    KeyedValues keyed;
    const auto* list = frames.framesOf("TXXX");
    if (!list) return keyed;
    for (const Frame* frame : *list) {
        const auto* user = dynamic_cast<const TagLib::ID3v2::UserTextIdentificationFrame*>(frame);
        if (!user) continue;
        QStringList values = textsOf(user->fieldList());
        const QString description = fromTagLib(user->description());
        // The description is removed only where it really is the first field: the fields ARTISTS,
        // Ann, Bob under the description ARTISTS leave Ann and Bob.
        if (!values.isEmpty() && values.first() == description) values.removeFirst();
        QStringList split;
        // One field may hold several values separated by NUL, which become separate entries here.
        for (const auto& value : values) split.append(value.split(QChar(u'\0')));
        keyed.add(description, split);
    }
    return keyed;
}

QStringList genresOf(const QStringList& values) {
    QStringList genres;
    for (const auto& value : values) {
        bool numeric = false;
        const int index = value.toInt(&numeric);
        // A value that is entirely a number is looked up in the ID3v1 genre list, so "17" becomes
        // "Rock". Other texts, and numbers without a name in that list, stay as they are.
        if (numeric && index >= 0 && index < 256) {
            const QString name = fromTagLib(TagLib::ID3v1::genre(index));
            if (!name.isEmpty()) {
                genres.append(name);
                continue;
            }
        }
        genres.append(value);
    }
    return genres;
}

// Pairs of TIPL/IPLS (role, name) and TMCL (instrument, name) frames.
QList<std::pair<QString, QString>> pairsOf(const Id3Frames& frames, const char* id) {
    QList<std::pair<QString, QString>> pairs;
    if (const auto* list = frames.framesOf(id)) {
        for (const Frame* frame : *list) {
            // The raw values are needed here: if cleaning dropped an empty name, every later role
            // and name would shift by one.
            const QStringList values = Id3Frames::valuesOf(*frame);
            // A last value without a partner is ignored, so three values give one pair.
            for (qsizetype i = 0; i + 1 < values.size(); i += 2) pairs.append({values[i], values[i + 1]});
        }
    }
    return pairs;
}

std::vector<CreditEntry> creditsOf(const Id3Frames& frames) {
    std::vector<CreditEntry> credits;
    auto addAll = [&](const char* id, const char* role) {
        for (const auto& name : frames.values(id)) credits.push_back({QString::fromLatin1(role), name, std::nullopt});
    };
    addAll("TCOM", "composer");
    addAll("TPE3", "conductor");
    addAll("TEXT", "lyricist");
    for (const char* id : {"TIPL", "IPLS"}) {
        for (const auto& [roleText, nameText] : pairsOf(frames, id)) {
            const QString role = roleText.trimmed().toLower();
            // Stays empty for a role not listed below, which drops the pair.
            QString mapped;
            if (role == u"producer" || role == u"engineer" || role == u"arranger" || role == u"mixer") mapped = role;
            else if (role == u"mix") mapped = QStringLiteral("mixer");
            else if (role == u"dj-mix") mapped = QStringLiteral("other");
            const auto name = tag_values::clean(nameText);
            if (!mapped.isEmpty() && name) credits.push_back({mapped, *name, std::nullopt});
        }
    }
    // Here the first half of a pair is the instrument. A performer without a usable name is
    // dropped, while one without a usable instrument is kept with none.
    for (const auto& [instrument, nameText] : pairsOf(frames, "TMCL")) {
        if (const auto name = tag_values::clean(nameText))
            credits.push_back({QStringLiteral("performer"), *name, tag_values::clean(instrument)});
    }
    return credits;
}

std::optional<QString> commentOf(const Id3Frames& frames) {
    const auto* list = frames.framesOf("COMM");
    if (!list) return std::nullopt;
    for (const Frame* frame : *list) {
        const auto* comment = dynamic_cast<const TagLib::ID3v2::CommentsFrame*>(frame);
        if (!comment) continue;
        const QString description = fromTagLib(comment->description()).trimmed();
        // Comments with another description are passed over. The first remaining one in tag order
        // that still has text after cleaning wins.
        if (!description.isEmpty() && description.compare(u"comment", Qt::CaseInsensitive) != 0) continue;
        if (auto text = tag_values::clean(fromTagLib(comment->text()))) return text;
    }
    return std::nullopt;
}

std::vector<MetadataPicture> picturesOf(const Id3Frames& frames) {
    std::vector<MetadataPicture> pictures;
    if (const auto* list = frames.framesOf("APIC")) {
        for (const Frame* frame : *list) {
            const auto* picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(frame);
            if (!picture) continue;
            // This only refers to data of the frame; the QByteArray built below makes its own
            // copy, so the picture can outlive the tag.
            const auto& data = picture->picture();
            pictures.push_back({int(picture->type()), fromTagLib(picture->mimeType()),
                                QByteArray(data.data(), qsizetype(data.size()))});
        }
    }
    return pictures;
}

std::vector<MetadataChapter> chaptersOf(const Id3Frames& frames) {
    std::vector<MetadataChapter> chapters;
    if (const auto* list = frames.framesOf("CHAP")) {
        for (const Frame* frame : *list) {
            const auto* chapter = dynamic_cast<const TagLib::ID3v2::ChapterFrame*>(frame);
            if (!chapter) continue;
            QString title;
            const auto& titles = chapter->embeddedFrameList(TagLib::ByteVector("TIT2"));
            // A chapter without a usable embedded title is kept with an empty one.
            if (!titles.isEmpty()) title = tag_values::clean(fromTagLib(titles.front()->toString())).value_or(QString());
            // Chapters that start at the same time keep their tag order, as the sort below is
            // stable.
            chapters.push_back({qint64(chapter->startTime()), title});
        }
    }
    // CHAP frames may stand in any order in the tag.
    std::stable_sort(chapters.begin(), chapters.end(),
                     [](const auto& a, const auto& b) { return a.startMs < b.startMs; });
    return chapters;
}

} // namespace

void readId3v2(const TagLib::ID3v2::Tag& tag, bool withPictures, AudioMetadata& into) {
    const Id3Frames frames(tag);
    // The TXXX texts are gathered first because the lists of names, the work and the shared keyed
    // items all draw on them.
    const KeyedValues keyed = userTexts(frames);

    into.title = frames.text("TIT2");
    into.artist = frames.text("TPE1");
    // These fallbacks serve the artist line alone. The names below are checked against TPE1, so an
    // artist taken from TPE2 or TOPE gets no list of names.
    if (!into.artist) into.artist = frames.text("TPE2");
    if (!into.artist) into.artist = frames.text("TOPE");
    into.artists = listedNames(frames.values("TPE1"), keyed.all(QStringLiteral("ARTISTS")), frames.text("TPE1"));
    into.album = frames.text("TALB");
    into.albumArtist = frames.text("TPE2");
    into.albumArtists =
        listedNames(frames.values("TPE2"), keyed.all(QStringLiteral("ALBUMARTISTS")), frames.text("TPE2"));
    // Without the frame the field is left as it was; a frame with any text but "1", or with no
    // usable text, sets it to false.
    if (frames.has("TCMP")) into.compilation = frames.text("TCMP") == QStringLiteral("1");

    if (auto track = frames.text("TRCK")) into.trackNumber = tag_values::leadingPositiveInteger(*track);
    if (auto disc = frames.text("TPOS")) into.discNumber = tag_values::leadingPositiveInteger(*disc);
    auto date = frames.text("TDRC");
    // TYER is the year frame of ID3v2.3, which TDRC replaced in ID3v2.4; it is tried only when
    // TDRC gives no text.
    if (!date) date = frames.text("TYER");
    // A missing or unreadable date sets the year to 0 instead of leaving the field alone, as
    // readComments does without a DATE.
    into.year = date ? tag_values::leadingPositiveInteger(*date).value_or(0) : 0;
    into.genres = genresOf(frames.values("TCON"));

    // Skipping this when no pictures are wanted saves copying their data.
    if (withPictures) into.pictures = picturesOf(frames);
    into.chapters = chaptersOf(frames);

    // The presence of the frame is enough; its content is not looked at.
    if (frames.has("PCST")) into.mediaKind = MediaKind::Podcast;
    into.podcastFeed = frames.text("WFED");
    into.episodeId = frames.text("TGID");
    into.description = frames.text("TDES");

    readKeyedItems(keyed, {"MUSICBRAINZ ALBUM TYPE", "RELEASETYPE"}, into);
    into.credits = creditsOf(frames);

    into.movementName = frames.text("MVNM");
    // One text such as "2/4" supplies both the movement number and the count.
    if (auto movement = frames.text("MVIN")) {
        into.movementNumber = tag_values::leadingNumber(*movement);
        into.movementCount = tag_values::totalAfterSlash(*movement);
    }
    into.work = keyed.first(QStringLiteral("WORK"));
    // TIT1 is taken as the work only beside a movement frame, and a TXXX WORK goes before it. The
    // grouping below may use the same text: a tag with MVNM and TIT1 but neither WORK nor GRP1
    // gets TIT1 as both work and grouping.
    if (!into.work && (frames.has("MVNM") || frames.has("MVIN"))) into.work = frames.text("TIT1");
    into.grouping = frames.text("GRP1");
    if (!into.grouping) into.grouping = frames.text("TIT1");
    into.discSubtitle = frames.text("TSST");

    if (auto original = frames.text("TDOR")) into.originalYear = tag_values::leadingFourDigitYear(*original);
    // TORY is tried when TDOR is missing and also when no year can be read from it, unlike the
    // original date in readComments, where a present ORIGINALDATE rules out the other key.
    if (!into.originalYear) {
        if (auto original = frames.text("TORY")) into.originalYear = tag_values::leadingFourDigitYear(*original);
    }
    into.moods = frames.values("TMOO");
    into.comment = commentOf(frames);
    if (auto bpm = frames.text("TBPM")) into.bpm = tag_values::bpmOf(*bpm);
    into.label = frames.text("TPUB");
}

} // namespace ks::tag_items
