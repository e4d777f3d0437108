// A KS Server row's texts and actions: which actions each role and state gives, in the row's
// order, and the detail lines of the states.
#include "app/ui/settings/ks/ks_server_row.h"

#include <gtest/gtest.h>

using namespace app;

namespace {

QStringList names(const QList<KsRowAction>& actions) {
    QStringList list;
    for (const KsRowAction action : actions) list.append(toString(action));
    return list;
}

KsRowFacts connectedAs(bool hasMe, bool owner, bool pairs, bool ownerMissing = false) {
    KsRowFacts facts;
    facts.connected = true;
    facts.hasMe = hasMe;
    facts.owner = owner;
    facts.pairs = pairs;
    facts.ownerMissing = ownerMissing;
    facts.name = QStringLiteral("Den");
    facts.user = QStringLiteral("viola");
    facts.where = QStringLiteral("on your network");
    return facts;
}

TEST(KsServerRow, theActionsFollowTheAccountsRoleAndTheServersState) {
    KsRowFacts signedOut;
    signedOut.signedOutMark = true;
    KsRowFacts offline;
    offline.lastError = QStringLiteral("Can’t reach den.local.");
    KsRowFacts connecting;
    connecting.connecting = true;
    struct Case {
        const char* what;
        KsRowFacts facts;
        QStringList actions;
    };
    const std::vector<Case> cases = {
        {"owner, pairing", connectedAs(true, true, true),
         {"people", "addDevice", "scanNow", "changeName", "signOut", "disclosure", "remove"}},
        {"member, pairing", connectedAs(true, false, true), {"addDevice", "changeName", "signOut", "disclosure", "remove"}},
        {"member, no pairing", connectedAs(true, false, false), {"changeName", "signOut", "disclosure", "remove"}},
        {"no owner yet", connectedAs(false, false, false, true), {"makeOwner", "disclosure", "remove"}},
        {"no accounts", connectedAs(false, false, false), {"disclosure", "remove"}},
        {"signed out", signedOut, {"signIn", "remove"}},
        {"offline", offline, {"retry", "editConnection", "remove"}},
        {"connecting", connecting, {"retry", "editConnection", "remove"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(names(KsServerRow::of(c.facts).actions), c.actions);
    }
    // Every name maps back to its action.
    for (const QString& name : cases[0].actions) EXPECT_EQ(toString(*ksRowActionFromString(name)), name);
    EXPECT_FALSE(ksRowActionFromString(QStringLiteral("people ")));
}

TEST(KsServerRow, theDetailStatusAndWarningFollowTheState) {
    KsRowFacts connected = connectedAs(true, true, false);
    connected.libraryPhrase = QStringLiteral("3 libraries");
    KsRowFacts signedOut;
    signedOut.signedOutMark = true;
    signedOut.user = QStringLiteral("viola");
    signedOut.savedAddress = QStringLiteral("HTTPS://viola:secret@den.local:3650/");
    KsRowFacts offline;
    KsRowFacts failing;
    failing.lastError = QStringLiteral("Can’t reach den.local.");
    KsRowFacts connecting;
    connecting.connecting = true;
    connecting.signedOutMark = true; // connecting wins over the mark
    struct Case {
        const char* what;
        KsRowFacts facts;
        QString detail;
        QString status;
        bool warn;
    };
    const std::vector<Case> cases = {
        {"connected", connected, QStringLiteral("viola · On your network · 3 libraries"), QStringLiteral("Connected"), false},
        {"signed out", signedOut, QStringLiteral("viola · den.local:3650/"), QStringLiteral("Signed out"), false},
        {"offline", offline, QStringLiteral("Not connected"), QStringLiteral("Offline"), true},
        {"failing", failing, QStringLiteral("Can’t reach den.local."), QStringLiteral("Offline"), true},
        {"connecting", connecting, QStringLiteral("Connecting…"), QStringLiteral("Connecting"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const KsServerRow row = KsServerRow::of(c.facts);
        EXPECT_EQ(row.detail, c.detail);
        EXPECT_EQ(row.status, c.status);
        EXPECT_EQ(row.warn, c.warn);
    }
}

TEST(KsServerRow, aSavedAddressLosesItsLoginAndSchemeButKeepsItsPath) {
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("https://den.local:3650/"), QStringLiteral("den.local:3650/")},
        {QStringLiteral("HtTpS://ann:pw@den.local"), QStringLiteral("den.local")},
        {QStringLiteral("git+ssh://box/a@b"), QStringLiteral("box/a@b")},
        {QStringLiteral("den.local:3650"), QStringLiteral("den.local:3650")},
    };
    for (const auto& [saved, shown] : cases) EXPECT_EQ(KsServerRow::bareAddress(saved), shown) << saved.toStdString();
}

} // namespace
