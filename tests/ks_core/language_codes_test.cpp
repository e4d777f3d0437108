/*
 * Checks that sameLanguage() matches two- and three-letter codes, regional forms and related codes
 * of one language regardless of letter case.
 */
#include "ks_core/language_codes.h"

#include <gtest/gtest.h>

TEST(LanguageCodes, codesOfOneLanguageInAnyFormAreTheSame) {
    struct Case {
        std::optional<QString> a;
        QString b;
        bool same;
    };
    // A missing code matches nothing here, while two empty ones match. Unknown codes match when
    // they are equal, not when one merely begins the other.
    const std::vector<Case> cases = {
        {std::nullopt, "en", false},
        {"pt-BR", "por", true},
        {"nb", "nno", true},
        {"nob", "nor", true},
        {"no", "nn", true},
        {"en-US", "eng", true},
        {"EN", "en_GB", true},
        {"ger", "deu", true},
        {"zh-Hant", "cmn", true},
        {"fil", "tgl", true},
        {"fr", "de", false},
        {"xyz", "xyz", true},
        {"xyz", "xy", false},
        {"", "", true},
        {"en", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ks::sameLanguage(c.a, c.b), c.same) << c.a.value_or("-").toStdString() << " / " << c.b.toStdString();
}
