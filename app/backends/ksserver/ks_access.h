#pragma once

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>

namespace app {

// How far a person may change information on a KS Server.
enum class KsWrite { none, missing, anything };

QString wireText(KsWrite write);
QString labelOf(KsWrite write);
// The level whose wire text is `value`; `none` for anything else.
KsWrite ksWriteOf(const QString& value);

// What an access rule matches, in this order.
enum class KsRuleKind { genre, artist, album, track, playlist };

QString wireText(KsRuleKind kind);
QString labelOf(KsRuleKind kind);
std::optional<KsRuleKind> ksRuleKindOf(const QString& value);

// A Show rule (only matching items are visible) or a Hide rule on one item of the server.
struct KsAccessRule {
    bool show = false;
    KsRuleKind kind = KsRuleKind::genre;
    QString id;   // never empty
    QString name; // the id when the server gave no name

    static std::optional<KsAccessRule> fromJson(const nlohmann::ordered_json& value);
    nlohmann::ordered_json toJson() const;

    // The same kind and id; genre ids are compared without regard to case.
    bool sameItem(const KsAccessRule& other) const;
    bool operator==(const KsAccessRule& other) const;
    std::size_t hash() const;
};

// What a person may do besides listening, and which part of the library they see. Rules this app
// cannot read are kept as they came and written back after the readable ones.
struct KsAccess {
    KsWrite write = KsWrite::none;
    bool deletes = false; // "delete"
    bool downloadOffline = false;
    bool downloadFile = false;
    QList<KsAccessRule> rules;
    QList<nlohmann::ordered_json> unshownRules;

    static KsAccess full();
    static KsAccess noAccess();

    static KsAccess fromJson(const nlohmann::ordered_json& value);
    nlohmann::ordered_json toJson() const;

    // Unshown rules are compared by their number only.
    bool operator==(const KsAccess& other) const;
    std::size_t hash() const;

    // "Listen only", or "Listens, " and what else the person may do.
    QString doesLine() const;
    // "whole library", "only 2 albums", "3 artists hidden", ...
    QString visibilityShort() const;
    // "Can see your whole library", "Can see only 2 albums, minus 1 hidden", ...
    QString visibilityLine() const;
    // doesLine() and visibilityShort() joined by " · ".
    QString summary() const;
};

// A named access kept on the server.
struct KsAccessTemplate {
    QString id;
    QString name;
    KsAccess access;

    static KsAccessTemplate fromJson(const nlohmann::ordered_json& object);
};

} // namespace app
