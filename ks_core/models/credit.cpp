/*
 * Turns a credit into its JSON object and back, and into a log text. Both fromJson overloads run
 * one template, so the two document types are read alike, and role names pass through one table in
 * either direction. Reading is strict about the texts but lenient about the role.
 */
#include "ks_core/models/credit.h"

#include "ks_core/models/enum_names.h"
#include "ks_core/models/json_fields.h"

namespace ks {
namespace {

constexpr EnumNameTable<CreditRole, 10> roleNames{{
    {CreditRole::composer, "composer"},
    {CreditRole::conductor, "conductor"},
    {CreditRole::performer, "performer"},
    {CreditRole::lyricist, "lyricist"},
    {CreditRole::arranger, "arranger"},
    {CreditRole::producer, "producer"},
    {CreditRole::engineer, "engineer"},
    {CreditRole::mixer, "mixer"},
    {CreditRole::remixer, "remixer"},
    {CreditRole::other, "other"},
}};

constexpr const char* creditRecord = "credit";

template <class J>
Credit readCredit(const J& map) {
    jsonfields::requireObject(map, creditRecord);
    std::optional<QString> roleName;
    // A role of another type stays nothing instead of failing: 5 under "role" ends as other, while
    // 5 under "name" throws.
    if (const J* role = jsonfields::find(map, "role"); role && role->is_string()) roleName = jsonfields::textOf(*role);
    // " Composer " reads as composer. An unknown "singer" reads as other and is written back as
    // "other", so the original word is not kept.
    return Credit{
        creditRoleNamed(roleName).value_or(CreditRole::other),
        jsonfields::requiredText(map, "name", creditRecord),
        jsonfields::optionalText(map, "id", creditRecord),
        jsonfields::optionalText(map, "instrument", creditRecord),
    };
}

} // namespace

QString toString(CreditRole role) { return nameIn(roleNames, role); }

std::optional<CreditRole> creditRoleNamed(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    return valueIn(roleNames, text->trimmed().toLower());
}

QString Credit::toString() const {
    // The ks:: is needed because the member toString hides the free function of the same name.
    QString text = QStringLiteral("Credit(") + ks::toString(role) + QStringLiteral(": ") + name;
    if (instrument) text += QStringLiteral(" on ") + *instrument;
    return text + QLatin1Char(')');
}

nlohmann::ordered_json Credit::toJson() const {
    nlohmann::ordered_json json = {{"role", jsonfields::utf8(ks::toString(role))}, {"name", jsonfields::utf8(name)}};
    jsonfields::putPresent(json, "id", id);
    jsonfields::putPresent(json, "instrument", instrument);
    return json;
}

Credit Credit::fromJson(const nlohmann::json& map) { return readCredit(map); }
Credit Credit::fromJson(const nlohmann::ordered_json& map) { return readCredit(map); }

} // namespace ks
