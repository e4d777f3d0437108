#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>
#include <stdexcept>

namespace platform {

// A failure of the file system, with the error code in the system's own numbering where one is
// known: 2 not found, 3 path not found, 5 access denied, 32 in use (others as the system gives).
class FileSystemFailure : public std::runtime_error {
public:
    FileSystemFailure(const QString& message, const QString& path, std::optional<int> code = std::nullopt)
        : std::runtime_error(message.toStdString()), message_(message), path_(path), code_(code) {}

    QString message() const { return message_; }
    QString path() const { return path_; }
    std::optional<int> code() const { return code_; }

private:
    QString message_;
    QString path_;
    std::optional<int> code_;
};

namespace file_error {
inline constexpr int notFound = 2;
inline constexpr int pathNotFound = 3;
inline constexpr int accessDenied = 5;
inline constexpr int inUse = 32;
} // namespace file_error

// Renames a file (the target must not exist); throws a FileSystemFailure with the code mapped
// from the system's error.
void renameFile(const QString& from, const QString& to);

// The user's trash: deleted files go there under their own names and can be
// taken back by the user.
class FileTrash {
public:
    virtual ~FileTrash() = default;

    // Moves one file to the trash on a thread of its own; fails with a FileSystemFailure "The
    // Trash did not take it (<result>)" when it stays where it was.
    virtual QCoro::Task<void> trash(QString path) = 0;
    // Whether files at that path can go to the trash: false for relative paths and for files on
    // network shares or removable media.
    virtual bool canTrash(const QString& path) const = 0;

    // The trash of this machine.
    static FileTrash& system();
};

} // namespace platform
