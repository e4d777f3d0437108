#pragma once

#include "ks_core/unsupported_error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace ks {

// Thrown by a ranged reader that is asked for bytes not fetched yet. Whoever fetches looks at the
// file's first miss, not at this error.
class NotFetched : public Error {
public:
    NotFetched();
};

class RangedFile;

// A reader of a ranged file with its own position; readers of one file share its bytes.
class RangedReader {
public:
    explicit RangedReader(RangedFile& file) : file_(&file) {}

    // Up to `count` bytes at the position, fewer at the end of the file (none at or past it).
    // Throws NotFetched, without moving, when some of them have not been fetched.
    QByteArray read(qint64 count);
    // The same into `buffer` from index `start` on, as many as fit; returns how many were copied.
    qint64 readInto(QByteArray& buffer, qint64 start = 0);
    qint64 length() const;
    void setPosition(qint64 position) { position_ = position; }
    qint64 position() const { return position_; }
    void close() {}

    // Writing is refused with UnsupportedError.
    [[noreturn]] void write(QByteArrayView bytes);
    [[noreturn]] void flush();

private:
    std::optional<QByteArrayView> take(qint64 count, qint64& end) const;

    RangedFile* file_;
    qint64 position_ = 0;
};

// A read-only file of a known size on a remote server, whose bytes are the pieces fetched so far.
// A read that reaches a byte not fetched records the first such place of the current parse.
class RangedFile {
public:
    struct Stretch {
        qint64 start = 0;
        QByteArray bytes;
        qint64 end() const { return start + bytes.size(); }
    };
    // The first byte missing and the end of the read that missed.
    struct Miss {
        qint64 offset = 0;
        qint64 end = 0;
        friend bool operator==(const Miss&, const Miss&) = default;
    };

    RangedFile(qint64 size, QString path) : size_(size), path_(std::move(path)) {}

    qint64 size() const { return size_; }
    QString path() const { return path_; }
    const QList<Stretch>& stretches() const { return stretches_; }

    // Merges the bytes into the stretches; where they overlap older ones the new bytes win.
    void add(qint64 start, const QByteArray& bytes);
    // The first offset in [from, to) that no stretch covers, or none.
    std::optional<qint64> firstMissing(qint64 from, qint64 to) const;
    // A view of the bytes [from, to), or none (noting the first miss) when some are missing.
    std::optional<QByteArrayView> take(qint64 from, qint64 to);
    // The same without noting a miss.
    std::optional<QByteArrayView> peek(qint64 from, qint64 to) const;
    // Fills what is missing of [from, to) with `byte`, as if it had been fetched: for bytes the
    // reading does not need, so that they are never fetched.
    void fill(qint64 from, qint64 to, char byte);

    std::optional<Miss> firstMiss() const { return firstMiss_; }
    void clearFirstMiss() { firstMiss_.reset(); }

    RangedReader openRead() { return RangedReader(*this); }

    // Everything else a file offers is refused with UnsupportedError ("A ranged file only
    // reads: " and the operation's name).
    [[noreturn]] static void refuse(const QString& operation);
    [[noreturn]] void exists() const { refuse(QStringLiteral("exists")); }
    [[noreturn]] void remove() { refuse(QStringLiteral("delete")); }
    [[noreturn]] void rename(const QString&) { refuse(QStringLiteral("rename")); }
    [[noreturn]] void copy(const QString&) { refuse(QStringLiteral("copy")); }
    [[noreturn]] void readAll() const { refuse(QStringLiteral("readAsBytes")); }
    [[noreturn]] void writeAll(const QByteArray&) { refuse(QStringLiteral("writeAsBytes")); }
    [[noreturn]] void openWrite() { refuse(QStringLiteral("openWrite")); }
    [[noreturn]] void lastModified() const { refuse(QStringLiteral("lastModified")); }

private:
    qint64 size_;
    QString path_;
    QList<Stretch> stretches_;
    std::optional<Miss> firstMiss_;
};

} // namespace ks
