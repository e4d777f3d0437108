/*
 * Rewrites the comments and pictures of a FLAC file through libFLAC's metadata chain, an in-memory
 * list of the file's metadata blocks. writeFlacTags reads the chain, edits comments and then
 * pictures in memory, and only then has the FileReplacer put a new version on disk, so a failed
 * edit leaves the file untouched. If the metadata changes length, libFLAC writes the whole file
 * anew from the original; if not, the blocks are written over a plain copy. Blocks belong to smart
 * pointers until the chain accepts them, and must be released right after that.
 */
#include "ks_core/tags/flac_tag_writer.h"

#include "ks_core/base/error.h"
#include "ks_core/tags/file_replacer.h"
#include "ks_core/tags/image_type.h"
#include "ks_core/tags/tag_edit.h"
#include "ks_core/tags/vorbis_comment_edit.h"

#include <FLAC/metadata.h>

#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace ks {
namespace {

constexpr FLAC__StreamMetadata_Picture_Type frontCover = FLAC__STREAM_METADATA_PICTURE_TYPE_FRONT_COVER;

struct ChainDeleter {
    void operator()(FLAC__Metadata_Chain* chain) const { FLAC__metadata_chain_delete(chain); }
};
struct IteratorDeleter {
    void operator()(FLAC__Metadata_Iterator* iterator) const { FLAC__metadata_iterator_delete(iterator); }
};
struct BlockDeleter {
    void operator()(FLAC__StreamMetadata* block) const { FLAC__metadata_object_delete(block); }
};
// The result of the close is dropped here, which is enough for files that were read and for
// unwinding after an error; written files go through closeWritten instead.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using Chain = std::unique_ptr<FLAC__Metadata_Chain, ChainDeleter>;
using Iterator = std::unique_ptr<FLAC__Metadata_Iterator, IteratorDeleter>;
using Block = std::unique_ptr<FLAC__StreamMetadata, BlockDeleter>;
using File = std::unique_ptr<std::FILE, FileCloser>;

// The functions from here to atEndOfFile adapt stdio to libFLAC's callbacks, whose handle is the
// FILE pointer passed along with them.
size_t readFile(void* bytes, size_t size, size_t count, FLAC__IOHandle handle) {
    return std::fread(bytes, size, count, static_cast<std::FILE*>(handle));
}
size_t writeFile(const void* bytes, size_t size, size_t count, FLAC__IOHandle handle) {
    return std::fwrite(bytes, size, count, static_cast<std::FILE*>(handle));
}
int seekFile(FLAC__IOHandle handle, FLAC__int64 offset, int whence) {
    return ::fseeko(static_cast<std::FILE*>(handle), off_t(offset), whence);
}
FLAC__int64 tellFile(FLAC__IOHandle handle) { return ::ftello(static_cast<std::FILE*>(handle)); }
int atEndOfFile(FLAC__IOHandle handle) { return std::feof(static_cast<std::FILE*>(handle)); }

// There is no close callback: the File objects own the handles and close them.
constexpr FLAC__IOCallbacks fileCallbacks{readFile, writeFile, seekFile, tellFile, atEndOfFile, nullptr};

File openFile(const QString& path, const char* mode) {
    File file(std::fopen(QFile::encodeName(path).constData(), mode));
    if (!file) throw Error(QStringLiteral("%1 could not be opened: %2.").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    return file;
}

// Goes by the stored length, so zero bytes inside an entry survive. The bytes are copied and stay
// valid after the block they came from is replaced.
QByteArray bytesOf(const FLAC__StreamMetadata_VorbisComment_Entry& entry) {
    return QByteArray(reinterpret_cast<const char*>(entry.entry), qsizetype(entry.length));
}

QList<VorbisComment> commentsOf(const FLAC__StreamMetadata* block) {
    QList<VorbisComment> comments;
    const auto& vorbis = block->data.vorbis_comment;
    for (FLAC__uint32 i = 0; i < vorbis.num_comments; ++i) comments.append({bytesOf(vorbis.comments[i])});
    return comments;
}

// A comments block holding the entries byte for byte (libFLAC's own setters refuse entries that are
// not valid UTF-8, and those that the edit did not touch must stay as they were).
Block commentsBlock(const QByteArray& vendor, const QList<VorbisComment>& comments) {
    Block block(FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT));
    if (!block || !FLAC__metadata_object_vorbiscomment_resize_comments(block.get(), FLAC__uint32(comments.size())))
        throw std::bad_alloc();
    for (qsizetype i = 0; i < comments.size(); ++i) {
        const QByteArray& entry = comments[i].entry;
        // Allocated with malloc because libFLAC releases entries with free. The extra byte takes
        // the terminating zero that QByteArray keeps after its data, so "A=b" takes 4 bytes with a
        // length of 3.
        auto* bytes = static_cast<FLAC__byte*>(std::malloc(size_t(entry.size()) + 1));
        if (!bytes) throw std::bad_alloc();
        std::memcpy(bytes, entry.constData(), size_t(entry.size()) + 1);
        // The resize gave every slot an empty entry of its own, which this one replaces.
        std::free(block->data.vorbis_comment.comments[i].entry);
        block->data.vorbis_comment.comments[i] = {FLAC__uint32(entry.size()), bytes};
    }
    // Setting the vendor string also works out the block's length from all its entries.
    QByteArray vendorBytes = vendor;
    FLAC__StreamMetadata_VorbisComment_Entry vendorEntry{FLAC__uint32(vendorBytes.size()),
                                                         reinterpret_cast<FLAC__byte*>(vendorBytes.data())};
    // libFLAC refuses a vendor string that is not valid UTF-8. An empty one is then set, so that
    // the length is still worked out and the edit can go on.
    if (!FLAC__metadata_object_vorbiscomment_set_vendor_string(block.get(), vendorEntry, true)) {
        FLAC__StreamMetadata_VorbisComment_Entry empty{0, reinterpret_cast<FLAC__byte*>(const_cast<char*>(""))};
        if (!FLAC__metadata_object_vorbiscomment_set_vendor_string(block.get(), empty, true)) throw std::bad_alloc();
    }
    return block;
}

// The setters take non-const pointers, hence the local arrays; the final `true` makes libFLAC copy
// the bytes, so the arrays may go when the function returns.
Block frontCoverBlock(const QByteArray& image) {
    Block block(FLAC__metadata_object_new(FLAC__METADATA_TYPE_PICTURE));
    QByteArray mime = imageMime(image).toLatin1();
    QByteArray description("");
    QByteArray data = image;
    if (!block || !FLAC__metadata_object_picture_set_mime_type(block.get(), mime.data(), true) ||
        !FLAC__metadata_object_picture_set_description(block.get(), reinterpret_cast<FLAC__byte*>(description.data()), true) ||
        !FLAC__metadata_object_picture_set_data(block.get(), reinterpret_cast<FLAC__byte*>(data.data()),
                                                FLAC__uint32(data.size()), true))
        throw std::bad_alloc();
    // A new picture block starts with another type, and editPictures tells front covers apart by
    // this field.
    block->data.picture.type = frontCover;
    return block;
}

// A fresh iterator stands at the first block of the chain, the stream information. The callers
// make a new one whenever they need to start over.
Iterator iteratorOver(FLAC__Metadata_Chain* chain) {
    Iterator iterator(FLAC__metadata_iterator_new());
    if (!iterator) throw std::bad_alloc();
    FLAC__metadata_iterator_init(iterator.get(), chain);
    return iterator;
}

// Moves the iterator to the first comments block; false (at the last block) when there is none.
bool seekComments(FLAC__Metadata_Iterator* iterator) {
    // The block at the current position is tested before moving on, so the search covers the whole
    // chain only when the iterator is fresh.
    do {
        if (FLAC__metadata_iterator_get_block_type(iterator) == FLAC__METADATA_TYPE_VORBIS_COMMENT) return true;
    } while (FLAC__metadata_iterator_next(iterator));
    return false;
}

void editComments(FLAC__Metadata_Chain* chain, const TagEdit& edit) {
    auto iterator = iteratorOver(chain);
    const bool found = seekComments(iterator.get());
    QList<VorbisComment> comments;
    QByteArray vendor;
    if (found) {
        const FLAC__StreamMetadata* block = FLAC__metadata_iterator_get_block(iterator.get());
        comments = commentsOf(block);
        vendor = bytesOf(block->data.vorbis_comment.vendor_string);
    }
    // Kept to tell whether the edit changed anything: equal lists leave the existing block in the
    // chain as it is. A file without a comments block gets one in any case, with an empty vendor
    // string, and editPictures relies on finding it.
    const QList<VorbisComment> before = comments;
    editVorbisComments(comments, edit);
    if (found && comments == before) return;
    Block replacement = commentsBlock(vendor, comments);
    if (found) {
        // The chain takes the block over only on success, and the old one is deleted with that. On
        // failure `replacement` still owns the new block and frees it.
        if (!FLAC__metadata_iterator_set_block(iterator.get(), replacement.get())) throw std::bad_alloc();
    } else {
        // The failed search left the iterator at the last block, so it starts over. The stream
        // information must stay first, and the new block goes right behind it.
        iterator = iteratorOver(chain); // the first block is the stream information
        if (!FLAC__metadata_iterator_insert_block_after(iterator.get(), replacement.get())) throw std::bad_alloc();
    }
    replacement.release(); // the chain owns it now
}

// The new front cover first, then every picture that is not a front cover; or no pictures at all.
void editPictures(FLAC__Metadata_Chain* chain, const TagEdit& edit) {
    if (!edit.changes.cover && !edit.changes.removeCover) return;
    std::vector<Block> pictures;
    if (edit.changes.cover) pictures.push_back(frontCoverBlock(*edit.changes.cover));
    auto iterator = iteratorOver(chain);
    do {
        // In a do-while loop `continue` still runs the condition, so the iterator moves on.
        if (FLAC__metadata_iterator_get_block_type(iterator.get()) != FLAC__METADATA_TYPE_PICTURE) continue;
        const FLAC__StreamMetadata* block = FLAC__metadata_iterator_get_block(iterator.get());
        if (edit.changes.cover && block->data.picture.type != frontCover) {
            // Cloned because the deletion below frees the block. With only `removeCover` set
            // nothing is cloned, and so every picture goes.
            pictures.emplace_back(FLAC__metadata_object_clone(block));
            if (!pictures.back()) throw std::bad_alloc();
        }
        // Leaves the iterator at the block before the deleted one, so the step in the loop's
        // condition lands on the block that followed it and none is skipped. `false` removes the
        // block outright instead of turning it into padding.
        if (!FLAC__metadata_iterator_delete_block(iterator.get(), false)) throw std::bad_alloc();
    } while (FLAC__metadata_iterator_next(iterator.get()));

    iterator = iteratorOver(chain);
    // The pictures go behind the comments block. Each insertion moves the iterator to the new
    // block, so they keep the order of the list, with the new front cover first.
    seekComments(iterator.get());
    for (auto& picture : pictures) {
        if (!FLAC__metadata_iterator_insert_block_after(iterator.get(), picture.get())) throw std::bad_alloc();
        picture.release();
    }
}

// The reason is the chain's current status, so this must be called straight after the call that
// failed.
[[noreturn]] void chainFailed(FLAC__Metadata_Chain* chain, const QString& path, const char* doing) {
    const char* reason = FLAC__Metadata_ChainStatusString[FLAC__metadata_chain_status(chain)];
    throw Error(QStringLiteral("The FLAC tags of %1 could not be %2 (%3).").arg(path, QLatin1String(doing), QLatin1String(reason)));
}

// Buffered bytes may meet a full disk only when they are flushed or closed, so both results count.
// The close comes first in the condition and so runs even after a failed flush.
void closeWritten(File file, const QString& path) {
    const bool flushed = std::fflush(file.get()) == 0 && !std::ferror(file.get());
    if (std::fclose(file.release()) != 0 || !flushed)
        throw Error(QStringLiteral("The new version of %1 could not be written: %2.").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
}

} // namespace

void writeFlacTags(const QString& path, const TagEdit& edit, const FileReplacer& replacer) {
    Chain chain(FLAC__metadata_chain_new());
    if (!chain) throw std::bad_alloc();
    // Stays open until the end: when the length changes, the audio is read from it while the new
    // version is written.
    File original = openFile(path, "rb");
    if (!FLAC__metadata_chain_read_with_callbacks(chain.get(), original.get(), fileCallbacks))
        chainFailed(chain.get(), path, "read");
    // The comments come first, since editPictures places its blocks behind the comments block that
    // this call guarantees.
    editComments(chain.get(), edit);
    editPictures(chain.get(), edit);

    // Asked after both edits, and with the same `false` for padding as the writes below, because
    // libFLAC refuses the write call that does not match its answer. An added cover, for example,
    // lengthens the metadata and makes this true.
    const bool lengthChanges = FLAC__metadata_chain_check_if_tempfile_needed(chain.get(), false);
    replacer.replace(path, [&](const QString& newVersion) {
        if (lengthChanges) {
            File written = openFile(newVersion, "wb");
            if (!FLAC__metadata_chain_write_with_callbacks_and_tempfile(chain.get(), false, original.get(), fileCallbacks,
                                                                        written.get(), fileCallbacks))
                chainFailed(chain.get(), path, "written");
            closeWritten(std::move(written), path);
            return;
        }
        // Blocks of the same total length are written over a copy of the file.
        {
            QFile from(path);
            QFile to(newVersion);
            if (!from.open(QIODevice::ReadOnly) || !to.open(QIODevice::WriteOnly))
                throw Error(QStringLiteral("The new version of %1 could not be written: %2.").arg(path, to.errorString()));
            copyRemainingBytes(from, to, path);
        }
        // "r+b" keeps the copied audio, where "wb" would empty the file first.
        File written = openFile(newVersion, "r+b");
        if (!FLAC__metadata_chain_write_with_callbacks(chain.get(), false, written.get(), fileCallbacks))
            chainFailed(chain.get(), path, "written");
        closeWritten(std::move(written), path);
    });
}

} // namespace ks
