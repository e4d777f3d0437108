#pragma once

#include "app/backends/plex/plex_backend.h"
#include "app/backends/plex/plex_http.h"
#include "app/backends/plex/plex_mapping.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

// Reading the containers of a Plex server's answers and spelling the paths of its requests: the
// pieces that the files of the Plex backend share.
namespace app::plex {

// The key's value, none when the object lacks it or holds null there.
inline const Json* member(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

inline const Json* containerOf(const Json& answer) {
    const Json* container = member(answer, "MediaContainer");
    return container && container->is_object() ? container : nullptr;
}

// The objects of the container's list under `key`; none when it is missing.
inline QList<const Json*> listIn(const Json& answer, const char* key) {
    QList<const Json*> objects;
    const Json* container = containerOf(answer);
    const Json* list = container ? member(*container, key) : nullptr;
    if (!list || !list->is_array()) return objects;
    for (const Json& entry : *list)
        if (entry.is_object()) objects.append(&entry);
    return objects;
}

inline std::optional<qint64> totalOf(const Json& answer) {
    const Json* container = containerOf(answer);
    const Json* total = container ? member(*container, "totalSize") : nullptr;
    if (!total || !total->is_number_integer()) return std::nullopt;
    return total->get<qint64>();
}

// A text as itself, anything else as its JSON spelling.
inline QString textForm(const Json& value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

// The JSON true, the number 1 or the text "1".
inline bool isOne(const Json* value) {
    if (!value) return false;
    if (value->is_boolean()) return value->get<bool>();
    if (value->is_number()) return value->get<double>() == 1;
    return value->is_string() && value->get_ref<const std::string&>() == "1";
}

inline bool hasType(const Json& item, const char* type) {
    const Json* value = member(item, "type");
    return value && value->is_string() && value->get_ref<const std::string&>() == type;
}

inline bool isTrack(const Json& item) { return hasType(item, "track"); }

// An item's "ratingKey" as text (a number becomes its digits), or none.
inline std::optional<QString> ratingKeyOf(const Json& item) {
    const Json* key = member(item, "ratingKey");
    if (!key || !(key->is_string() || key->is_number_integer())) return std::nullopt;
    return textForm(*key);
}

inline Headers pagingHeaders(qint64 start, qint64 size) {
    return {{"X-Plex-Container-Start", QByteArray::number(start)}, {"X-Plex-Container-Size", QByteArray::number(size)}};
}

// Ids as one path segment of a batch read: each encoded, joined by commas.
inline QString idsInPath(const QStringList& ids) {
    QStringList encoded;
    encoded.reserve(ids.size());
    for (const QString& id : ids) encoded.append(pathSegment(id));
    return encoded.join(QLatin1Char(','));
}

inline QString metadataPath(const QString& id) { return QStringLiteral("/library/metadata/") + pathSegment(id); }

inline QString sectionPath(const QString& sectionKey) {
    return QStringLiteral("/library/sections/") + pathSegment(sectionKey);
}

// The backend's coroutines guard every wait on something that does not end with the backend (a
// request, a parse on a worker, a timer, a pause in a long loop, a caller's callback) with the
// guard that all server sources share.
using app::guarded;

// Waits for every task, which all run already; fails with the first failure, in task order, once
// all have ended.
inline QCoro::Task<void> allDone(std::vector<QCoro::Task<void>> tasks) {
    std::exception_ptr failure;
    for (auto& task : tasks) {
        try {
            co_await task;
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
}

// The lists of the tasks joined in task order, as allDone waits for them.
template <typename T>
QCoro::Task<QList<T>> joinedInOrder(std::vector<QCoro::Task<QList<T>>> tasks) {
    QList<T> joined;
    std::exception_ptr failure;
    for (auto& task : tasks) {
        try {
            joined.append(co_await task);
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
    co_return joined;
}

} // namespace app::plex
