#pragma once

#include "ks_core/base/error.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <chrono>
#include <utility>

namespace ks {

// The longest a read of a file the user chose may take.
inline constexpr std::chrono::milliseconds pickedFileTimeLimit{10'000};

// A file the user chose that holds more than the reader takes.
class PickedFileTooLarge : public Error {
public:
    using Error::Error;
};

// Something that is not a regular file where the user chose a file: a named pipe, a device, a
// socket or a folder. `kind` names it for a sentence ("a named pipe").
class NotARegularFile : public Error {
public:
    NotARegularFile(const QString& sentence, QString kind) : Error(sentence), kind_(std::move(kind)) {}
    const QString& kind() const { return kind_; }

private:
    QString kind_;
};

// Reads a file that the user picked, dropped or imported, whole. The file is looked at before it
// is opened and opened without blocking: a named pipe, a device, a socket or a folder is refused,
// so that nothing a user can pick holds the reader. Throws Error with a sentence that names the
// file when it cannot be opened or read or is not read within `timeLimit`; NotARegularFile when
// it is not a regular file; PickedFileTooLarge when it holds more than `sizeLimit` bytes. Blocking: call it
// off the UI thread.
QByteArray readPickedFile(const QString& path, qint64 sizeLimit, std::chrono::milliseconds timeLimit = pickedFileTimeLimit);

// readPickedFile on a thread of its own. The wait ends after `timeLimit` even when the file
// system never answers (the thread is then left to end by itself), with the same Error.
QCoro::Task<QByteArray> readPickedFileInBackground(QString path, qint64 sizeLimit,
                                                   std::chrono::milliseconds timeLimit = pickedFileTimeLimit);

// Throws Error with a sentence when something other than a regular file stands at the path a
// file is to be written to (a named pipe would hold the write, a device take it); nothing there
// is fine. Opens nothing.
void checkPickedTarget(const QString& path);

} // namespace ks
