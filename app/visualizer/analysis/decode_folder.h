#pragma once

#include <QString>

namespace app {

// Where the private decodes of whole tracks go while they are read: a folder of this process in
// the user's cache folder, since an hour of audio takes hundreds of megabytes (too much for the
// runtime folder, which lives in memory). The folders are the user's alone (mode 0700), so no
// other user can read or plant a decode, and a second running instance keeps its own. A run that
// ended without cleaning up leaves its folder behind; the first decode of the next run removes
// it. UI thread only.
class DecodeFolder {
public:
    // The folder of every process's decodes, and this process's folder inside it.
    static QString root();
    static QString ofThisProcess();

    // Makes both folders private (removing those of ended processes the first time); false when
    // they cannot be made or one of them is a symbolic link.
    static bool prepare();

    // Removes the folders of processes that no longer run.
    static void sweep();
};

} // namespace app
