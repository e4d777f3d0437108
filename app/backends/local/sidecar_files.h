#pragma once

#include "ks_core/base/error.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace app {

// A failure of the file system (a file that cannot be made, written, renamed, deleted or listed),
// as opposed to a fault of the program.
class FileSystemError : public ks::Error {
public:
    using ks::Error::Error;
};

// The fingerprint of a sidecar's bytes: the byte count, ":", and their SHA-256 digest in
// lower-case hexadecimal.
QString fingerprintOf(const QByteArray& bytes);

// The file work on lyrics sidecar files beside local audio files that the user lyrics need.
class SidecarFiles {
public:
    virtual ~SidecarFiles() = default;

    // Writes the bytes as the file at `path`, replacing an earlier one.
    virtual QCoro::Task<void> write(QString path, QByteArray bytes) = 0;
    // Deletes the file at `path`; fails when it cannot, a missing file included.
    virtual QCoro::Task<void> remove(QString path) = 0;
    // The sidecar that the audio file reads now, or none.
    virtual QCoro::Task<std::optional<QString>> find(QString audioPath) = 0;
    // The other audio files of the folder with the same name but for the extension, which one
    // sidecar would serve as well.
    virtual QCoro::Task<QStringList> siblings(QString audioPath) = 0;
    // Whether the lyrics in the audio file's tags are synced; fails when the file cannot be read.
    virtual QCoro::Task<bool> syncedTags(QString audioPath) = 0;
    // The fingerprint of the file at `path`, "long" for files over 8 MiB, none when there is no file.
    virtual QCoro::Task<std::optional<QString>> fingerprint(QString path) = 0;
};

} // namespace app
