#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace app {

class ServerSource;

// What a KS Server row offers, in the order the row shows them.
enum class KsRowAction {
    signIn,
    retry,
    editConnection,
    makeOwner,
    people,
    addDevice,
    scanNow,
    changeName,
    signOut,
    disclosure,
    remove,
};

// "signIn", "retry", "editConnection", "makeOwner", "people", "addDevice", "scanNow",
// "changeName", "signOut", "disclosure", "remove": the names the row's view and its openers use.
QString toString(KsRowAction action);
std::optional<KsRowAction> ksRowActionFromString(const QString& name);

// What a KS Server row is worked out from: the saved source and, when connected, what its
// backend knows of the signed-in account.
struct KsRowFacts {
    bool connected = false;
    bool connecting = false;
    bool signedOutMark = false; // the server refused the saved sign-in
    bool ownerMissing = false;  // the server asked to be set up first and reports no owner yet
    bool hasMe = false;         // an account is signed in
    bool owner = false;         // that account owns the server
    bool pairs = false;         // this device may pair others
    QString name;               // label, else own name
    QString user;               // the account's name, else the saved user name; may be empty
    QString where;              // serverWhere of the backend, when connected
    std::optional<QString> libraryPhrase;
    QString savedAddress;
    std::optional<QString> lastError;

    static KsRowFacts of(const ServerSource& source, const QString& where, std::optional<QString> libraryPhrase);
};

// A KS Server row's texts and actions.
struct KsServerRow {
    bool signedOut = false;
    bool offline = false;
    QString detail;
    bool warn = false;
    QString status; // "Connected", "Connecting", "Signed out" or "Offline"
    QString tone;   // "ok" or "warn"
    QList<KsRowAction> actions;

    static KsServerRow of(const KsRowFacts& facts);
    // A saved address as the signed-out row shows it: without a login part nor its scheme.
    static QString bareAddress(const QString& address);
};

} // namespace app
