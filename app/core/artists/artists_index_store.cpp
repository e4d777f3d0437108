#include "app/core/artists/artists_index_store.h"

#include "app/core/artists/artists_index_lines.h"

#include "ks_core/base/atomic_file.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "ks_core/base/taken_from_thread.h"
#include "ks_core/base/worker_thread.h"
#include "ks_core/models/json_fields.h"

#include <QCoroFuture>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QScopeGuard>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <unistd.h>

namespace app {
namespace {

namespace jf = ks::jsonfields;

// The buffer of lines is handed to the file whenever it holds more than this.
constexpr qsizetype flushAbove = 65'536;
// The file is read in pieces of this size.
constexpr qsizetype readPiece = 64 << 10;
// A file is read in parts at once, one thread each: at most this many, none smaller than this.
constexpr int partsAtMost = 4;
constexpr qint64 partAtLeast = 2 << 20;

void appendLine(QByteArray& buffer, const nlohmann::ordered_json& line) {
    buffer.append(line.dump());
    buffer.append('\n');
}

nlohmann::ordered_json headerOf(const ArtistsIndex& index) {
    nlohmann::ordered_json header = {{"version", ArtistsIndexStore::version}, {"sourceId", jf::utf8(index.sourceId())}};
    jf::putPresent(header, "mark", index.mark());
    jf::putPresent(header, "fileRows", index.fileRows());
    return header;
}

// Hands the lines of the index to `put` in pieces of a little over 64 KiB. The album and artist
// lines are written as they go; they are what the JSON dump of the records' forms gives.
template <typename Put>
void writeLines(const ArtistsIndex& index, Put put) {
    QByteArray buffer;
    buffer.reserve(flushAbove + 4096);
    const auto lineDone = [&] {
        buffer.append('\n');
        if (buffer.size() > flushAbove) {
            put(buffer);
            buffer.resize(0); // keeps the room
        }
    };
    appendLine(buffer, headerOf(index));
    for (const auto& [id, album] : index.albums()) {
        ArtistsIndexLines::appendAlbum(buffer, album);
        lineDone();
    }
    for (const IndexedArtist& artist : index.artists()) {
        ArtistsIndexLines::appendArtist(buffer, artist);
        lineDone();
    }
    appendLine(buffer, nlohmann::ordered_json{{"end", {{"albums", index.albums().size()}, {"artists", index.artists().size()}}}});
    if (!buffer.isEmpty()) put(buffer);
}

std::optional<qint64> countOf(const nlohmann::ordered_json& end, const char* key) {
    const auto found = end.find(key);
    if (found == end.end()) return std::nullopt;
    return jf::integerOf(*found);
}

// The first "\n" or "\r" from `from` on, or `to`.
const char* nextLineBreak(const char* from, const char* to) {
    const auto* newline = static_cast<const char*>(std::memchr(from, '\n', std::size_t(to - from)));
    const char* end = newline ? newline : to;
    const auto* carriageReturn = static_cast<const char*>(std::memchr(from, '\r', std::size_t(end - from)));
    return carriageReturn ? carriageReturn : end;
}

// Reads an index file line by line, as its bytes come. Any failure makes the file count as absent.
class IndexDecoder {
public:
    // A decoder of a part after the first line takes every line as one after the header.
    explicit IndexDecoder(QString sourceId, bool afterHeader = false)
        : sourceId_(std::move(sourceId)), headerRead_(afterHeader) {}

    // Takes the bytes up to `to`: the lines complete there, and the start of the next, which waits
    // for the rest. False once the file cannot be an index of the source.
    bool take(const char* from, const char* to) {
        try {
            const char* lineStart = from;
            if (!partial_.isEmpty()) {
                const char* stop = nextLineBreak(from, to);
                partial_.append(from, stop - from);
                if (stop == to) return true;
                if (!line(partial_.constData(), partial_.constData() + partial_.size())) return false;
                partial_.clear();
                lineStart = stop + 1;
            }
            for (const char* at = nextLineBreak(lineStart, to); at != to; at = nextLineBreak(lineStart, to)) {
                if (at != lineStart && !line(lineStart, at)) return false;
                lineStart = at + 1;
            }
            if (lineStart < to) partial_.append(lineStart, to - lineStart);
            return true;
        } catch (...) {
            return false;
        }
    }

    // Takes the last line, which no line break ends; false as for `take`.
    bool takeLast() {
        if (partial_.isEmpty()) return true;
        const QByteArray last = std::exchange(partial_, QByteArray());
        try {
            return line(last.constData(), last.constData() + last.size());
        } catch (...) {
            return false;
        }
    }

    // Takes what the decoder of the part that follows this one's in the file has read.
    void append(IndexDecoder&& next) {
        for (const auto& [id, album] : next.albums_) albums_.set(id, album);
        artists_.reserve(artists_.size() + next.artists_.size());
        for (IndexedArtist& artist : next.artists_) artists_.push_back(std::move(artist));
        next.artists_.clear();
        if (next.endMet_) {
            end_ = std::move(next.end_);
            endMet_ = true;
        }
    }

    // The index the file gives, or none when it is not complete.
    ArtistsIndexPtr finish() {
        if (!takeLast()) return nullptr;
        if (!headerRead_ || !end_) return nullptr;
        if (countOf(*end_, "albums") != std::optional<qint64>(albums_.size()) ||
            countOf(*end_, "artists") != std::optional<qint64>(qint64(artists_.size())))
            return nullptr;
        return std::make_shared<const ArtistsIndex>(sourceId_, std::move(mark_), fileRows_, std::move(artists_),
                                                    std::move(albums_));
    }

private:
    // A line without its line break, not empty; false when it makes the file no index.
    bool line(const char* from, const char* stop) {
        // The album and artist lines as this store writes them are read without a JSON document;
        // any other line goes to the JSON reader below.
        if (headerRead_) {
            const QByteArrayView text(from, stop - from);
            if (text.startsWith("{\"album\":{")) {
                if (std::optional<IndexedAlbum> read = written_.readAlbum(text)) {
                    const QString id = read->id;
                    albums_.set(id, std::move(*read));
                    return true;
                }
            } else if (text.startsWith("{\"artist\":{")) {
                if (std::optional<IndexedArtist> read = written_.readArtist(text)) {
                    artists_.push_back(std::move(*read));
                    return true;
                }
            }
        }
        // Strict parsing: a malformed UTF-8 byte in a text fails it, as does anything not JSON.
        const nlohmann::ordered_json line = nlohmann::ordered_json::parse(from, stop);
        if (!line.is_object()) return false;
        if (!headerRead_) {
            const auto version = line.find("version");
            if (version == line.end() || jf::integerOf(*version) != std::optional<qint64>(ArtistsIndexStore::version))
                return false;
            const auto id = line.find("sourceId");
            if (id == line.end() || !id->is_string() || jf::textOf(*id) != sourceId_) return false;
            mark_ = jf::optionalText(line, "mark", "artists index header");
            fileRows_ = jf::optionalInteger(line, "fileRows", "artists index header");
            headerRead_ = true;
            return true;
        }
        const auto album = line.find("album");
        if (album != line.end() && album->is_object()) {
            IndexedAlbum read = IndexedAlbum::fromJson(*album);
            const QString id = read.id;
            albums_.set(id, std::move(read));
            return true;
        }
        const auto artist = line.find("artist");
        if (artist != line.end() && artist->is_object()) {
            artists_.push_back(IndexedArtist::fromJson(*artist));
            return true;
        }
        const auto endValue = line.find("end");
        endMet_ = true;
        if (endValue == line.end()) {
            end_.reset();
        } else if (endValue->is_object()) {
            end_ = *endValue;
        } else {
            return false;
        }
        return true;
    }

    QString sourceId_;
    bool headerRead_ = false;
    std::optional<QString> mark_;
    std::optional<qint64> fileRows_;
    std::vector<IndexedArtist> artists_;
    KeyedList<IndexedAlbum> albums_;
    std::optional<nlohmann::ordered_json> end_;
    bool endMet_ = false; // whether a line other than a header, album or artist line came
    ArtistsIndexLines written_;
    QByteArray partial_; // a line cut by the end of the bytes taken so far
};

bool isLineBreak(char byte) { return byte == '\n' || byte == '\r'; }

// Where the first line that is not empty ends, after its line break (the size when no line break
// ends it), or none when the file cannot be read.
std::optional<qint64> firstLineEnd(int descriptor, qint64 size, qsizetype pieceSize) {
    // The header is short: small pieces.
    pieceSize = std::min<qsizetype>(pieceSize, 4096);
    QByteArray piece(pieceSize, Qt::Uninitialized);
    bool inLine = false;
    for (qint64 at = 0; at < size;) {
        const qint64 read = ::pread(descriptor, piece.data(), std::size_t(std::min<qint64>(pieceSize, size - at)), at);
        if (read < 0 && errno == EINTR) continue;
        if (read < 0) return std::nullopt;
        if (read == 0) break;
        for (qint64 i = 0; i < read; ++i) {
            const bool lineBreak = isLineBreak(piece[i]);
            if (lineBreak && inLine) return at + i + 1;
            inLine = inLine || !lineBreak;
        }
        at += read;
    }
    return size;
}

// Gives the decoder the lines of the open file that start at `from` or after and before `to`.
bool readPart(int descriptor, qint64 size, qint64 from, qint64 to, qsizetype pieceSize, IndexDecoder& decoder) {
    QByteArray piece(pieceSize, Qt::Uninitialized);
    // A part after the file's start starts with the first line that starts at `from` or after: the
    // bytes up to a line break at `from - 1` or after are skipped.
    qint64 at = from > 0 ? from - 1 : 0;
    bool skipping = from > 0;
    bool inLine = false; // the bytes given so far end inside a line
    while (at < size) {
        const qint64 read = ::pread(descriptor, piece.data(), std::size_t(std::min<qint64>(pieceSize, size - at)), at);
        if (read < 0 && errno == EINTR) continue;
        if (read < 0) return false;
        if (read == 0) break;
        const char* begin = piece.constData();
        const char* end = begin + read;
        const qint64 pieceAt = at;
        at += read;
        if (skipping) {
            begin = nextLineBreak(begin, end);
            if (begin == end) continue;
            ++begin;
            skipping = false;
        }
        const qint64 beginAt = pieceAt + (begin - piece.constData());
        if (!inLine && beginAt >= to) return true;
        // The part's last line ends at the first line break at `to - 1` or after.
        const char* searched = begin + std::max<qint64>(0, to - 1 - beginAt);
        if (searched < end) {
            const char* lastBreak = nextLineBreak(searched, end);
            if (lastBreak != end) return decoder.take(begin, lastBreak + 1);
        }
        if (!decoder.take(begin, end)) return false;
        if (begin != end) inLine = !isLineBreak(end[-1]);
    }
    return true;
}

} // namespace

ArtistsIndexStore::ArtistsIndexStore(QString folder) : folder_(std::move(folder)) {}

QString ArtistsIndexStore::fileName(const QString& sourceId) {
    QString safe;
    safe.reserve(sourceId.size() + 16);
    quint32 hash = 0x811C9DC5u;
    for (const QChar unit : sourceId) {
        const char16_t code = unit.unicode();
        const bool kept = (code >= u'A' && code <= u'Z') || (code >= u'a' && code <= u'z') ||
                          (code >= u'0' && code <= u'9') || code == u'.' || code == u'_' || code == u'-';
        safe.append(kept ? unit : QChar(u'_'));
        hash ^= code;
        hash *= 16777619u;
    }
    return safe + QLatin1Char('-') + QString::number(hash, 16) + QStringLiteral(".json");
}

QString ArtistsIndexStore::pathOf(const QString& sourceId) const { return QDir(folder_).filePath(fileName(sourceId)); }

QByteArray ArtistsIndexStore::encode(const ArtistsIndex& index) {
    QByteArray all;
    writeLines(index, [&all](const QByteArray& piece) { all.append(piece); });
    return all;
}

ArtistsIndexPtr ArtistsIndexStore::decode(const QByteArray& bytes, const QString& sourceId) {
    IndexDecoder decoder(sourceId);
    if (!decoder.take(bytes.constData(), bytes.constData() + bytes.size())) return nullptr;
    return decoder.finish();
}

ArtistsIndexPtr ArtistsIndexStore::readFile(const QString& path, const QString& sourceId, int parts,
                                            qsizetype pieceSize) {
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return nullptr;
    // Read in pieces from the one open file: the whole file at once would be as much memory
    // again, new to the process. The lines after the header are read in parts at once, each on a
    // thread of its own but the first, which reads the header too.
    const qint64 size = file.size();
    const int descriptor = file.handle();
    const std::optional<qint64> headerEnd = firstLineEnd(descriptor, size, pieceSize);
    if (!headerEnd) return nullptr;
    const qint64 start = *headerEnd;
    const auto boundary = [&](int part) { return part >= parts ? size : start + (size - start) / parts * part; };
    std::vector<IndexDecoder> decoders;
    decoders.reserve(std::size_t(parts));
    for (int i = 0; i < parts; ++i) decoders.emplace_back(sourceId, i > 0);
    std::vector<QFuture<bool>> others;
    for (int i = 1; i < parts; ++i) {
        std::function<bool()> part = [&, i] {
            IndexDecoder& decoder = decoders[std::size_t(i)];
            return readPart(descriptor, size, boundary(i), boundary(i + 1), pieceSize, decoder) && decoder.takeLast();
        };
        others.push_back(ks::runOnNewThread<bool>(std::move(part)));
    }
    IndexDecoder& first = decoders.front();
    bool read = readPart(descriptor, size, 0, start, pieceSize, first) &&
                readPart(descriptor, size, start, boundary(1), pieceSize, first) && first.takeLast();
    // Every part is waited for before the decoders go.
    for (QFuture<bool>& other : others) {
        try {
            other.waitForFinished();
            read = other.result() && read;
        } catch (...) {
            read = false;
        }
    }
    if (!read) return nullptr;
    for (int i = 1; i < parts; ++i) first.append(std::move(decoders[std::size_t(i)]));
    return first.finish();
}

QCoro::Task<void> ArtistsIndexStore::save(ArtistsIndexPtr index) {
    const QString sourceId = index->sourceId();
    QFuture<void> previous = writes_.value(sourceId);
    // The callable is destroyed on this thread: what it holds is let go on the worker.
    std::function<void()> write = [previous, index, folder = folder_, target = pathOf(sourceId)]() mutable {
        const auto letGo = qScopeGuard([&] {
            previous = {};
            index.reset();
        });
        try {
            previous.waitForFinished();
        } catch (...) {
            // The earlier write reported its own failure.
        }
        if (!QDir().mkpath(folder)) throw ks::Error(QStringLiteral("The folder %1 could not be made.").arg(folder));
        const std::function<void(QIODevice&)> lines = [&index](QIODevice& out) {
            writeLines(*index, [&out](const QByteArray& piece) {
                if (out.write(piece) != piece.size())
                    throw ks::Error(QStringLiteral("The artists index could not be written: %1").arg(out.errorString()));
            });
        };
        ks::writeFileAtomically(target, lines);
    };
    QFuture<void> next = ks::runOnNewThread<void>(std::move(write));
    writes_.insert(sourceId, next);
    co_await next;
}

QCoro::Task<ArtistsIndexPtr> ArtistsIndexStore::load(QString sourceId) {
    sweep();
    const QString path = pathOf(sourceId);
    std::function<ArtistsIndexPtr()> read = [path, sourceId]() -> ArtistsIndexPtr {
        const qint64 size = QFileInfo(path).size();
        const int parts = int(std::clamp<qint64>(size / partAtLeast, 1, std::clamp(QThread::idealThreadCount(), 1, partsAtMost)));
        return readFile(path, sourceId, parts, readPiece);
    };
    co_return co_await ks::takeFromNewThread<ArtistsIndexPtr>(std::move(read));
}

QCoro::Task<void> ArtistsIndexStore::remove(QString sourceId) {
    QFuture<void> pending = writes_.value(sourceId);
    try {
        if (pending.isValid()) co_await pending;
    } catch (...) {
        // A failed write leaves nothing to wait for.
    }
    QFile::remove(pathOf(sourceId));
}

void ArtistsIndexStore::sweep() {
    if (swept_) return;
    swept_ = true;
    if (!writes_.isEmpty()) return;
    QDirIterator files(folder_, QDir::Files | QDir::Hidden);
    while (files.hasNext()) {
        const QString path = files.next();
        if (path.endsWith(QStringLiteral(".tmp"))) QFile::remove(path);
    }
}

} // namespace app
