/*
 * Reads a file below KS_TEST_DATA_DIR; one that can't be opened is a non-fatal failure, so the
 * caller runs on with empty bytes.
 */
#include "tests/support/test_data.h"

#include <gtest/gtest.h>

#include <QFile>

namespace kstest {

QByteArray readTestData(const QString& relativePath) {
    QFile file(QStringLiteral(KS_TEST_DATA_DIR "/") + relativePath);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read test data " << relativePath.toStdString();
        return {};
    }
    return file.readAll();
}

} // namespace kstest
