#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace ks {

// What an id names. The name is also the stored form (the kept-tags database keys rows by it).
enum class ItemKind { artist, album, track };

QString toString(ItemKind kind);
std::optional<ItemKind> itemKindFromString(const QString& name);

inline size_t qHash(ItemKind kind, size_t seed = 0) { return ::qHash(static_cast<int>(kind), seed); }

} // namespace ks
