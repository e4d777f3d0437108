#include "ks_core/models/item_kind.h"

#include <array>
#include <utility>

namespace ks {
namespace {

constexpr std::array<std::pair<ItemKind, const char*>, 3> kindNames{{
    {ItemKind::artist, "artist"},
    {ItemKind::album, "album"},
    {ItemKind::track, "track"},
}};

} // namespace

QString toString(ItemKind kind) {
    for (const auto& [value, name] : kindNames)
        if (value == kind) return QLatin1String(name);
    return {};
}

std::optional<ItemKind> itemKindFromString(const QString& name) {
    for (const auto& [value, known] : kindNames)
        if (name == QLatin1String(known)) return value;
    return std::nullopt;
}

} // namespace ks
