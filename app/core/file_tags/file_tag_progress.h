#pragma once

#include <QtGlobal>

#include <functional>

namespace app {

// The screens' view of a reading run: told (files answered, files in the run), then that it is over.
struct FileTagProgress {
    std::function<void(qint64 answered, qint64 total)> onProgress;
    std::function<void()> onDone;
};

} // namespace app
