/*
 * Keeps named secrets as one JSON object of strings in a file for its owner alone, read at the
 * first use and then held in memory. Every change is made on a copy, brought to disk, and then
 * taken over in memory, so a failed write leaves the values as they were. Saving goes through a
 * temporary sibling that is renamed over the file, so readers see the old content or the new.
 */
#include "platform/linux/secrets_file.h"

#include "platform/secret_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

using nlohmann::ordered_json;

constexpr mode_t ownerOnly = S_IRUSR | S_IWUSR;

// Reads errno, so it must run before another system call can change it.
QString reason() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

[[noreturn]] void fail(const QString& path, const QString& why) {
    throw SecretStoreError(QStringLiteral("Could not write the sign-ins file %1: %2.")
                               .arg(QDir::toNativeSeparators(path), why));
}

// write() may take part of the data: with 4,096 of 10,000 bytes taken, the next round goes on from
// there. A result of 0 counts as failure, or the loop might not end.
bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

} // namespace

SecretsFile::SecretsFile(QString filePath, std::function<void(const QString&)> log,
                         std::function<void(const QString&)> onSetAside)
    : filePath_(std::move(filePath)), log_(std::move(log)), onSetAside_(std::move(onSetAside)) {}

bool SecretsFile::exists() const {
    return QFileInfo::exists(filePath_);
}

void SecretsFile::ensureLoaded() {
    if (loaded_) return;
    const QByteArray path = QFile::encodeName(filePath_);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file is an empty store. Other errors throw with loaded_ still false, so the
        // next call tries again.
        if (errno != ENOENT) throw SecretStoreError(QStringLiteral("Could not read the sign-ins file %1: %2.")
                                                        .arg(QDir::toNativeSeparators(filePath_), reason()));
        loaded_ = true;
        return;
    }
    // A file that others may read (made by hand, or copied) is closed to them at once.
    struct stat info {};
    if (::fstat(fd, &info) == 0 && (info.st_mode & 0777) != ownerOnly) ::fchmod(fd, ownerOnly);
    QByteArray bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Taken before close(), which could overwrite errno.
            const QString why = reason();
            ::close(fd);
            throw SecretStoreError(QStringLiteral("Could not read the sign-ins file %1: %2.")
                                       .arg(QDir::toNativeSeparators(filePath_), why));
        }
        if (n == 0) break;
        bytes.append(buffer, n);
    }
    ::close(fd);
    ordered_json parsed = ordered_json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    // The last argument of parse turns exceptions off: broken or empty text gives a discarded
    // value, which is not an object and so takes the same path as valid JSON of the wrong shape.
    bool readable = parsed.is_object();
    // One value that is not a string, as in {"a": "x", "b": 1}, rejects the whole file. In return,
    // read() can take its values as strings unchecked.
    if (readable)
        for (const auto& [key, value] : parsed.items()) readable = readable && value.is_string();
    if (readable) {
        values_ = std::move(parsed);
    } else {
        // The parser's message may quote the file's bytes, so the log gets no details.
        const QByteArray bad = QFile::encodeName(filePath_ + QStringLiteral(".bad"));
        ::unlink(bad.constData());
        // The file is kept for the user under the new name, replacing an earlier .bad, and the
        // store goes on empty.
        if (std::rename(path.constData(), bad.constData()) == 0) {
            const QString name = QFileInfo(filePath_).fileName() + QStringLiteral(".bad");
            log_(QStringLiteral("sign-ins file unreadable, moved to %1").arg(name));
            // This callback may be empty, whereas log_ is called unchecked and must be set.
            if (onSetAside_) onSetAside_(name);
        } else
            log_(QStringLiteral("sign-ins file unreadable and not moved aside: %1").arg(reason()));
    }
    loaded_ = true;
}

std::optional<QString> SecretsFile::read(const QString& key) {
    ensureLoaded();
    const auto it = values_.find(key.toStdString());
    if (it == values_.end()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

bool SecretsFile::holds(const QString& key) {
    ensureLoaded();
    return values_.contains(key.toStdString());
}

QStringList SecretsFile::keys() {
    ensureLoaded();
    QStringList keys;
    for (const auto& [key, value] : values_.items()) keys.append(QString::fromStdString(key));
    return keys;
}

void SecretsFile::remove(const QStringList& keys) {
    ensureLoaded();
    ordered_json next = values_;
    for (const QString& key : keys) next.erase(key.toStdString());
    // With a and b stored, removing a saves b, removing c writes nothing, and removing both
    // deletes the file. A file already gone is no error then.
    if (!next.empty()) {
        if (next.size() != values_.size()) save(next);
    } else if (::unlink(QFile::encodeName(filePath_).constData()) != 0 && errno != ENOENT) {
        throw SecretStoreError(QStringLiteral("Could not remove the sign-ins file %1: %2.")
                                   .arg(QDir::toNativeSeparators(filePath_), reason()));
    }
    values_ = std::move(next);
}

// No value means removal; removing a key that is not there leaves the disk alone.
void SecretsFile::write(const QString& key, const std::optional<QString>& value) {
    ensureLoaded();
    ordered_json next = values_;
    if (value) next[key.toStdString()] = value->toStdString();
    else if (next.erase(key.toStdString()) == 0) return;
    save(next);
    values_ = std::move(next);
}

void SecretsFile::save(const ordered_json& values) const {
    const QString folder = QFileInfo(filePath_).absolutePath();
    // mkdir makes the last level with rights for the owner alone; it fails when parents are
    // missing, and mkpath then makes the whole chain.
    if (!QDir(folder).exists() && ::mkdir(QFile::encodeName(folder).constData(), S_IRWXU) != 0 && !QDir().mkpath(folder))
        fail(filePath_, reason());
    const QString temporary = filePath_ + QStringLiteral(".tmp");
    const QByteArray tmp = QFile::encodeName(temporary);
    ::unlink(tmp.constData()); // a stale sibling could carry other rights or be a link
    // O_EXCL makes this fail if something has taken the name again since the unlink.
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, ownerOnly);
    if (fd < 0) fail(filePath_, reason());
    // Ends in fail(), which throws, so the steps below go on only after success. The reason is
    // saved before the cleanup can change errno.
    const auto abandon = [&](bool opened) {
        const QString why = reason();
        if (opened) ::close(fd);
        ::unlink(tmp.constData());
        fail(filePath_, why);
    };
    if (::fchmod(fd, ownerOnly) != 0) abandon(true); // whatever the umask
    if (!writeAll(fd, QByteArray::fromStdString(values.dump(2)))) abandon(true);
    // The bytes must be on disk before the rename, or a crash could leave the real name on an
    // incomplete file.
    if (::fsync(fd) != 0) abandon(true);
    // The descriptor is gone even when close() reports an error, so abandon must not close it
    // again.
    if (::close(fd) != 0) abandon(false);
    if (std::rename(tmp.constData(), QFile::encodeName(filePath_).constData()) != 0) abandon(false);
}

} // namespace platform
