/*
 * Reads the server's JSON about the signed-in account, listed accounts and invites into plain
 * records, and builds the JSON that introduces this device. Each fromJson first insists on an
 * object, then takes its required texts, which throw when missing. Optional dates instead become
 * none when absent or unreadable. Account access depends on the role when the server sends none,
 * so the role is read before the access.
 */
#include "app/backends/ksserver/ks_account_records.h"

#include "ks_core/models/enum_names.h"
#include "ks_core/models/json_fields.h"

#include <QSysInfo>

namespace app {

namespace {

namespace jf = ks::jsonfields;

// The pointer leads into `object` and is good only while that lives unchanged. A key holding JSON
// null still gives a pointer, so callers check is_null() themselves.
const nlohmann::ordered_json* found(const nlohmann::ordered_json& object, const char* key) {
    const auto at = object.find(key);
    return at == object.end() ? nullptr : &*at;
}

// An absent key and a JSON null both mean none; a number or an object under the key is a format
// error. `record` only names the record in that error.
std::optional<QString> textOrNull(const nlohmann::ordered_json& object, const char* key, const char* record) {
    const auto* value = found(object, key);
    if (!value || value->is_null()) return std::nullopt;
    if (!value->is_string()) jf::failKey(record, key, "a text or null");
    return QString::fromStdString(value->get<std::string>());
}

// A missing role, one that is not text or one in other letter case counts as not the owner instead
// of failing, so an unknown role ends with the lesser default access.
bool isOwnerRole(const nlohmann::ordered_json& user) {
    const auto* role = found(user, "role");
    return role && role->is_string() && role->get<std::string>() == "owner";
}

// "access" absent or null: everything for the owner, nothing for anyone else.
KsAccess accessOf(const nlohmann::ordered_json& object, bool owner) {
    const auto* access = found(object, "access");
    // The role decides only the default: access that is sent is read as it stands, for the owner
    // too.
    if (!access || access->is_null()) return owner ? KsAccess::full() : KsAccess::noAccess();
    return KsAccess::fromJson(*access);
}

// A new duration needs a row here, the count in the type raised, and a case in labelOf.
constexpr ks::EnumNameTable<KsCodeLasts, 6> lastsNames{{
    {KsCodeLasts::week, "7d"},
    {KsCodeLasts::month, "1m"},
    {KsCodeLasts::months3, "3m"},
    {KsCodeLasts::months6, "6m"},
    {KsCodeLasts::year, "1y"},
    {KsCodeLasts::never, "never"},
}};

} // namespace

namespace ksrecords {

// Takes the pointer found() gives, null included. Only the zone changes, not the instant: 10:00Z
// becomes 12:00 at UTC+2, so comparisons with another QDateTime still hold.
std::optional<QDateTime> timeOf(const nlohmann::ordered_json* value) {
    if (!value || !value->is_string()) return std::nullopt;
    const QDateTime time = QDateTime::fromString(QString::fromStdString(value->get<std::string>()), Qt::ISODateWithMs);
    if (!time.isValid()) return std::nullopt;
    return time.toLocalTime();
}

} // namespace ksrecords

KsMe KsMe::fromJson(const nlohmann::ordered_json& value) {
    jf::requireObject(value, "signed-in account");
    const auto* user = found(value, "user");
    const auto* device = found(value, "device");
    if (!user || !user->is_object()) jf::failKey("signed-in account", "user", "an object");
    if (!device || !device->is_object()) jf::failKey("signed-in account", "device", "an object");
    // The id is not kept, but an account without one is refused.
    jf::requiredText(*user, "id", "signed-in account");
    KsMe me;
    me.name = jf::requiredText(*user, "name", "signed-in account");
    me.owner = isOwnerRole(*user);
    me.deviceId = jf::requiredText(*device, "id", "signed-in account");
    // "access" stands beside "user" here, not inside it, so the outer object is passed.
    me.access = accessOf(value, me.owner);
    return me;
}

KsUser KsUser::fromJson(const nlohmann::ordered_json& value) {
    jf::requireObject(value, "account");
    KsUser user;
    user.id = jf::requiredText(value, "id", "account");
    user.name = jf::requiredText(value, "name", "account");
    user.owner = isOwnerRole(value);
    user.created = ksrecords::timeOf(found(value, "createdAt"));
    user.resetExpires = ksrecords::timeOf(found(value, "resetExpiresAt"));
    user.access = accessOf(value, user.owner);
    return user;
}

// A used invite never counts as expired, however old, nor does one without an expiry. The exact
// moment counts: expiring at 12:00, it is expired at 12:00.
bool KsInvite::expiredAt(const QDateTime& now) const { return !used && expires && !(*expires > now); }

KsInvite KsInvite::fromJson(const nlohmann::ordered_json& value) {
    jf::requireObject(value, "invite");
    KsInvite invite;
    invite.id = jf::requiredText(value, "id", "invite");
    invite.forName = textOrNull(value, "forName", "invite");
    invite.code = textOrNull(value, "code", "invite");
    const QDateTime made =
        QDateTime::fromString(jf::requiredText(value, "madeAt", "invite"), Qt::ISODateWithMs);
    // `made` is not optional, so an unreadable date refuses the whole invite, unlike the two dates
    // below.
    if (!made.isValid()) jf::failKey("invite", "madeAt", "a date and time");
    invite.made = made.toLocalTime();
    invite.expires = ksrecords::timeOf(found(value, "expiresAt"));
    invite.used = ksrecords::timeOf(found(value, "usedAt"));
    invite.userId = textOrNull(value, "userId", "invite");
    // An invite has no role to fall back on; without the key the default access stays, which
    // allows no changes, deletes or downloads.
    if (const auto* access = found(value, "access")) invite.access = KsAccess::fromJson(*access);
    return invite;
}

QString wireText(KsCodeLasts lasts) { return ks::nameIn(lastsNames, lasts); }

QString labelOf(KsCodeLasts lasts) {
    switch (lasts) {
    case KsCodeLasts::week: return QStringLiteral("7 days");
    case KsCodeLasts::month: return QStringLiteral("1 month");
    case KsCodeLasts::months3: return QStringLiteral("3 months");
    case KsCodeLasts::months6: return QStringLiteral("6 months");
    case KsCodeLasts::year: return QStringLiteral("1 year");
    case KsCodeLasts::never: return QStringLiteral("Never runs out");
    }
    // Reached only by a value outside the enum; with no default case, the compiler can warn about
    // a missing one.
    return {};
}

nlohmann::ordered_json ksThisDevice() {
    // A blank host name is replaced, so the device is never sent without a name.
    QString name = QSysInfo::machineHostName().trimmed();
    if (name.isEmpty()) name = QStringLiteral("Kestrand");
    // The platform this build runs on.
    return {{"name", name.toStdString()}, {"platform", "linux"}};
}

} // namespace app
