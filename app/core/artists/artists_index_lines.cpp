/*
 * Writes the albums and artists of an index as single JSON lines into a byte buffer, and reads
 * such lines back without a general JSON parser. The reader expects the keys, their order and the
 * spacing just as the writer puts them, so the two halves must change together. A Cursor steps
 * through one line, and a departure from the form ends the read with none rather than a partly
 * filled album or artist. Texts met before, role lists and scratch buffers stay in the object from
 * line to line, so reads on one object must not overlap.
 */
#include "app/core/artists/artists_index_lines.h"

#include "ks_core/slices.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace app {
namespace {

// ---- writing ----

constexpr char hexDigits[] = "0123456789abcdef";

// One byte of UTF-8 as the JSON dump writes it inside a text: quotes, backslashes and control
// characters escaped, everything else (bytes of longer sequences too) as it is.
inline char* putByte(char* to, unsigned char byte) {
    // Writes at most six bytes, which putText counts on when it makes room. The caller passes
    // UTF-8 byte by byte; bytes of 0x80 and above reach the default case and go out unchanged.
    switch (byte) {
    case 0x08: *to++ = '\\'; *to++ = 'b'; return to;
    case 0x09: *to++ = '\\'; *to++ = 't'; return to;
    case 0x0A: *to++ = '\\'; *to++ = 'n'; return to;
    case 0x0C: *to++ = '\\'; *to++ = 'f'; return to;
    case 0x0D: *to++ = '\\'; *to++ = 'r'; return to;
    case '"': *to++ = '\\'; *to++ = '"'; return to;
    case '\\': *to++ = '\\'; *to++ = '\\'; return to;
    default:
        if (byte <= 0x1F) {
            std::memcpy(to, "\\u00", 4);
            to[4] = hexDigits[byte >> 4];
            to[5] = hexDigits[byte & 0xF];
            return to + 6;
        }
        *to++ = char(byte);
        return to;
    }
}

// The text quoted, in the UTF-8 that QString::toStdString gives.
void putText(QByteArray& out, const QString& text) {
    const char16_t* units = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    // Plain ASCII has the same bytes in UTF-8, so its units can be written directly, without
    // making a converted copy.
    const bool ascii = std::all_of(units, units + size, [](char16_t unit) { return unit < 0x80; });
    QByteArray utf8;
    if (!ascii) utf8 = text.toUtf8();
    const qsizetype bytes = ascii ? size : utf8.size();
    const qsizetype start = out.size();
    // Makes room for the worst case, two quotes and six bytes for each byte: a text of 3 bytes
    // gets 20. putByte can then write through a bare pointer without checks.
    out.resize(start + 2 + 6 * bytes);
    char* to = out.data() + start;
    *to++ = '"';
    if (ascii) {
        for (qsizetype i = 0; i < size; ++i) to = putByte(to, static_cast<unsigned char>(units[i]));
    } else {
        for (const char byte : std::as_const(utf8)) to = putByte(to, static_cast<unsigned char>(byte));
    }
    *to++ = '"';
    // Cuts off the room that was not used; without this, the unwritten rest would stay in the
    // line.
    out.resize(to - out.constData());
}

void putInteger(QByteArray& out, qint64 value) { out.append(QByteArray::number(value)); }

// The key comes with its punctuation, such as the comma before it and the colon after it, and is
// copied unescaped.
void putTextField(QByteArray& out, std::string_view key, const QString& text) {
    out.append(key.data(), qsizetype(key.size()));
    putText(out, text);
}

// A missing value leaves out the key as well, and the reader takes a missing key as none. An empty
// text is still written, as two quotes, so the two stay distinct.
void putTextField(QByteArray& out, std::string_view key, const std::optional<QString>& text) {
    if (text) putTextField(out, key, *text);
}

void putIntegerField(QByteArray& out, std::string_view key, const std::optional<qint64>& value) {
    if (!value) return;
    out.append(key.data(), qsizetype(key.size()));
    putInteger(out, *value);
}

// ---- reading ----

// What follows an album id in an artist's albums.
constexpr std::string_view creditStart = R"(:{"roles":)";

// The length of the well-formed UTF-8 sequence that starts at `at` (its first byte 0x80 or above),
// or 0: the same sequences that the JSON reader takes.
qsizetype sequenceLength(const unsigned char* at, const unsigned char* end) {
    // The length is tested before the byte is read, so a sequence cut short by the end of the line
    // gives 0 instead of a read past it.
    const auto within = [&](qsizetype i, unsigned char low, unsigned char high) {
        return end - at > i && at[i] >= low && at[i] <= high;
    };
    const unsigned char lead = at[0];
    // 0xC0 and 0xC1 are left out as lead bytes: they could only begin an overlong form of an ASCII
    // character.
    if (lead >= 0xC2 && lead <= 0xDF) return within(1, 0x80, 0xBF) ? 2 : 0;
    // A second byte below 0xA0 would be an overlong form of a character under U+0800, which fits
    // in two bytes.
    if (lead == 0xE0) return within(1, 0xA0, 0xBF) && within(2, 0x80, 0xBF) ? 3 : 0;
    if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF)
        return within(1, 0x80, 0xBF) && within(2, 0x80, 0xBF) ? 3 : 0;
    // The second byte stops at 0x9F because 0xA0 and above would encode the surrogates U+D800 to
    // U+DFFF.
    if (lead == 0xED) return within(1, 0x80, 0x9F) && within(2, 0x80, 0xBF) ? 3 : 0;
    // A second byte below 0x90 would be an overlong form of a character under U+10000.
    if (lead == 0xF0) return within(1, 0x90, 0xBF) && within(2, 0x80, 0xBF) && within(3, 0x80, 0xBF) ? 4 : 0;
    if (lead >= 0xF1 && lead <= 0xF3)
        return within(1, 0x80, 0xBF) && within(2, 0x80, 0xBF) && within(3, 0x80, 0xBF) ? 4 : 0;
    // The second byte stops at 0x8F, since U+10FFFF is the last code point.
    if (lead == 0xF4) return within(1, 0x80, 0x8F) && within(2, 0x80, 0xBF) && within(3, 0x80, 0xBF) ? 4 : 0;
    return 0;
}

// Gives -1 for anything but a hex digit. Capitals are taken too, although putByte writes small
// letters.
int hexValue(unsigned char digit) {
    if (digit >= '0' && digit <= '9') return digit - '0';
    if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
    return -1;
}

// Three bytes are enough because the point comes from four hex digits, and text() has refused
// surrogates before the call. For example, 0xE9 becomes 0xC3 0xA9, and 0x20AC becomes 0xE2 0x82
// 0xAC.
void putCodePoint(std::string& to, unsigned point) {
    if (point < 0x80) {
        to.push_back(char(point));
    } else if (point < 0x800) {
        to.push_back(char(0xC0 | (point >> 6)));
        to.push_back(char(0x80 | (point & 0x3F)));
    } else {
        to.push_back(char(0xE0 | (point >> 12)));
        to.push_back(char(0x80 | ((point >> 6) & 0x3F)));
        to.push_back(char(0x80 | (point & 0x3F)));
    }
}

} // namespace

// Walks a line of the written form; every reader gives none where the line departs from it.
class ArtistsIndexLines::Cursor {
public:
    // Keeps pointers into the line and a reference to the scratch text, so both must outlive the
    // cursor.
    Cursor(QByteArrayView line, std::string& scratch)
        : at_(reinterpret_cast<const unsigned char*>(line.data())), end_(at_ + line.size()), scratch_(scratch) {}

    bool atEnd() const { return at_ == end_; }
    const char* position() const { return reinterpret_cast<const char*>(at_); }
    qsizetype left() const { return end_ - at_; }
    // Does not check the end; callers skip only bytes they have already compared or scanned.
    void skip(qsizetype bytes) { at_ += bytes; }

    bool take(char expected) {
        if (at_ == end_ || *at_ != static_cast<unsigned char>(expected)) return false;
        ++at_;
        return true;
    }
    // Takes the whole text or moves nowhere. An optional key can therefore be tried, and the next
    // key is tried at the same place when it is missing.
    bool take(std::string_view expected) {
        if (std::size_t(end_ - at_) < expected.size() || std::memcmp(at_, expected.data(), expected.size()) != 0)
            return false;
        at_ += expected.size();
        return true;
    }

    // A quoted text, read as the JSON reader reads it. Escaped surrogates are left to that reader.
    std::optional<QString> text() {
        if (!take('"')) return std::nullopt;
        const unsigned char* start = at_;
        // Most texts need no unescaping, so this loop only steps to the closing quote and converts
        // straight from the line.
        while (at_ != end_) {
            const unsigned char byte = *at_;
            if (byte == '"') {
                QString read = QString::fromUtf8(reinterpret_cast<const char*>(start), at_ - start);
                ++at_;
                return read;
            }
            if (byte == '\\') break;
            if (!plainByte()) return std::nullopt;
        }
        // Reached at the first backslash, or at the end of the line when the quote is missing; in
        // the latter case the loop below does not run and the result is none. What was passed so
        // far is kept, and the rest is added unescaped.
        scratch_.assign(reinterpret_cast<const char*>(start), std::size_t(at_ - start));
        while (at_ != end_) {
            const unsigned char byte = *at_;
            if (byte == '"') {
                ++at_;
                return QString::fromUtf8(scratch_.data(), qsizetype(scratch_.size()));
            }
            if (byte != '\\') {
                const unsigned char* from = at_;
                if (!plainByte()) return std::nullopt;
                scratch_.append(reinterpret_cast<const char*>(from), std::size_t(at_ - from));
                continue;
            }
            if (end_ - at_ < 2) return std::nullopt;
            const unsigned char escape = at_[1];
            at_ += 2;
            switch (escape) {
            case '"': scratch_.push_back('"'); break;
            case '\\': scratch_.push_back('\\'); break;
            case '/': scratch_.push_back('/'); break;
            case 'b': scratch_.push_back('\b'); break;
            case 'f': scratch_.push_back('\f'); break;
            case 'n': scratch_.push_back('\n'); break;
            case 'r': scratch_.push_back('\r'); break;
            case 't': scratch_.push_back('\t'); break;
            case 'u': {
                if (end_ - at_ < 4) return std::nullopt;
                unsigned point = 0;
                for (int i = 0; i < 4; ++i) {
                    const int digit = hexValue(at_[i]);
                    if (digit < 0) return std::nullopt;
                    // Each digit moves the earlier ones up four bits: 00e9 gives 0, 0, 14 and then
                    // 14 * 16 + 9 = 233.
                    point = point << 4 | unsigned(digit);
                }
                at_ += 4;
                if (point >= 0xD800 && point <= 0xDFFF) return std::nullopt;
                putCodePoint(scratch_, point);
                break;
            }
            default: return std::nullopt;
            }
        }
        return std::nullopt;
    }

    // An integer as the dump writes one: no fraction, no exponent, no leading zeros, at most 18
    // digits (so that it fits in 64 bits).
    std::optional<qint64> integer() {
        const bool negative = take('-');
        if (at_ == end_ || *at_ < '0' || *at_ > '9') return std::nullopt;
        qint64 value = 0;
        if (*at_ == '0') {
            ++at_;
        } else {
            int digits = 0;
            for (; at_ != end_ && *at_ >= '0' && *at_ <= '9'; ++at_) {
                // The largest value of 18 digits is below 10^18, so neither the sum nor its
                // negation can overflow.
                if (++digits > 18) return std::nullopt;
                value = value * 10 + (*at_ - '0');
            }
        }
        // After a leading zero a further digit is still here, so 012 is refused; so are 1.5 and
        // 1e3, which would otherwise be read as 1.
        if (at_ != end_ && ((*at_ >= '0' && *at_ <= '9') || *at_ == '.' || *at_ == 'e' || *at_ == 'E'))
            return std::nullopt;
        return negative ? -value : value;
    }

    // The written form of the quoted text here, within its quotes, when it is plain ASCII that
    // reads as it is written (no escape, no control character); none otherwise.
    std::optional<std::string_view> plainText() const {
        // Does not move the cursor. The view lies in the line itself, so it must be used or copied
        // while the line lives, and the caller then skips its size plus the two quotes.
        if (at_ == end_ || *at_ != '"') return std::nullopt;
        for (const unsigned char* p = at_ + 1; p < end_; ++p) {
            if (*p == '"') return std::string_view(reinterpret_cast<const char*>(at_ + 1), std::size_t(p - at_ - 1));
            if (*p < 0x20 || *p >= 0x80 || *p == '\\') return std::nullopt;
        }
        return std::nullopt;
    }

    // A list of texts, "[" already taken, up to and with its "]".
    bool textsInto(QStringList& texts) {
        if (take(']')) return true;
        // A text is required after each comma, so a trailing comma fails. On failure the texts
        // read so far remain in the list, and the caller discards them.
        do {
            std::optional<QString> read = text();
            if (!read) return false;
            texts.append(std::move(*read));
        } while (take(','));
        return take(']');
    }

private:
    // Steps over one character of a text that needs no escape; false for what the reader refuses.
    bool plainByte() {
        // Callers must check for the end of the line, the closing quote and the backslash first:
        // this would read past the end, and step over the other two as ordinary characters.
        const unsigned char byte = *at_;
        if (byte < 0x20) return false;
        if (byte < 0x80) {
            ++at_;
            return true;
        }
        const qsizetype length = sequenceLength(at_, end_);
        if (length == 0) return false;
        at_ += length;
        return true;
    }

    const unsigned char* at_;
    const unsigned char* end_;
    std::string& scratch_;
};

// The id, title, sort title, artist name and library are written even when empty; the other fields
// appear only when they hold something. readAlbum tries the keys in this same order, so a field
// added or moved here must be added or moved there.
void ArtistsIndexLines::appendAlbum(QByteArray& out, const IndexedAlbum& album) {
    putTextField(out, R"({"album":{"id":)", album.id);
    putTextField(out, R"(,"title":)", album.title);
    putTextField(out, R"(,"sortTitle":)", album.sortTitle);
    putTextField(out, R"(,"artistName":)", album.artistName);
    putTextField(out, R"(,"artistId":)", album.artistId);
    if (!album.artists.isEmpty()) {
        out.append(R"(,"artists":[)");
        for (qsizetype i = 0; i < album.artists.size(); ++i) {
            if (i > 0) out.append(',');
            putTextField(out, R"({"name":)", album.artists[i].name);
            putTextField(out, R"(,"id":)", album.artists[i].id);
            out.append('}');
        }
        out.append(']');
    }
    // False is written as no key at all, which readAlbum takes back as false.
    if (album.compilation) out.append(R"(,"compilation":true)");
    putTextField(out, R"(,"library":)", album.library);
    putTextField(out, R"(,"thumb":)", album.thumb);
    putIntegerField(out, R"(,"year":)", album.year);
    putTextField(out, R"(,"releaseType":)", album.releaseType);
    putIntegerField(out, R"(,"trackCount":)", album.trackCount);
    // Closes the album and the object around it. No line break is added; separating the lines is
    // left to the caller.
    out.append("}}");
}

void ArtistsIndexLines::appendArtist(QByteArray& out, const IndexedArtist& artist) {
    putTextField(out, R"({"artist":{"library":)", artist.library);
    putTextField(out, R"(,"key":)", artist.key);
    putTextField(out, R"(,"name":)", artist.name);
    putTextField(out, R"(,"id":)", artist.id);
    out.append(R"(,"albums":{)");
    bool first = true;
    for (const auto& [albumId, credit] : artist.albums) {
        if (!first) out.append(',');
        first = false;
        putText(out, albumId);
        out.append(R"(:{"roles":[)");
        // The roles sorted, as AlbumCredit::toJson writes them.
        QVarLengthArray<const QString*, 12> roles;
        // Pointers are sorted instead of the texts, so the credit keeps its roles in the order
        // first met. Sorting also gives equal sets of roles the same bytes, which lets rolesAt
        // recognise them. Up to twelve need no heap memory.
        for (const QString& role : credit.roles) roles.append(&role);
        std::sort(roles.begin(), roles.end(),
                  [](const QString* a, const QString* b) { return ks::detail::compareUnits(*a, *b) < 0; });
        for (qsizetype i = 0; i < roles.size(); ++i) {
            if (i > 0) out.append(',');
            putText(out, *roles[i]);
        }
        out.append(R"(],"tracks":[)");
        for (qsizetype i = 0; i < credit.tracks.size(); ++i) {
            if (i > 0) out.append(',');
            putText(out, credit.tracks[i]);
        }
        out.append("]}");
    }
    out.append("}}}");
}

std::optional<IndexedAlbum> ArtistsIndexLines::readAlbum(QByteArrayView line) {
    Cursor at(line, unescaped_);
    IndexedAlbum album;
    const auto required = [&at](std::string_view key, QString& into) {
        if (!at.take(key)) return false;
        std::optional<QString> read = at.text();
        if (!read) return false;
        into = std::move(*read);
        return true;
    };
    // Used for ids that other lines are likely to name again: equal plain texts then share one
    // QString's data through the table.
    const auto shared = [this, &at](std::string_view key, QString& into) {
        if (!at.take(key)) return false;
        std::optional<NumberedText> read = sharedText(at);
        if (!read) return false;
        into = std::move(read->text);
        return true;
    };
    // A missing key is fine and leaves the field empty, but a key whose value cannot be read fails
    // the line.
    const auto optionalText = [&at](std::string_view key, std::optional<QString>& into) {
        if (!at.take(key)) return true;
        into = at.text();
        return into.has_value();
    };
    const auto optionalInteger = [&at](std::string_view key, std::optional<qint64>& into) {
        if (!at.take(key)) return true;
        into = at.integer();
        return into.has_value();
    };
    // The conditions run from left to right and each moves the cursor on, so their order is the
    // order of the keys in the line.
    if (!shared(R"({"album":{"id":)", album.id) || !required(R"(,"title":)", album.title) ||
        !required(R"(,"sortTitle":)", album.sortTitle) || !required(R"(,"artistName":)", album.artistName) ||
        !optionalText(R"(,"artistId":)", album.artistId))
        return std::nullopt;
    // An empty list is accepted too, though appendAlbum leaves the key out in that case.
    if (at.take(R"(,"artists":[)") && !at.take(']')) {
        do {
            ks::ArtistRef ref;
            if (!required(R"({"name":)", ref.name) || !optionalText(R"(,"id":)", ref.id) || !at.take('}'))
                return std::nullopt;
            album.artists.append(std::move(ref));
        } while (at.take(','));
        if (!at.take(']')) return std::nullopt;
    }
    // A written false is not taken here; the cursor stays before it, and the library key that must
    // come next then fails the line.
    album.compilation = at.take(R"(,"compilation":true)");
    // Nothing may follow the closing braces, so a line break must be cut off before the call.
    if (!shared(R"(,"library":)", album.library) || !optionalText(R"(,"thumb":)", album.thumb) ||
        !optionalInteger(R"(,"year":)", album.year) || !optionalText(R"(,"releaseType":)", album.releaseType) ||
        !optionalInteger(R"(,"trackCount":)", album.trackCount) || !at.take("}}") || !at.atEnd())
        return std::nullopt;
    return album;
}

std::optional<QStringList> ArtistsIndexLines::rolesAt(Cursor& at) {
    // A list is known by its written form: where the line goes on with one met before, it is that
    // list (a JSON list ends where its text says).
    for (const auto& [written, roles] : roleLists_) {
        // The remembered form runs from "[" to "]", so a shorter list cannot match the start of a
        // longer one: after ["artist" one goes on with "]" and the other with a comma.
        if (at.left() >= written.size() && std::memcmp(at.position(), written.constData(), std::size_t(written.size())) == 0) {
            at.skip(written.size());
            return roles;
        }
    }
    const char* start = at.position();
    if (!at.take('[')) return std::nullopt;
    QStringList read;
    if (!at.textsInto(read)) return std::nullopt;
    // Roles named twice count once, as AlbumCredit::fromJson reads them.
    QStringList roles;
    for (const QString& role : std::as_const(read))
        if (!roles.contains(role)) roles.append(role);
    // At most 32 lists are remembered, which keeps the search above short; further ones are read
    // in full each time. The key is the form as written, even when roles named twice were dropped
    // from the list.
    if (roleLists_.size() < 32) roleLists_.emplace_back(QByteArray(start, at.position() - start), roles);
    return roles;
}

// Finds the one kept QString for a plain ASCII text, adding it when new, and sets its number,
// which stays the same when the table grows. The mask needs a power of two as the number of
// places. The returned reference holds only until the next call, which may grow the table.
const QString& ArtistsIndexLines::PlainTexts::textOf(std::string_view written, qint32& number) {
    const quint32 hash = quint32(qHash(QByteArrayView(written.data(), qsizetype(written.size())), QHashSeed::globalSeed()));
    std::size_t mask = places_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        Place& place = places_[at];
        if (place.number < 0) {
            number = count_++;
            place = {hash, number, QString::fromLatin1(written.data(), qsizetype(written.size()))};
            // Keeping the table at most half full ensures that a search meets a free place and
            // ends.
            if (2 * std::size_t(count_) <= places_.size()) return place.text;
            grow();
            mask = places_.size() - 1;
            // Growing has moved the entries, so the old reference is no longer valid and the text
            // is looked up again. Its number is enough to know it by, since no other entry has it.
            for (at = hash & mask; places_[at].number != number; at = (at + 1) & mask) {}
            return places_[at].text;
        }
        // Comparing hash and length first spares most comparisons of characters with entries that
        // merely lie on the same path.
        if (place.hash != hash || std::size_t(place.text.size()) != written.size()) continue;
        const char16_t* units = reinterpret_cast<const char16_t*>(place.text.constData());
        if (std::equal(written.begin(), written.end(), units,
                       [](char byte, char16_t unit) { return char16_t(static_cast<unsigned char>(byte)) == unit; })) {
            number = place.number;
            return place.text;
        }
    }
}

void ArtistsIndexLines::PlainTexts::grow() {
    // New places must start with a number below zero, as that marks them free. Doubling keeps the
    // size a power of two.
    std::vector<Place> grown(2 * places_.size());
    const std::size_t mask = grown.size() - 1;
    for (Place& place : places_) {
        if (place.number < 0) continue;
        // The kept hash saves hashing the texts again. With 16 places a hash of 21 starts at 5,
        // with 32 at 21. Texts are not compared, since each is in the table once.
        std::size_t at = place.hash & mask;
        while (grown[at].number >= 0) at = (at + 1) & mask;
        grown[at] = std::move(place);
    }
    places_.swap(grown);
}

// Plain texts come from the shared table with their number. One with an escape or a character
// beyond ASCII is made anew and gets -1, which tells readArtist that it cannot be recognised by
// number.
std::optional<ArtistsIndexLines::NumberedText> ArtistsIndexLines::sharedText(Cursor& at) {
    const std::optional<std::string_view> written = at.plainText();
    if (written) {
        qint32 number = -1;
        NumberedText read{shared_.textOf(*written, number), -1};
        read.number = number;
        at.skip(qsizetype(written->size()) + 2);
        return read;
    }
    std::optional<QString> read = at.text();
    if (!read) return std::nullopt;
    return NumberedText{std::move(*read), -1};
}

bool ArtistsIndexLines::tracksInto(Cursor& at, QStringList& tracks) {
    if (at.take(']')) return true;
    // Gathered first, so that the credit's list is made once at its size.
    read_.clear();
    do {
        if (const std::optional<std::string_view> written = at.plainText()) {
            read_.append(QString::fromLatin1(written->data(), qsizetype(written->size())));
            at.skip(qsizetype(written->size()) + 2);
            // In a do-while loop this goes to the condition, so the comma after the text is still
            // taken.
            continue;
        }
        std::optional<QString> read = at.text();
        if (!read) return false;
        read_.append(std::move(*read));
    } while (at.take(','));
    if (!at.take(']')) return false;
    tracks = QStringList(read_.cbegin(), read_.cend());
    read_.clear();
    return true;
}

std::optional<IndexedArtist> ArtistsIndexLines::readArtist(QByteArrayView line) {
    Cursor at(line, unescaped_);
    IndexedArtist artist;
    const auto required = [&at](std::string_view key, QString& into) {
        if (!at.take(key)) return false;
        std::optional<QString> read = at.text();
        if (!read) return false;
        into = std::move(*read);
        return true;
    };
    std::optional<NumberedText> library;
    // The same few library ids recur from line to line, so they are taken from the shared table.
    if (!at.take(R"({"artist":{"library":)") || !(library = sharedText(at))) return std::nullopt;
    artist.library = std::move(library->text);
    if (!required(R"(,"key":)", artist.key) ||
        !required(R"(,"name":)", artist.name))
        return std::nullopt;
    if (at.take(R"(,"id":)")) {
        artist.id = at.text();
        if (!artist.id) return std::nullopt;
    }
    if (!at.take(R"(,"albums":{)")) return std::nullopt;
    // Room for as many credits as the line holds (or a few more, where a text holds the same),
    // so that the list is made once.
    const std::string_view rest(at.position(), std::size_t(at.left()));
    qsizetype credits = 0;
    for (std::size_t from = rest.find(creditStart); from != std::string_view::npos; from = rest.find(creditStart, from + 1))
        ++credits;
    artist.albums.reserve(credits);
    // Albums of plain ids that this line has not named yet are put in without a search; from the
    // first other one on, each is searched among those before it.
    const qint32 thisLine = ++artistsRead_;
    bool searched = false;
    if (!at.take('}')) {
        do {
            std::optional<NumberedText> albumId = sharedText(at);
            if (!albumId || !at.take(creditStart)) return std::nullopt;
            AlbumCredit credit;
            std::optional<QStringList> roles = rolesAt(at);
            if (!roles || !at.take(R"(,"tracks":[)") || !tracksInto(at, credit.tracks) || !at.take('}'))
                return std::nullopt;
            credit.roles = std::move(*roles);
            if (!searched && albumId->number >= 0) {
                const std::size_t number = std::size_t(albumId->number);
                // The number was given out by shared_, so it is below its count and the resized
                // list has a place for it.
                if (number >= usedBy_.size()) usedBy_.resize(std::size_t(shared_.count()), 0);
                if (usedBy_[number] != thisLine) {
                    usedBy_[number] = thisLine;
                    artist.albums.append(std::move(albumId->text), std::move(credit));
                    continue;
                }
            }
            // Stays set for the rest of the line, because usedBy_ knows nothing of ids without a
            // number. An id written as a\/b reads as a/b but has none; a later plain a/b would
            // look new and be appended a second time.
            searched = true;
            // An album named twice keeps its first place and takes the later credit.
            artist.albums.set(albumId->text, std::move(credit));
        } while (at.take(','));
        if (!at.take('}')) return std::nullopt;
    }
    // The brace of the albums is already taken, so the two left close the artist and the object
    // around it, and the line must end there.
    if (!at.take("}}") || !at.atEnd()) return std::nullopt;
    return artist;
}

} // namespace app
