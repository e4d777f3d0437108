#pragma once

#include "app/core/artists/artists_index.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <string_view>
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

    // Texts by their written form, for forms of plain ASCII (no escape, no control character): the
    // same form read again gives the same text. Each text has a number, in the order met.
    class PlainTexts {
    public:
        // The text of that form, read once and then shared; its number goes to `number`.
        const QString& textOf(std::string_view written, qint32& number);
        qint32 count() const { return count_; }

    private:
        // The text is kept in its place, so that finding it takes no second look-up.
        struct Place {
            quint32 hash = 0;
            qint32 number = -1; // -1 where free
            QString text;
        };
        void grow();

        std::vector<Place> places_ = std::vector<Place>(4096);
        qint32 count_ = 0;
    };

    // A text and its number among the plain texts, or -1 when its form is not plain. Two plain
    // forms give the same text only when they are the same.
    struct NumberedText {
        QString text;
        qint32 number;
    };

    std::optional<QStringList> rolesAt(Cursor& at);
    // A quoted text that many lines repeat (a library or an album id): read once, then shared.
    std::optional<NumberedText> sharedText(Cursor& at);
    // A list of track ids, "[" already taken, up to and with its "]".
    bool tracksInto(Cursor& at, QStringList& tracks);

    // The role lists met so far by their written form: they are few, and the credits share them.
    std::vector<std::pair<QByteArray, QStringList>> roleLists_;
    PlainTexts shared_;
    // By plain shared text number: the artist line (counted from 1) whose albums last used it.
    std::vector<qint32> usedBy_;
    qint32 artistsRead_ = 0;
    std::string unescaped_;
    QStringList read_; // the track ids of the credit being read
};

} // namespace app
