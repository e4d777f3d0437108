/*
 * Chooses a tag format from the bytes of the file and writes a new version of the file with the
 * edit applied. ID3v2 tags are rendered in full and put before the old audio, MP4 files are copied
 * and then edited by TagLib, and FLAC files go to writeFlacTags. The ID3v2 and MP4 writers hand
 * the replacer a callback that fills the new version, reading from the original, which stays open
 * meanwhile. Failures leave as exceptions, also from within that callback.
 */
#include "ks_core/tags/tag_writer.h"

#include "ks_core/base/error.h"
#include "ks_core/tags/flac_tag_writer.h"
#include "ks_core/tags/id3v2_tag.h"
#include "ks_core/tags/id3v2_tag_edit.h"
#include "ks_core/tags/mp4_tag_edit.h"
#include "ks_core/tags/tag_edit.h"
#include "ks_core/tags/taglib_text.h"
#include "ks_core/unsupported_error.h"
#include "ks_core/base/worker_thread.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>

#include <taglib/id3v1tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>

namespace ks {
namespace {

enum class TagFormat { Id3v2, Mp4, Flac, Unsupported };

constexpr qint64 id3v1Length = 128;
constexpr qint64 apeFooterLength = 32;

// An offset before the start of the file gives no bytes, so the signature checks on a very short
// file simply fail.
QByteArray bytesAt(QFile& file, qint64 offset, qint64 count) {
    if (offset < 0 || !file.seek(offset)) return {};
    return file.read(count);
}

bool hasId3v1Tag(QFile& file) {
    return file.size() >= id3v1Length && bytesAt(file, file.size() - id3v1Length, 3) == "TAG";
}

bool hasApeTag(QFile& file) {
    // An ID3v1 tag comes last in a file, with the APE footer in front of it. In a file of 10000
    // bytes with an ID3v1 tag, end is 9872 and the footer is looked for at 9840.
    const qint64 end = file.size() - (hasId3v1Tag(file) ? id3v1Length : 0);
    return bytesAt(file, end - apeFooterLength, 8) == "APETAGEX";
}

bool looksLikeMpegAudio(QFile& file, const QString& path) {
    const QByteArray head = bytesAt(file, 0, 2);
    // An MPEG audio frame starts with eleven set bits: the whole first byte and the top three bits
    // of the second. The file name counts only when they are missing.
    const bool frameSync = head.size() == 2 && quint8(head[0]) == 0xff && (quint8(head[1]) & 0xe0) == 0xe0;
    return frameSync || QFileInfo(path).suffix().compare(QLatin1String("mp3"), Qt::CaseInsensitive) == 0;
}

// The order of the checks matters: signatures at the start come first, and the weak test for MPEG
// audio, which a file name alone can satisfy, comes last.
TagFormat formatOf(QFile& file, const QString& path) {
    const qint64 id3v2Length = Id3v2Tag::lengthOfTagsAtStart(file);
    // A FLAC file may carry an ID3v2 tag in front of its own signature, so the four bytes after
    // the tag decide. With an ID3v2 tag present, the APE check below is not reached.
    if (id3v2Length > 0) return bytesAt(file, id3v2Length, 4) == "fLaC" ? TagFormat::Flac : TagFormat::Id3v2;
    const QByteArray head = bytesAt(file, 0, 12);
    // A damaged ID3v2 header: reading the tag refuses the file with a sentence, rather than
    // putting a new tag in front of the broken one.
    if (head.startsWith("ID3")) return TagFormat::Id3v2;
    // An MP4 file opens with a box whose first four bytes are its size, so the type stands at
    // offset 4.
    if (head.mid(4, 4) == "ftyp") return TagFormat::Mp4;
    if (head.startsWith("fLaC")) return TagFormat::Flac;
    // Refused before the file name is looked at: a WAV file named "song.mp3" would otherwise get
    // an ID3v2 tag in front of its RIFF header.
    if (head.startsWith("RIFF") || head.startsWith("FORM") || head.startsWith("OggS")) return TagFormat::Unsupported;
    if (hasApeTag(file)) return TagFormat::Unsupported;
    return looksLikeMpegAudio(file, path) ? TagFormat::Id3v2 : TagFormat::Unsupported;
}

// An MP3 file without an ID3v2 tag gets one, starting from what its ID3v1 tag holds.
QList<Id3v2Frame> framesFromId3v1(const QString& path) {
    // The audio properties are not needed, so false spares TagLib from reading them. The false
    // given to ID3v1Tag makes it return null instead of creating an empty tag.
    TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
    const TagLib::ID3v1::Tag* old = file.isValid() ? file.ID3v1Tag(false) : nullptr;
    if (!old || old->isEmpty()) return {};
    QList<Id3v2Frame> frames;
    const auto add = [&](const QByteArray& id, const QString& text) {
        if (!text.trimmed().isEmpty()) frames.append(Id3v2Frame::text(id, {text.trimmed()}));
    };
    add("TIT2", fromTagLib(old->title()));
    add("TPE1", fromTagLib(old->artist()));
    add("TALB", fromTagLib(old->album()));
    // TagLib gives 0 for a year or track that is not set.
    if (old->year() > 0) add("TDRC", QString::number(old->year()));
    if (old->track() > 0) add("TRCK", QString::number(old->track()));
    add("TCON", fromTagLib(old->genre()));
    const QString comment = fromTagLib(old->comment()).trimmed();
    // The body of a COMM frame is the encoding (3 is UTF-8), a language of three letters, a
    // description ended by NUL (empty here) and the text. The explicit length of 5 keeps that NUL,
    // at which the literal would otherwise be cut.
    if (!comment.isEmpty()) frames.append({"COMM", 0, QByteArray("\3eng\0", 5) + comment.toUtf8()});
    return frames;
}

void openForReading(QFile& file, const QString& path) {
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("The tags of %1 could not be written: %2.").arg(path, file.errorString()));
}

void openForWriting(QFile& file, const QString& path) {
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("The new version of %1 could not be written: %2.").arg(path, file.errorString()));
}

void writeId3v2Tags(QFile& original, const QString& path, const TagEdit& edit, const FileReplacer& replacer) {
    const auto tag = Id3v2Tag::readFrom(original, path);
    Id3v2Tag edited;
    if (tag) {
        edited = *tag;
    } else {
        edited.frames = framesFromId3v1(path);
    }
    editId3v2Frames(edited.frames, edit);
    // Rendered before the replacer starts, so an error raised here comes before any new version is
    // written.
    const QByteArray rendered = edited.render(path);
    replacer.replace(path, [&](const QString& newVersion) {
        QFile written(newVersion);
        openForWriting(written, path);
        // The audio begins after the old tag: with a tag of 4096 bytes, copying starts at 4096.
        // Without one it starts at 0, and an ID3v1 tag at the end is carried over with the rest.
        if (written.write(rendered) != rendered.size() || !original.seek(tag ? tag->lengthInFile() : 0))
            throw Error(QStringLiteral("The new version of %1 could not be written: %2.").arg(path, written.errorString()));
        copyRemainingBytes(original, written, path);
        written.close();
        // Closing flushes what is still buffered, so a full disk may show only now; the error has
        // to be checked after close.
        if (written.error() != QFileDevice::NoError)
            throw Error(QStringLiteral("The new version of %1 could not be written: %2.").arg(path, written.errorString()));
    });
}

// TagLib edits the copy in place and corrects the chunk offsets when the metadata grows or shrinks.
void writeMp4Tags(QFile& original, const QString& path, const TagEdit& edit, const FileReplacer& replacer) {
    replacer.replace(path, [&](const QString& newVersion) {
        {
            // The inner block destroys this file, which flushes and closes it, before TagLib opens
            // the same path; otherwise TagLib could see an incomplete copy.
            QFile copy(newVersion);
            openForWriting(copy, path);
            // Finding the format has moved the read position, so the copy must go back to the
            // start.
            if (!original.seek(0)) throw Error(QStringLiteral("The tags of %1 could not be read.").arg(path));
            copyRemainingBytes(original, copy, path);
        }
        TagLib::MP4::File file(QFile::encodeName(newVersion).constData(), false);
        if (!file.isValid() || !file.tag())
            throw Error(QStringLiteral("The tags of %1 could not be read.").arg(path));
        editMp4Tag(*file.tag(), edit);
        if (!file.save()) throw Error(QStringLiteral("The tags of %1 could not be written.").arg(path));
    });
}

} // namespace

void writeTagChanges(const QString& path, const TagChanges& changes) {
    writeTagChanges(path, changes, FileReplacer());
}

void writeTagChanges(const QString& path, const TagChanges& changes, const FileReplacer& replacer) {
    if (changes.isEmpty()) return;
    const TagEdit edit(changes);
    QFile original(path);
    openForReading(original, path);
    switch (formatOf(original, path)) {
    case TagFormat::Id3v2: return writeId3v2Tags(original, path, edit, replacer);
    case TagFormat::Mp4: return writeMp4Tags(original, path, edit, replacer);
    case TagFormat::Flac:
        // writeFlacTags is given the path and not this open file, so the handle is released first.
        original.close();
        return writeFlacTags(path, edit, replacer);
    case TagFormat::Unsupported: break;
    }
    throw UnsupportedError(QStringLiteral("Tag writing is not supported for ") + path);
}

// The arguments are taken by value because the coroutine can outlive the caller's objects; the
// lambda copies them again for its thread.
QCoro::Task<void> writeTagChangesInBackground(QString path, TagChanges changes) {
    // Kept out of the co_await expression: GCC 12 destroys temporaries there twice.
    const QFuture<void> written = runOnNewThread<void>([path, changes] { writeTagChanges(path, changes); });
    co_await written;
}

} // namespace ks
