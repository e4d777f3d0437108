/*
 * Carries out the backend's calls for managing people: users, invites, reset codes, access
 * templates, pairing offers and the choices for access rules. Each request goes through getJson or
 * sendJson, and the JSON that comes back is turned into records. Helpers at the top split the
 * reading in two: strict ones throw when a needed value is missing, lenient ones give nothing. The
 * calls that change access return what the server answered, not what was asked for.
 */
#include "app/backends/ksserver/ks_server_backend.h"

#include "ks_core/base/error.h"

#include <QSet>

namespace app {

namespace {

using Json = nlohmann::ordered_json;

// The pointer leads into `object` and is good only while that lives. A member that is present but
// null still gives a pointer, so callers test the type as well.
const Json* member(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto at = object.find(key);
    return at == object.end() ? nullptr : &*at;
}

// For values a record can't do without: a missing member and one of another type both throw. An
// empty string passes.
QString textAt(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (!value || !value->is_string()) throw ks::Error(QStringLiteral("The KS Server sent an answer this app can't read."));
    return QString::fromStdString(value->get<std::string>());
}

QDateTime timeAt(const Json& object, const char* key) {
    const std::optional<QDateTime> time = ksrecords::timeOf(member(object, key));
    if (!time) throw ks::Error(QStringLiteral("The KS Server sent a date this app can't read."));
    return *time;
}

// Returns a reference into the optional, so callers first keep the answer in a local variable that
// outlives its use.
const Json& answered(const std::optional<Json>& answer) {
    if (!answer) throw ks::Error(QStringLiteral("The KS Server sent an empty answer."));
    return *answer;
}

// The lenient counterpart of textAt, for values whose absence should not fail the whole list.
std::optional<QString> textOf(const Json* value) {
    if (!value || !value->is_string()) return std::nullopt;
    return QString::fromStdString(value->get<std::string>());
}

// An item matches an empty search, or one its lower-cased name contains.
bool matches(const QString& name, const QString& search) { return search.isEmpty() || name.toLower().contains(search); }

} // namespace

QCoro::Task<QList<KsUser>> KsServerBackend::users() {
    QList<KsUser> list;
    for (const Json& item : itemsOf(co_await getJson(QStringLiteral("users")))) list.append(KsUser::fromJson(item));
    co_return list;
}

QCoro::Task<QList<KsInvite>> KsServerBackend::invites() {
    QList<KsInvite> list;
    for (const Json& item : itemsOf(co_await getJson(QStringLiteral("invites")))) list.append(KsInvite::fromJson(item));
    co_return list;
}

QCoro::Task<KsInvite> KsServerBackend::makeInvite(KsAccess access, QString forName, KsCodeLasts lasts,
                                                  qint64 rightsVersion) {
    Json body = Json::object();
    // A blank name is left out of the body instead of being sent as an empty string.
    if (const QString name = forName.trimmed(); !name.isEmpty()) body["forName"] = name.toStdString();
    body["lasts"] = wireText(lasts).toStdString();
    body["rightsAgreed"] = rightsVersion;
    // Access is sent only to a server that lists the "access" feature; for others the argument has
    // no effect on the request.
    if (features_.contains(QStringLiteral("access"))) body["access"] = access.toJson();
    const auto answer = co_await sendJson(QByteArray("POST"), QStringLiteral("invites"), std::move(body));
    co_return KsInvite::fromJson(answered(answer));
}

QCoro::Task<KsResetCode> KsServerBackend::makeResetCode(QString userId) {
    const auto answer = co_await sendJson(QByteArray("POST"), QStringLiteral("users/%1/reset-code").arg(idInPath(userId)),
                                          Json::object());
    const Json& object = answered(answer);
    // Both values are required: an answer lacking the code or a readable date throws rather than
    // giving a half-filled record.
    co_return KsResetCode{textAt(object, "code"), timeAt(object, "expiresAt")};
}

QCoro::Task<void> KsServerBackend::deleteInvite(QString inviteId) {
    // The result is dropped, so an empty answer is fine here, unlike in the calls that pass theirs
    // through answered().
    co_await sendJson(QByteArray("DELETE"), QStringLiteral("invites/") + idInPath(inviteId));
}

QCoro::Task<KsAccess> KsServerBackend::setInviteAccess(QString inviteId, KsAccess access) {
    const auto answer = co_await sendJson(QByteArray("PUT"), QStringLiteral("invites/%1/access").arg(idInPath(inviteId)),
                                          access.toJson());
    co_return KsAccess::fromJson(answered(answer));
}

QCoro::Task<void> KsServerBackend::removeUser(QString userId) {
    co_await sendJson(QByteArray("DELETE"), QStringLiteral("users/") + idInPath(userId));
}

QCoro::Task<KsAccess> KsServerBackend::setUserAccess(QString userId, KsAccess access) {
    const auto answer = co_await sendJson(QByteArray("PUT"), QStringLiteral("users/%1/access").arg(idInPath(userId)),
                                          access.toJson());
    co_return KsAccess::fromJson(answered(answer));
}

QCoro::Task<QList<KsAccessTemplate>> KsServerBackend::accessTemplates() {
    QList<KsAccessTemplate> list;
    for (const Json& item : itemsOf(co_await getJson(QStringLiteral("access-templates")))) {
        const Json* access = member(item, "access");
        // One entry without a text id or name throws and fails the whole list. Missing access does
        // not throw here: a null value is handed to KsAccess::fromJson instead.
        list.append(KsAccessTemplate{textAt(item, "id"), textAt(item, "name"),
                                     KsAccess::fromJson(access ? *access : Json())});
    }
    co_return list;
}

QCoro::Task<KsAccessTemplate> KsServerBackend::makeAccessTemplate(QString name, KsAccess access) {
    Json body{{"name", name.trimmed().toStdString()}, {"access", access.toJson()}};
    const auto answer = co_await sendJson(QByteArray("POST"), QStringLiteral("access-templates"), std::move(body));
    co_return KsAccessTemplate::fromJson(answered(answer));
}

QCoro::Task<KsAccessTemplate> KsServerBackend::updateAccessTemplate(QString templateId, KsAccess access) {
    // Only the access is sent; the template's name is not part of the request.
    Json body{{"access", access.toJson()}};
    const auto answer = co_await sendJson(QByteArray("PATCH"), QStringLiteral("access-templates/") + idInPath(templateId),
                                          std::move(body));
    co_return KsAccessTemplate::fromJson(answered(answer));
}

QCoro::Task<void> KsServerBackend::deleteAccessTemplate(QString templateId) {
    co_await sendJson(QByteArray("DELETE"), QStringLiteral("access-templates/") + idInPath(templateId));
}

QCoro::Task<KsPairingOffer> KsServerBackend::offerPairing() {
    const auto answer = co_await sendJson(QByteArray("POST"), QStringLiteral("pairing-offers"), Json::object());
    const Json& object = answered(answer);
    // The member is called "expires" here but "expiresAt" in the answer to makeResetCode, so the
    // two readings can't share a key.
    co_return KsPairingOffer{timeAt(object, "expires"), textAt(object, "link")};
}

bool KsServerBackend::pairs() const { return me_.has_value() && features_.contains(QStringLiteral("pairing")); }

// Genres and playlists are fetched as lists and filtered here, so an empty query offers all that
// have a name or title. Artists, albums and tracks are searched by the server, and an empty query
// offers none.
QCoro::Task<QList<KsRuleChoice>> KsServerBackend::ruleChoices(KsRuleKind kind, QString query) {
    const QString search = query.trimmed().toLower();
    // Lower-cased because matches() lowers only the name it looks in; with capitals left in the
    // search, nothing would be found.
    QList<KsRuleChoice> choices;
    if (kind == KsRuleKind::genre) {
        for (const Json& item : itemsOf(co_await getJson(QStringLiteral("genres")))) {
            const auto name = textOf(member(item, "name"));
            if (!name || !matches(*name, search)) continue;
            // A genre has no separate id here: its name serves as both the value and the label.
            choices.append(KsRuleChoice{kind, *name, *name, std::nullopt});
        }
        co_return choices;
    }
    if (kind == KsRuleKind::playlist) {
        for (const Json& item : itemsOf(co_await getJson(QStringLiteral("playlists")))) {
            const auto title = textOf(member(item, "title"));
            if (!title || !matches(*title, search)) continue;
            std::optional<QString> detail;
            // The detail is set only when the count is a whole number: 1 gives "1 track", 12 gives
            // "12 tracks", and a missing count leaves it out.
            if (const Json* count = member(item, "trackCount"); count && count->is_number_integer()) {
                const qint64 n = count->get<qint64>();
                detail = n == 1 ? QStringLiteral("1 track") : QString::number(n) + QStringLiteral(" tracks");
            }
            choices.append(KsRuleChoice{kind, textOf(member(item, "id")).value_or(QString()), *title, detail});
        }
        co_return choices;
    }
    if (search.isEmpty()) co_return choices;
    // Named, not a braced temporary inside the co_await: GCC 12 destroys such a temporary twice.
    const Query asked{{QStringLiteral("q"), query.trimmed()}, {QStringLiteral("limit"), QStringLiteral("20")}};
    const Json answer = co_await getJson(QStringLiteral("search"), asked);
    // Any kind that is neither artist nor album reads the "tracks" list, so a new kind needs its
    // own case here.
    const char* listKey = kind == KsRuleKind::artist ? "artists" : kind == KsRuleKind::album ? "albums" : "tracks";
    // Copied out because the entries are gone through twice: first to see which libraries occur,
    // then to build the labels. An answer without the list leaves this empty, and so the choices
    // too.
    std::vector<Json> entries;
    if (const Json* list = member(answer, listKey); list && list->is_array())
        for (const Json& entry : *list) entries.push_back(entry);
    const auto libraryOf = [](const Json& entry) -> std::optional<QString> {
        const Json* library = member(entry, "library");
        if (!library || !library->is_object()) return std::nullopt;
        return textOf(member(*library, "name"));
    };
    QSet<QString> libraryNames;
    bool unnamed = false;
    for (const Json& entry : entries) {
        if (const auto name = libraryOf(entry))
            libraryNames.insert(*name);
        else
            unnamed = true;
    }
    // The library is worth showing only if it tells entries apart. Entries without a library name
    // count together as one more: three entries all in "Main" give 1 and show none, while "Main"
    // plus two unnamed ones give 1 + 1 = 2 and show it.
    const bool several = libraryNames.size() + (unnamed ? 1 : 0) > 1;
    for (const Json& entry : entries) {
        // Takes "title" first, then "name", so one line serves entries of either shape; with
        // neither, the label is empty.
        QString label = textOf(member(entry, "title")).value_or(textOf(member(entry, "name")).value_or(QString()));
        QList<std::optional<QString>> parts;
        if (kind == KsRuleKind::album) parts.append(textOf(member(entry, "artistName")));
        if (kind == KsRuleKind::track) {
            parts.append(textOf(member(entry, "artistName")));
            parts.append(textOf(member(entry, "albumTitle")));
        }
        if (several) parts.append(libraryOf(entry));
        QStringList shown;
        // Missing and empty parts are skipped so that no separator is left dangling: a track with
        // an artist but no album, in one of several libraries, shows just artist and library. If
        // nothing remains, the detail is an empty string.
        for (const auto& part : parts)
            if (part && !part->isEmpty()) shown.append(*part);
        choices.append(KsRuleChoice{kind, textOf(member(entry, "id")).value_or(QString()), std::move(label),
                                    shown.join(QStringLiteral(" \u00B7 "))});
    }
    co_return choices;
}

} // namespace app
