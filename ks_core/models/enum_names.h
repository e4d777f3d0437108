#pragma once

// Each enumeration keeps one table of its values and their names; these look up either way.

#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

namespace ks {

template <class E, std::size_t N>
using EnumNameTable = std::array<std::pair<E, const char*>, N>;

template <class E, std::size_t N>
QString nameIn(const EnumNameTable<E, N>& table, E value) {
    for (const auto& [entry, name] : table)
        if (entry == value) return QLatin1String(name);
    return {};
}

// Exact comparison.
template <class E, std::size_t N>
std::optional<E> valueIn(const EnumNameTable<E, N>& table, QStringView name) {
    for (const auto& [entry, known] : table)
        if (name == QLatin1String(known)) return entry;
    return std::nullopt;
}

} // namespace ks
