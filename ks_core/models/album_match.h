#pragma once

#include <QString>

#include <nlohmann/ordered_map.hpp>

#include <optional>

namespace ks {

// One metadata match a source offers for an album.
struct AlbumMatch {
    QString guid;   // the match's identifier at the metadata agent
    QString name;   // the matched album's title; empty when the agent gives none
    QString artist; // empty when none
    std::optional<qint64> year;
    std::optional<qint64> score; // the agent's confidence
    nlohmann::ordered_map<QString, QString> guids; // further identifiers by provider id

    friend bool operator==(const AlbumMatch&, const AlbumMatch&) = default;
};

} // namespace ks
