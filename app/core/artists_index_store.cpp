#include "app/core/artists_index_store.h"

#include "app/core/artists_index_lines.h"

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

#include <algorithm>
#include <utility>

namespace app {
namespace {

namespace jf = ks::jsonfields;

// The buffer of lines is handed to the file whenever it holds more than this.
constexpr qsizetype flushAbove = 65'536;
// The file is read in pieces of this size.
constexpr qsizetype readPiece = 1 << 20;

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

// Reads an index file line by line, as its bytes come. Any failure makes the file count as absent.
class IndexDecoder {
public:
    explicit IndexDecoder(QString sourceId) : sourceId_(std::move(sourceId)) {}

    // Takes the bytes up to `to`: the lines complete there, and the start of the next, which waits
    // for the rest. False once the file cannot be an index of the source.
    bool take(const char* from, const char* to) {
        try {
            const char* lineStart = from;
            if (!partial_.isEmpty()) {
                const char* stop = std::find_if(from, to, [](char byte) { return byte == '\n' || byte == '\r'; });
                partial_.append(from, stop - from);
                if (stop == to) return true;
                if (!line(partial_.constData(), partial_.constData() + partial_.size())) return false;
                partial_.clear();
                lineStart = stop + 1;
            }
            for (const char* at = lineStart; at < to; ++at) {
                if (*at != '\n' && *at != '\r') continue;
                if (at != lineStart && !line(lineStart, at)) return false;
                lineStart = at + 1;
            }
            if (lineStart < to) partial_.append(lineStart, to - lineStart);
            return true;
        } catch (...) {
            return false;
        }
    }

    // The index the file gives, or none when it is not complete.
    ArtistsIndexPtr finish() {
        if (!partial_.isEmpty()) {
            const QByteArray last = std::exchange(partial_, QByteArray());
            try {
                if (!line(last.constData(), last.constData() + last.size())) return nullptr;
            } catch (...) {
                return nullptr;
            }
        }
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
    ArtistsIndexLines written_;
    QByteArray partial_; // a line cut by the end of the bytes taken so far
};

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
        QFile file(path);
        if (!file.exists() || !file.open(QIODevice::ReadOnly)) return nullptr;
        // Read in pieces: the whole file at once would be as much memory again, new to the process.
        IndexDecoder decoder(sourceId);
        QByteArray piece(readPiece, Qt::Uninitialized);
        for (;;) {
            const qint64 read = file.read(piece.data(), piece.size());
            if (read < 0) return nullptr;
            if (read == 0) break;
            if (!decoder.take(piece.constData(), piece.constData() + read)) return nullptr;
        }
        return decoder.finish();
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
