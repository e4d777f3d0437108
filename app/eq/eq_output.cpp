/*
 * Converts audio outputs and their kinds to and from stored JSON, and guesses a kind from a
 * device's name. One table serves both directions of the stored names, so they cannot drift apart.
 * Reading is lenient: a value without a text id is rejected, while a bad name or kind falls back
 * to a default.
 */
#include "app/eq/eq_output.h"

#include "ks_core/models/json_fields.h"

#include <QRegularExpression>

#include <array>
#include <utility>

namespace app {
namespace {

namespace jf = ks::jsonfields;

// Stored data holds these names, so renaming one makes outputs saved under the old name read back
// as other. A new kind needs a row here, or toString writes it as “other”.
constexpr std::array<std::pair<EqOutputKind, const char*>, 7> kindNames{{
    {EqOutputKind::headphones, "headphones"},
    {EqOutputKind::speakers, "speakers"},
    {EqOutputKind::builtIn, "builtIn"},
    {EqOutputKind::bluetooth, "bluetooth"},
    {EqOutputKind::usb, "usb"},
    {EqOutputKind::hdmi, "hdmi"},
    {EqOutputKind::other, "other"},
}};

} // namespace

QString toString(EqOutputKind kind) {
    for (const auto& [value, name] : kindNames)
        if (value == kind) return QString::fromLatin1(name);
    return QStringLiteral("other");
}

EqOutputKind eqOutputKindFromName(const QString& name) {
    for (const auto& [value, stored] : kindNames)
        if (name == QLatin1String(stored)) return value;
    return EqOutputKind::other;
}

EqOutput EqOutput::fallback() { return {QStringLiteral("default"), QStringLiteral("This computer"), EqOutputKind::other}; }

std::optional<EqOutput> EqOutput::fromJson(const nlohmann::ordered_json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto* id = jf::find(value, "id");
    if (!id || !id->is_string()) return std::nullopt;
    EqOutput output;
    output.id = jf::textOf(*id);
    const auto* name = jf::find(value, "name");
    // A missing or non-text name is replaced by the id.
    output.name = name && name->is_string() ? jf::textOf(*name) : output.id;
    const auto* kind = jf::find(value, "kind");
    output.kind = kind && kind->is_string() ? eqOutputKindFromName(jf::textOf(*kind)) : EqOutputKind::other;
    return output;
}

nlohmann::ordered_json EqOutput::toJson() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["id"] = jf::utf8(id);
    out["name"] = jf::utf8(name);
    out["kind"] = jf::utf8(toString(kind));
    return out;
}

EqOutputKind kindFromName(const QString& name) {
    // The first match wins, so the order matters: “USB Headphones” contains words of two rules and
    // becomes headphones, as that rule stands before usb. The patterns are lower case and match
    // anywhere in the lowered name; being static, they are built once.
    static const std::array<std::pair<QRegularExpression, EqOutputKind>, 5> rules{{
        {QRegularExpression(QStringLiteral("airpods|buds|bluetooth|wh-1000|wf-1000|headset")), EqOutputKind::bluetooth},
        {QRegularExpression(QStringLiteral("headphone|hdpn")), EqOutputKind::headphones},
        {QRegularExpression(QStringLiteral("hdmi|displayport|display audio|nvidia high definition")), EqOutputKind::hdmi},
        {QRegularExpression(QStringLiteral("usb|dac|scarlett|focusrite|motu|apogee|rme|topping|fiio")), EqOutputKind::usb},
        {QRegularExpression(QStringLiteral("speaker|realtek|built-in|internal")), EqOutputKind::speakers},
    }};
    const QString lower = name.toLower();
    for (const auto& [pattern, kind] : rules)
        if (pattern.match(lower).hasMatch()) return kind;
    return EqOutputKind::other;
}

} // namespace app
