// The items of Vorbis comments (FLAC, Ogg Vorbis, Opus), and of the property maps in which TagLib
// gives APE, ASF and RIFF INFO tags under the same names.
#include "ks_core/tags/tag_items.h"

#include "ks_core/tags/tag_values.h"

#include <QRegularExpression>

namespace ks::tag_items {
namespace {

// "Name (instrument)" gives the name before the parentheses and the instrument inside them.
CreditEntry performerOf(const QString& value) {
    // Only the last parentheses count, and they must end the value: "Ann Lee (live) (piano)" gives
    // the name "Ann Lee (live)" and the instrument "piano".
    static const QRegularExpression withInstrument(QStringLiteral("^(.*\\S)\\s*\\(([^()]*)\\)$"));
    const auto match = withInstrument.match(value);
    if (match.hasMatch()) {
        if (auto instrument = tag_values::clean(match.captured(2)))
            return {QStringLiteral("performer"), match.captured(1).trimmed(), instrument};
    }
    // Also reached when cleaning leaves nothing of the instrument; the name then keeps its
    // parentheses.
    return {QStringLiteral("performer"), value, std::nullopt};
}

std::vector<CreditEntry> creditsOf(const KeyedValues& comments) {
    std::vector<CreditEntry> credits;
    // Credits come out grouped by role in this order, whatever the order in the tag, with
    // performers last. The lower-cased key serves as the role.
    for (const char* key : {"COMPOSER", "CONDUCTOR", "LYRICIST", "ARRANGER", "PRODUCER", "ENGINEER", "MIXER", "REMIXER"}) {
        const QString role = QString::fromLatin1(key).toLower();
        for (const auto& name : comments.all(QString::fromLatin1(key))) credits.push_back({role, name, std::nullopt});
    }
    for (const auto& value : comments.all(QStringLiteral("PERFORMER"))) credits.push_back(performerOf(value));
    return credits;
}

} // namespace

void readComments(const TagLib::Map<TagLib::String, TagLib::StringList>& map, AudioMetadata& into) {
    // All items are read from this normalized copy, so keys that differ only in case or outer
    // white space share one list of values.
    KeyedValues comments;
    for (const auto& [key, values] : map) comments.add(fromTagLib(key), textsOf(values));
    auto first = [&](const char* key) { return comments.first(QString::fromLatin1(key)); };
    auto all = [&](const char* key) { return comments.all(QString::fromLatin1(key)); };

    into.title = first("TITLE");
    into.artist = first("ARTIST");
    // The line stays the first ARTIST value, while the names may come from elsewhere: ARTIST "Ann
    // & Bob" with ARTISTS Ann and Bob gives the two names, and so do two ARTIST values without any
    // ARTISTS.
    into.artists = itemNames(all("ARTIST"), all("ARTISTS"));
    into.album = first("ALBUM");
    into.albumArtist = first("ALBUMARTIST");
    into.albumArtists = itemNames(all("ALBUMARTIST"), all("ALBUMARTISTS"));
    // Any value other than "1" reads as false; without the key the field is left as it was.
    if (auto compilation = first("COMPILATION")) into.compilation = *compilation == u"1";

    if (auto track = first("TRACKNUMBER")) into.trackNumber = tag_values::leadingPositiveInteger(*track);
    if (auto disc = first("DISCNUMBER")) into.discNumber = tag_values::leadingPositiveInteger(*disc);
    if (auto date = first("DATE")) into.year = tag_values::leadingPositiveInteger(*date);
    into.genres = all("GENRE");

    readKeyedItems(comments, {"MUSICBRAINZ ALBUM TYPE", "RELEASETYPE", "MUSICBRAINZ_ALBUMTYPE"}, into);
    into.credits = creditsOf(comments);

    into.work = first("WORK");
    into.movementName = first("MOVEMENTNAME");
    if (auto movement = first("MOVEMENT")) into.movementNumber = tag_values::leadingNumber(*movement);
    if (auto count = first("MOVEMENTTOTAL")) into.movementCount = tag_values::leadingPositiveInteger(*count);
    into.grouping = first("GROUPING");
    into.discSubtitle = first("DISCSUBTITLE");

    // When ORIGINALDATE is there it decides alone: ORIGINALYEAR is not tried, even if no year can
    // be read from the date.
    if (comments.has(QStringLiteral("ORIGINALDATE"))) {
        if (auto original = first("ORIGINALDATE")) into.originalYear = tag_values::leadingFourDigitYear(*original);
    } else if (auto original = first("ORIGINALYEAR")) {
        into.originalYear = tag_values::leadingFourDigitYear(*original);
    }
    into.moods = all("MOOD");
    into.comment = first("COMMENT");
    if (auto bpm = first("BPM")) into.bpm = tag_values::bpmOf(*bpm);
    // The order is the precedence: PUBLISHER counts only without a LABEL, and ORGANIZATION only
    // without both.
    into.label = comments.firstOf({"LABEL", "PUBLISHER", "ORGANIZATION"});
}

} // namespace ks::tag_items
