#pragma once

#include "app/core/artists_index.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace app {

// The album and artist lines of an artists index file, written and read without a JSON document
// per line: an index of 200,000 tracks has some 50,000 of them. The lines written are byte for byte
// the compact dump of {"album": IndexedAlbum::toJson()} and {"artist": IndexedArtist::toJson()}.
// The reader takes only lines of that written form (compact, keys in the written order, the escapes
// the writer uses) and gives what the records' fromJson would; for any other line it gives none
// and leaves the line to the JSON reader, which decides what it is.
class ArtistsIndexLines {
public:
    static void appendAlbum(QByteArray& out, const IndexedAlbum& album);
    static void appendArtist(QByteArray& out, const IndexedArtist& artist);

    // The record of a line without its line break, or none when it is not of the written form.
    std::optional<IndexedAlbum> readAlbum(QByteArrayView line);
    std::optional<IndexedArtist> readArtist(QByteArrayView line);

private:
    class Cursor;

    struct WrittenHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view written) const { return std::hash<std::string_view>{}(written); }
    };
    // Texts by their written form (within the quotes).
    using Known = std::unordered_map<std::string, QString, WrittenHash, std::equal_to<>>;

    std::optional<QStringList> rolesAt(Cursor& at);
    // A quoted text that many lines repeat (a library or an album id): read once, then shared.
    std::optional<QString> sharedText(Cursor& at);

    // The role lists met so far by their written form: they are few, and the credits share them.
    std::vector<std::pair<QByteArray, QStringList>> roleLists_;
    Known known_;
    std::string unescaped_;
};

} // namespace app
