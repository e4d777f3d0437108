#pragma once

#include "ks_core/models/time_values.h"

#include <QHashFunctions>
#include <QString>

namespace app {

// A chapter of a book: the part it lies in and where in that part it starts.
struct Chapter {
    int file = 0;
    ks::Duration start{0};
    QString title;

    friend bool operator==(const Chapter&, const Chapter&) = default;
};

inline size_t qHash(const Chapter& chapter, size_t seed = 0) {
    return qHashMulti(seed, chapter.file, static_cast<qint64>(chapter.start.count()), chapter.title);
}

} // namespace app
