/*
 * Decides whether two language codes mean the same language by reducing both to one short form and
 * comparing the results. The reduction lowers the case, cuts off region or script, maps
 * three-letter codes to two letters and finally merges the Norwegian forms.
 */
#include "ks_core/language_codes.h"

#include <QHash>

#include <algorithm>

namespace ks {
namespace {

// Three-letter codes (both ISO 639-2 forms, and two of ISO 639-3) to their two-letter form.
const QHash<QString, QString>& twoLetterCodes() {
    // Filled on the first call and shared afterwards; C++ runs this initialisation once even when
    // threads arrive together.
    static const QHash<QString, QString> codes = [] {
        const char* pairs[][2] = {
            {"afr", "af"}, {"ara", "ar"}, {"aze", "az"}, {"bel", "be"}, {"ben", "bn"}, {"bos", "bs"},
            {"bul", "bg"}, {"cat", "ca"}, {"ces", "cs"}, {"cze", "cs"}, {"cmn", "zh"}, {"zho", "zh"},
            {"chi", "zh"}, {"cym", "cy"}, {"wel", "cy"}, {"dan", "da"}, {"deu", "de"}, {"ger", "de"},
            {"ell", "el"}, {"gre", "el"}, {"eng", "en"}, {"epo", "eo"}, {"spa", "es"}, {"est", "et"},
            {"eus", "eu"}, {"baq", "eu"}, {"fas", "fa"}, {"per", "fa"}, {"fil", "tl"}, {"tgl", "tl"},
            {"fin", "fi"}, {"fra", "fr"}, {"fre", "fr"}, {"gla", "gd"}, {"gle", "ga"}, {"glg", "gl"},
            {"guj", "gu"}, {"heb", "he"}, {"hin", "hi"}, {"hrv", "hr"}, {"hun", "hu"}, {"hye", "hy"},
            {"arm", "hy"}, {"ind", "id"}, {"isl", "is"}, {"ice", "is"}, {"ita", "it"}, {"jav", "jv"},
            {"jpn", "ja"}, {"kan", "kn"}, {"kat", "ka"}, {"geo", "ka"}, {"kaz", "kk"}, {"kor", "ko"},
            {"lat", "la"}, {"lit", "lt"}, {"lav", "lv"}, {"mal", "ml"}, {"mar", "mr"}, {"mkd", "mk"},
            {"mac", "mk"}, {"mlt", "mt"}, {"mon", "mn"}, {"msa", "ms"}, {"may", "ms"}, {"nep", "ne"},
            {"nld", "nl"}, {"dut", "nl"}, {"nno", "nn"}, {"nob", "nb"}, {"nor", "no"}, {"pan", "pa"},
            {"pol", "pl"}, {"por", "pt"}, {"ron", "ro"}, {"rum", "ro"}, {"rus", "ru"}, {"sin", "si"},
            {"slk", "sk"}, {"slo", "sk"}, {"slv", "sl"}, {"sqi", "sq"}, {"alb", "sq"}, {"srp", "sr"},
            {"swa", "sw"}, {"swe", "sv"}, {"tam", "ta"}, {"tel", "te"}, {"tha", "th"}, {"tur", "tr"},
            {"ukr", "uk"}, {"urd", "ur"}, {"vie", "vi"}, {"yid", "yi"},
        };
        QHash<QString, QString> map;
        // Several codes may lead to one: "deu" and "ger" both give "de", and "fil" matches "tgl"
        // through "tl".
        for (const auto& [three, two] : pairs) map.insert(QLatin1String(three), QLatin1String(two));
        return map;
    }();
    return codes;
}

QString canonical(const QString& code) {
    // Lowered first because the table's keys are lower case: "ENG-US" becomes "eng-us", then
    // "eng", then "en".
    QString base = code.toLower();
    const auto cut = std::find_if(base.cbegin(), base.cend(),
                                  [](QChar c) { return c == QLatin1Char('-') || c == QLatin1Char('_'); });
    // Without a separator the cut lies at the end and nothing is removed. "zh-Hant" and "zh-TW"
    // both shrink to "zh" and so compare equal.
    base.truncate(cut - base.cbegin());
    // A code the table lacks stays as it is, so it still matches itself.
    base = twoLetterCodes().value(base, base);
    // Comes after the lookup so that "nob", by then "nb", is caught too.
    if (base == QLatin1String("nb") || base == QLatin1String("nn")) return QStringLiteral("no");
    return base;
}

} // namespace

bool sameLanguage(const std::optional<QString>& a, const QString& b) {
    if (!a) return false;
    return canonical(*a) == canonical(b);
}

} // namespace ks
