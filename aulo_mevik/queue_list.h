#pragma once

#include <QStringList>
#include <QTemporaryFile>

#include <memory>

namespace aulo {

// The file from which libmpv reads a whole queue at once. It holds every address with its
// tokens, so it lies in this user's runtime folder, only this user may read it, and it is removed
// when the returned object goes.
class QueueList {
public:
    // One address per line; none when the file cannot be written.
    static std::unique_ptr<QTemporaryFile> write(const QStringList& uris);
    static QString folder();
};

} // namespace aulo
