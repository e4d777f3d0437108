/*
 * Converts item kinds to their stored names and back through one table; case must match, so
 * "Album" gives nothing.
 */
#include "ks_core/models/item_kind.h"

#include "ks_core/models/enum_names.h"

namespace ks {
namespace {

constexpr EnumNameTable<ItemKind, 3> itemKindNames{{
    {ItemKind::artist, "artist"},
    {ItemKind::album, "album"},
    {ItemKind::track, "track"},
}};

} // namespace

QString toString(ItemKind kind) { return nameIn(itemKindNames, kind); }

std::optional<ItemKind> itemKindFromString(const QString& name) { return valueIn(itemKindNames, name); }

} // namespace ks
