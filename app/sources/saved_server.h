#pragma once

#include "app/state/insertion_map.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <utility>

namespace app {

// Library id to the name the user gave it, in the order they were named.
using LibraryNames = InsertionMap<QString, QString>;

// The public part of one media server the user added: what the saved list in the preferences
// keeps. Its sign-in material lies in the secret store under `secretKey()`.
struct SavedServer {
    QString id;   // identity among the entries, such as "plex:" + machine id
    QString kind; // "plex", "subsonic", "jellyfin", "emby" or "ksserver"
    QString tag;  // prefix of this server's ids in the combined library: "s", "s2", ...
    QString name; // the name the server gives itself
    std::optional<QString> label; // the name the user gave it
    std::optional<QString> url;
    std::optional<QString> user;
    std::optional<QString> userId;
    std::optional<QString> sourceId; // names the per-source preference keys
    std::optional<QString> serverId;
    std::optional<bool> readFileTags; // nothing lets the network decide
    // A Subsonic server that takes no tokens: it is signed in to with the password (which stays in
    // the secret store). Set only when true.
    std::optional<bool> passwordSignIn;
    LibraryNames libraryNames;
    QSet<QString> librariesOff;

    QString secretKey() const { return QStringLiteral("server.") + tag; }

    // Members in a fixed order; optional ones only when set, "librariesOff" sorted by code unit.
    nlohmann::ordered_json toJson() const;

    // One entry of the saved list, or nothing when the value is not an object or lacks "id",
    // "kind" or "tag" as texts. An optional member of the wrong type is left out and named in
    // `dropped`, so one damaged member never costs the rest of the entry or of the list.
    static std::optional<SavedServer> fromJson(const nlohmann::ordered_json& value, QStringList* dropped = nullptr);

    // The tag of the n-th server ever added: "s" up to 1, then "s" + n.
    static QString tagFor(qint64 n);
    // The tag for adding the server `id`: the one remembered for it when no current entry uses
    // it (the count unchanged), else the next new one (the count plus one, or past any tag that
    // is in use or remembered for another server).
    static std::pair<qint64, QString> tagForAdding(const QString& id, qint64 added,
                                                   const InsertionMap<QString, QString>& tags,
                                                   const QSet<QString>& tagsInUse);
};

} // namespace app
