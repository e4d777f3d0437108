#pragma once

#include <QString>

namespace platform {

// Shows a file selected in its folder, or a folder, in the desktop's file manager. Paths are
// handed over as arguments, never through a shell, and a file is never opened: a path may come
// from a server.
class FileReveal {
public:
    virtual ~FileReveal() = default;

    // Whether the file manager took the request. `folder`: the path names a folder to open
    // rather than a file to select.
    virtual bool reveal(const QString& path, bool folder) = 0;

    // The file manager of this machine.
    static FileReveal& system();
};

} // namespace platform
