#pragma once

#include "app/backends/ksserver/ks_access.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace app {

// The signed-in account.
struct KsMe {
    QString name;
    bool owner = false;
    KsAccess access;
    QString deviceId; // the id the server gave this device

    // Reads {"user": {...}, "device": {...}, "access": ...}. Throws ks::JsonFormatError.
    static KsMe fromJson(const nlohmann::ordered_json& value);
};

// An account as listed to the owner.
struct KsUser {
    QString id;
    QString name;
    bool owner = false;
    std::optional<QDateTime> created;
    std::optional<QDateTime> resetExpires; // when a pending password-reset code runs out
    KsAccess access;

    static KsUser fromJson(const nlohmann::ordered_json& value);
};

// An invite code.
struct KsInvite {
    QString id;
    std::optional<QString> forName;
    std::optional<QString> code;
    QDateTime made;
    std::optional<QDateTime> expires;
    std::optional<QDateTime> used;
    std::optional<QString> userId; // the account that used it
    KsAccess access;

    // Unused, with an expiry that is not after `now`.
    bool expiredAt(const QDateTime& now) const;

    static KsInvite fromJson(const nlohmann::ordered_json& value);
};

struct KsResetCode {
    QString code;
    QDateTime expires;
};

// The rights statement a new member agrees to.
struct KsRights {
    qint64 version = 0;
    QString text;
};

// What a typed code is for.
struct KsCodeFor {
    bool reset = false;
    std::optional<QString> userName;
    bool owner = false;

    static KsCodeFor notReset() { return {}; }
};

// How long a new invite code works.
enum class KsCodeLasts { week, month, months3, months6, year, never };

QString wireText(KsCodeLasts lasts);
QString labelOf(KsCodeLasts lasts);

// This computer as the sign-in routes name it: {"name": host name, "platform": ...}.
nlohmann::ordered_json ksThisDevice();

namespace ksrecords {

// A text that parses as a date-time, in local time; none for anything else.
std::optional<QDateTime> timeOf(const nlohmann::ordered_json* value);

} // namespace ksrecords

} // namespace app
