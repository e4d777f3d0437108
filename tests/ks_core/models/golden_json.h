#pragma once

// Golden JSON texts of the records, kept in tests/data/ks_core/models.

#include "tests/support/test_data.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

namespace kstest {

inline std::string goldenJson(const char* name) {
    return readTestData(QStringLiteral("ks_core/models/") + QLatin1String(name)).toStdString();
}

// The form of the golden files: two-space indents and a final line break.
inline std::string indented(const nlohmann::ordered_json& value) { return value.dump(2) + "\n"; }

// Reading the golden text, from either kind of document, and writing it again gives it back byte
// for byte: the written order is the record's own, not the document's.
template <class Record>
void expectGoldenRoundTrip(const char* name) {
    SCOPED_TRACE(name);
    const std::string text = goldenJson(name);
    EXPECT_EQ(indented(Record::fromJson(nlohmann::ordered_json::parse(text)).toJson()), text);
    EXPECT_EQ(indented(Record::fromJson(nlohmann::json::parse(text)).toJson()), text);
}

} // namespace kstest
