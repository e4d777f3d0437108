#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QIODevice;

namespace ks {

// One frame as it stands in an ID3v2.4 tag: its id, its two flag bytes and its data after the
// frame header (with the group, encryption and data-length bytes its flags call for), never
// unsynchronised.
struct Id3v2Frame {
    QByteArray id;
    quint16 flags = 0;
    QByteArray data;

    // A frame of the given id with encoding byte 3 (UTF-8) and `values` separated by NUL.
    static Id3v2Frame text(const QByteArray& id, const QStringList& values);

    // The frame's payload: the data without the extra header bytes, decompressed when the frame is
    // compressed; nothing for an encrypted frame or one that does not decompress.
    std::optional<QByteArray> content() const;
    // The values of a text frame (encoding byte, then NUL-separated texts); empty when unreadable.
    QStringList textValues() const;

    // Text of an encoding byte (0 Latin-1, 1 UTF-16 with byte-order mark, 2 UTF-16 BE, 3 UTF-8).
    static QString decodeText(char encoding, const QByteArray& bytes);
    // The terminated text of that encoding that starts at `offset`; moves `offset` past its
    // terminator (or to the end when there is none).
    static QString readTerminated(char encoding, const QByteArray& bytes, qsizetype& offset);
};

// The ID3v2 tag at the start of an audio file as a list of frames in file order. Version 2.3 and
// 2.4 tags are read (unsynchronisation undone, extended header and padding dropped, 2.3 frame
// headers turned into 2.4 ones); the tag is always written as ID3v2.4.
class Id3v2Tag {
public:
    QList<Id3v2Frame> frames;

    // Reads the tag at the start of `file`; nothing when the file does not begin with one. Further
    // tags that directly follow the first are counted in `lengthInFile` (they are replaced too).
    // Throws an Error, naming `path`, when the tag cannot be rewritten whole.
    static std::optional<Id3v2Tag> readFrom(QIODevice& file, const QString& path);

    // The bytes that the ID3v2 tags at the start of `file` take, without reading their frames.
    static qint64 lengthOfTagsAtStart(QIODevice& file);

    // The bytes that the tags read take at the start of the file.
    qint64 lengthInFile() const { return lengthInFile_; }
    // The major version of the tag read (3 or 4).
    int versionRead() const { return versionRead_; }

    // The tag as ID3v2.4: header flags 0, synchsafe size, no extended header, no padding. Empty
    // when there are no frames: the file then carries no ID3v2 tag at all.
    QByteArray render(const QString& path) const;

private:
    qint64 lengthInFile_ = 0;
    int versionRead_ = 4;
};

} // namespace ks
