#include "app/ui/settings/ks/ks_server_row.h"

#include "app/backends/ksserver/ks_server_backend.h"
#include "app/sources/server_source.h"
#include "app/ui/shell/scope/scope_texts.h"

#include <QRegularExpression>

#include <array>
#include <utility>

namespace app {

namespace {

constexpr std::array<std::pair<KsRowAction, const char*>, 11> actionNames{{
    {KsRowAction::signIn, "signIn"},
    {KsRowAction::retry, "retry"},
    {KsRowAction::editConnection, "editConnection"},
    {KsRowAction::makeOwner, "makeOwner"},
    {KsRowAction::people, "people"},
    {KsRowAction::addDevice, "addDevice"},
    {KsRowAction::scanNow, "scanNow"},
    {KsRowAction::changeName, "changeName"},
    {KsRowAction::signOut, "signOut"},
    {KsRowAction::disclosure, "disclosure"},
    {KsRowAction::remove, "remove"},
}};

} // namespace

QString toString(KsRowAction action) {
    for (const auto& [value, name] : actionNames)
        if (value == action) return QString::fromLatin1(name);
    return {};
}

std::optional<KsRowAction> ksRowActionFromString(const QString& name) {
    for (const auto& [value, text] : actionNames)
        if (name == QLatin1String(text)) return value;
    return std::nullopt;
}

KsRowFacts KsRowFacts::of(const ServerSource& source, const QString& where, std::optional<QString> libraryPhrase) {
    KsRowFacts facts;
    const auto* backend = qobject_cast<const KsServerBackend*>(source.backend());
    facts.connected = source.backend() != nullptr;
    facts.connecting = !facts.connected && source.connecting;
    facts.signedOutMark = source.signedOut;
    if (backend) {
        facts.ownerMissing = backend->ownerMissing() && !backend->isSetUp();
        if (const std::optional<KsMe>& me = backend->me()) {
            facts.hasMe = true;
            facts.owner = me->owner;
            facts.user = me->name;
        }
        facts.pairs = backend->pairs();
    }
    if (facts.user.isEmpty()) facts.user = source.saved.user.value_or(QString());
    facts.name = source.name();
    facts.where = where;
    facts.libraryPhrase = std::move(libraryPhrase);
    facts.savedAddress = source.saved.url.value_or(QString());
    facts.lastError = source.lastError();
    return facts;
}

QString KsServerRow::bareAddress(const QString& address) {
    static const QRegularExpression scheme(QStringLiteral("^[a-z0-9+.-]+://"), QRegularExpression::CaseInsensitiveOption);
    return shownAddress(address).remove(scheme);
}

KsServerRow KsServerRow::of(const KsRowFacts& facts) {
    KsServerRow row;
    const bool connecting = !facts.connected && facts.connecting;
    row.signedOut = !facts.connected && facts.signedOutMark && !connecting;
    row.offline = !facts.connected && !connecting;

    QStringList parts;
    if (connecting) {
        row.detail = QStringLiteral("Connecting…");
    } else if (facts.connected) {
        if (!facts.user.isEmpty()) parts.append(facts.user);
        if (!facts.where.isEmpty()) parts.append(facts.where.left(1).toUpper() + facts.where.mid(1));
        if (facts.libraryPhrase) parts.append(*facts.libraryPhrase);
        row.detail = parts.join(QStringLiteral(" · "));
    } else if (row.signedOut) {
        if (!facts.user.isEmpty()) parts.append(facts.user);
        if (!facts.savedAddress.isEmpty()) parts.append(bareAddress(facts.savedAddress));
        row.detail = parts.join(QStringLiteral(" · "));
    } else {
        row.detail = facts.lastError.value_or(QStringLiteral("Not connected"));
    }
    row.warn = row.offline && !row.signedOut;
    row.status = facts.connected ? QStringLiteral("Connected")
                 : connecting    ? QStringLiteral("Connecting")
                 : row.signedOut ? QStringLiteral("Signed out")
                                 : QStringLiteral("Offline");
    row.tone = facts.connected ? QStringLiteral("ok") : QStringLiteral("warn");

    QList<KsRowAction>& actions = row.actions;
    if (row.signedOut) {
        actions.append(KsRowAction::signIn);
    } else if (!facts.connected) {
        actions.append(KsRowAction::retry);
        actions.append(KsRowAction::editConnection);
    }
    if (facts.connected) {
        if (facts.ownerMissing) actions.append(KsRowAction::makeOwner);
        if (facts.hasMe && facts.owner) actions.append(KsRowAction::people);
        if (facts.pairs) actions.append(KsRowAction::addDevice);
        if (facts.hasMe && facts.owner) actions.append(KsRowAction::scanNow);
        if (facts.hasMe) {
            actions.append(KsRowAction::changeName);
            actions.append(KsRowAction::signOut);
        }
        actions.append(KsRowAction::disclosure);
    }
    actions.append(KsRowAction::remove);
    return row;
}

} // namespace app
