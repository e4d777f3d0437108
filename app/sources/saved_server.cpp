/*
 * Turns the record of one saved server into JSON and back, and picks the short tag that tells a
 * server from the others. Writing leaves out optional members without a value, and reading treats
 * absent and null alike. Reading refuses a record without a text id, kind and tag, but is lenient
 * about the rest: a member of the wrong type is skipped. Tags come from a running count that the
 * caller passes in and gets back with the tag.
 */
#include "app/sources/saved_server.h"

#include "app/state/stored_text.h"

#include <QStringList>

#include <algorithm>

namespace app {
namespace {


using nlohmann::ordered_json;

// A missing value leaves the key out instead of writing null; an empty text is still written.
void putText(ordered_json& out, const char* key, const std::optional<QString>& value) {
    if (value) out[key] = value->toStdString();
}

// An optional text member: absent or null gives nothing; another type is dropped and named.
std::optional<QString> optionalText(const ordered_json& object, const char* key, QStringList* dropped) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (it->is_string()) return storedText(*it);
    // The list may be null, in which case the value is dropped without a note.
    if (dropped) dropped->append(QString::fromLatin1(key));
    return std::nullopt;
}

// An optional flag member: absent or null gives nothing; another type is dropped and named.
std::optional<bool> optionalFlag(const ordered_json& object, const char* key, QStringList* dropped) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (it->is_boolean()) return it->get<bool>();
    if (dropped) dropped->append(QString::fromLatin1(key));
    return std::nullopt;
}

} // namespace

ordered_json SavedServer::toJson() const {
    ordered_json out = ordered_json::object();
    out["id"] = id.toStdString();
    out["kind"] = kind.toStdString();
    out["tag"] = tag.toStdString();
    out["name"] = name.toStdString();
    putText(out, "label", label);
    putText(out, "url", url);
    putText(out, "user", user);
    putText(out, "userId", userId);
    putText(out, "sourceId", sourceId);
    putText(out, "serverId", serverId);
    if (readFileTags) out["readFileTags"] = *readFileTags;
    if (passwordSignIn) out["passwordSignIn"] = *passwordSignIn;
    if (!libraryNames.empty()) {
        ordered_json names = ordered_json::object();
        for (const auto& [libraryId, libraryName] : libraryNames) names[libraryId.toStdString()] = libraryName.toStdString();
        out["libraryNames"] = std::move(names);
    }
    if (!librariesOff.isEmpty()) {
        // A QSet has no dependable order, so sorting makes equal sets give the same JSON: b and a
        // are written as a, b.
        QStringList off(librariesOff.cbegin(), librariesOff.cend());
        std::sort(off.begin(), off.end()); // QString's operator< compares code units
        ordered_json list = ordered_json::array();
        for (const QString& libraryId : off) list.push_back(libraryId.toStdString());
        out["librariesOff"] = std::move(list);
    }
    return out;
}

std::optional<SavedServer> SavedServer::fromJson(const ordered_json& value, QStringList* dropped) {
    if (!value.is_object()) return std::nullopt;
    // These checks must come before the reads below, because operator[] on a const JSON object
    // needs the key to exist. An empty text passes.
    for (const char* required : {"id", "kind", "tag"}) {
        const auto it = value.find(required);
        if (it == value.end() || !it->is_string()) return std::nullopt;
    }
    SavedServer server;
    server.id = storedText(value["id"]);
    server.kind = storedText(value["kind"]);
    server.tag = storedText(value["tag"]);
    server.name = optionalText(value, "name", dropped).value_or(QString());
    server.label = optionalText(value, "label", dropped);
    server.url = optionalText(value, "url", dropped);
    server.user = optionalText(value, "user", dropped);
    server.userId = optionalText(value, "userId", dropped);
    server.sourceId = optionalText(value, "sourceId", dropped);
    server.serverId = optionalText(value, "serverId", dropped);
    server.readFileTags = optionalFlag(value, "readFileTags", dropped);
    // Only true is taken over; a stored false leaves the member as it was constructed, just like
    // an absent one.
    if (optionalFlag(value, "passwordSignIn", dropped) == true) server.passwordSignIn = true;
    // Entries that are not text are skipped one by one and the others kept; unlike the members
    // above, they are not named in dropped.
    if (const auto it = value.find("libraryNames"); it != value.end() && it->is_object())
        for (const auto& [libraryId, libraryName] : it->items())
            if (libraryName.is_string()) server.libraryNames[QString::fromStdString(libraryId)] = storedText(libraryName);
    if (const auto it = value.find("librariesOff"); it != value.end() && it->is_array())
        for (const ordered_json& libraryId : *it)
            if (libraryId.is_string()) server.librariesOff.insert(storedText(libraryId));
    return server;
}

// There is no s1: counts up to 1 give s, 2 gives s2, 3 gives s3.
QString SavedServer::tagFor(qint64 n) {
    return n <= 1 ? QStringLiteral("s") : QStringLiteral("s") + QString::number(n);
}

std::pair<qint64, QString> SavedServer::tagForAdding(const QString& id, qint64 added,
                                                     const InsertionMap<QString, QString>& tags,
                                                     const QSet<QString>& tagsInUse) {
    // A server that is added again gets its remembered tag back, unless another now uses it, and
    // the count stays as it was.
    if (const auto it = tags.find(id); it != tags.end() && !tagsInUse.contains(it->second)) return {added, it->second};
    // The count can fall behind the tags handed out (a file of an older version keeps none and it
    // then counts the entries left): a tag in use or remembered for another server is passed over,
    // so that no tag ever names two servers.
    QSet<QString> taken = tagsInUse;
    // The id's own remembered tag is not added here; if it is in use, it is already in the set.
    for (const auto& [otherId, tag] : tags)
        if (otherId != id) taken.insert(tag);
    // A negative count is treated as 0. With added at 1, s2 in use and s3 remembered for another
    // server, the search starts at 2, passes 3 and returns 4 with s4. The returned count therefore
    // covers the skipped numbers too.
    qint64 next = std::max<qint64>(added, 0) + 1;
    while (taken.contains(tagFor(next))) ++next;
    return {next, tagFor(next)};
}

} // namespace app
