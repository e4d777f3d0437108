#pragma once

#include <QByteArray>
#include <QString>

namespace kstest {

// The bytes of a file below tests/data, such as "ks_core/models/track_full.json". Fails the
// calling test (and answers empty) when the file cannot be read.
QByteArray readTestData(const QString& relativePath);

} // namespace kstest
