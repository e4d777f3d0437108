/*
 * Turns access settings between JSON, enum values and short English descriptions. Reading is
 * lenient for access and its rules: a missing or mistyped field falls back to the narrower
 * permission, and a rule object that cannot be understood is set aside raw so that toJson can
 * write it back. Equality and hashing of rules share one notion of an item's id. The text methods
 * split the rules into shown and hidden ones and build their phrases from the counts.
 */
#include "app/backends/ksserver/ks_access.h"

#include "ks_core/models/enum_names.h"
#include "ks_core/models/json_fields.h"

#include <QHash>

#include <functional>

namespace app {

namespace {

// These names are the wire format, used for both writing and reading, so changing one changes the
// JSON.
constexpr ks::EnumNameTable<KsWrite, 3> writeNames{{
    {KsWrite::none, "none"},
    {KsWrite::missing, "missing"},
    {KsWrite::anything, "anything"},
}};

constexpr ks::EnumNameTable<KsRuleKind, 5> kindNames{{
    {KsRuleKind::genre, "genre"},
    {KsRuleKind::artist, "artist"},
    {KsRuleKind::album, "album"},
    {KsRuleKind::track, "track"},
    {KsRuleKind::playlist, "playlist"},
}};

// Gives nothing both for an absent key and for a value that is not a string, so callers need not
// tell these apart.
std::optional<QString> textAt(const nlohmann::ordered_json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

// Only a JSON boolean true grants something; an absent key, the number 1 or the string "true" all
// count as false.
bool isTrue(const nlohmann::ordered_json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_boolean() && found->get<bool>();
}

// Genre ids compare without regard to case, so "Rock" and "rock" are one genre; ids of the other
// kinds must match exactly. sameItem and hash both go through here, which keeps equal rules
// hashing alike.
QString comparedId(const KsAccessRule& rule) { return rule.kind == KsRuleKind::genre ? rule.id.toLower() : rule.id; }

// The result depends on the order of the calls, so hashes must feed their fields in a fixed order.
std::size_t combined(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// "album" when the rules are all albums, else "item"; an "s" unless there is one rule.
QString nounOf(const QList<KsAccessRule>& group) {
    // The group must not be empty, since its first rule is read unconditionally; the callers check
    // the count beforehand. One genre and one album give "items", two albums give "albums".
    QString noun = wireText(group.first().kind);
    for (const KsAccessRule& rule : group)
        if (rule.kind != group.first().kind) noun = QStringLiteral("item");
    return group.size() == 1 ? noun : noun + u's';
}

} // namespace

QString wireText(KsWrite write) { return ks::nameIn(writeNames, write); }

QString labelOf(KsWrite write) {
    switch (write) {
    case KsWrite::none: return QStringLiteral("No");
    case KsWrite::missing: return QStringLiteral("Missing only");
    case KsWrite::anything: return QStringLiteral("Anything");
    }
    return {};
}

// An unknown name becomes none, so an unrecognised value never grants writing.
KsWrite ksWriteOf(const QString& value) { return ks::valueIn(writeNames, value).value_or(KsWrite::none); }

QString wireText(KsRuleKind kind) { return ks::nameIn(kindNames, kind); }

QString labelOf(KsRuleKind kind) {
    const QString name = wireText(kind);
    return name.left(1).toUpper() + name.mid(1);
}

std::optional<KsRuleKind> ksRuleKindOf(const QString& value) { return ks::valueIn(kindNames, value); }

// Kind and id are essential: without a known kind and a non-empty id there is no rule, and
// KsAccess::fromJson then keeps the raw object instead.
std::optional<KsAccessRule> KsAccessRule::fromJson(const nlohmann::ordered_json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto kindText = textAt(value, "kind");
    const auto kind = kindText ? ksRuleKindOf(*kindText) : std::nullopt;
    const auto id = textAt(value, "id");
    if (!kind || !id || id->isEmpty()) return std::nullopt;
    KsAccessRule rule;
    rule.kind = *kind;
    rule.id = *id;
    const auto name = textAt(value, "name");
    // The id stands in for a missing or empty name, so the rule still has something to display.
    rule.name = name && !name->isEmpty() ? *name : *id;
    // A missing effect, or one other than "show", makes this a hiding rule.
    rule.show = textAt(value, "effect") == QStringLiteral("show");
    return rule;
}

nlohmann::ordered_json KsAccessRule::toJson() const {
    // A braced list whose entries are all pairs starting with a string becomes a JSON object, not
    // an array.
    return {{"effect", show ? "show" : "hide"},
            {"kind", wireText(kind).toStdString()},
            {"id", id.toStdString()},
            {"name", name.toStdString()}};
}

// Ignores show and name, so a rule that shows an album and one that hides it are about the same
// item.
bool KsAccessRule::sameItem(const KsAccessRule& other) const {
    return kind == other.kind && comparedId(*this) == comparedId(other);
}

bool KsAccessRule::operator==(const KsAccessRule& other) const {
    return show == other.show && sameItem(other) && name == other.name;
}

// Covers the same fields as operator==, with the id in its compared form; hashing the raw id would
// give equal genre rules different hashes.
std::size_t KsAccessRule::hash() const {
    std::size_t seed = std::hash<bool>{}(show);
    seed = combined(seed, static_cast<std::size_t>(kind));
    seed = combined(seed, qHash(comparedId(*this)));
    return combined(seed, qHash(name));
}

// The rules stay empty, which visibilityShort words as "whole library".
KsAccess KsAccess::full() {
    KsAccess access;
    access.write = KsWrite::anything;
    access.deletes = true;
    access.downloadOffline = true;
    access.downloadFile = true;
    return access;
}

KsAccess KsAccess::noAccess() { return {}; }

KsAccess KsAccess::fromJson(const nlohmann::ordered_json& value) {
    KsAccess access;
    // Anything but an object yields the default access, the same value noAccess returns.
    if (!value.is_object()) return access;
    if (const auto rules = value.find("rules"); rules != value.end() && rules->is_array()) {
        for (const auto& element : *rules) {
            // An object that fails to parse is kept untouched, while elements that are not objects
            // are dropped.
            if (auto rule = KsAccessRule::fromJson(element))
                access.rules.append(*rule);
            else if (element.is_object())
                access.unshownRules.append(element);
        }
    }
    access.write = ksWriteOf(textAt(value, "write").value_or(QString()));
    access.deletes = isTrue(value, "delete");
    access.downloadOffline = isTrue(value, "downloadOffline");
    access.downloadFile = isTrue(value, "downloadFile");
    return access;
}

nlohmann::ordered_json KsAccess::toJson() const {
    auto ruleList = nlohmann::ordered_json::array();
    for (const KsAccessRule& rule : rules) ruleList.push_back(rule.toJson());
    // The raw rules go after the readable ones, so a round trip keeps them but may change their
    // place in the list.
    for (const auto& unshown : unshownRules) ruleList.push_back(unshown);
    return {{"write", wireText(write).toStdString()},
            {"delete", deletes},
            {"downloadOffline", downloadOffline},
            {"downloadFile", downloadFile},
            {"rules", ruleList}};
}

bool KsAccess::operator==(const KsAccess& other) const {
    return write == other.write && deletes == other.deletes && downloadOffline == other.downloadOffline &&
           downloadFile == other.downloadFile && unshownRules.size() == other.unshownRules.size() &&
           rules == other.rules;
}

std::size_t KsAccess::hash() const {
    std::size_t seed = static_cast<std::size_t>(write);
    seed = combined(seed, deletes);
    seed = combined(seed, downloadOffline);
    seed = combined(seed, downloadFile);
    // Rules are mixed in list order, in line with the list comparison in operator==, where order
    // counts too.
    for (const KsAccessRule& rule : rules) seed = combined(seed, rule.hash());
    return seed;
}

// Granted abilities are joined in a fixed order: missing with downloadFile gives "Listens, adds
// what’s missing, saves files". With no phrase at all the text is "Listen only".
QString KsAccess::doesLine() const {
    QStringList phrases;
    if (write == KsWrite::missing) phrases << QStringLiteral("adds what’s missing");
    if (write == KsWrite::anything) phrases << QStringLiteral("changes information");
    if (deletes) phrases << QStringLiteral("deletes information");
    if (downloadOffline) phrases << QStringLiteral("downloads for offline");
    if (downloadFile) phrases << QStringLiteral("saves files");
    if (phrases.isEmpty()) return QStringLiteral("Listen only");
    return QStringLiteral("Listens, ") + phrases.join(QStringLiteral(", "));
}

namespace {

struct RuleCounts {
    QList<KsAccessRule> shown;
    QList<KsAccessRule> hidden;
};

RuleCounts countsOf(const QList<KsAccessRule>& rules) {
    RuleCounts counts;
    // Each rule lands in exactly one list, in its original order.
    for (const KsAccessRule& rule : rules) (rule.show ? counts.shown : counts.hidden).append(rule);
    return counts;
}

} // namespace

// Examples: three hidden albums give "3 albums hidden"; two shown artists and one hidden track
// give "only 2 artists, 1 hidden".
QString KsAccess::visibilityShort() const {
    const RuleCounts counts = countsOf(rules);
    const qsizetype s = counts.shown.size();
    const qsizetype h = counts.hidden.size();
    // Unreadable rules are mentioned only when there are no readable ones; otherwise the counts
    // leave them out.
    if (s == 0 && h == 0)
        return unshownRules.isEmpty() ? QStringLiteral("whole library") : QStringLiteral("rules this app can’t show");
    if (s == 0) return QStringLiteral("%1 %2 hidden").arg(h).arg(nounOf(counts.hidden));
    if (h == 0) return QStringLiteral("only %1 %2").arg(s).arg(nounOf(counts.shown));
    return QStringLiteral("only %1 %2, %3 hidden").arg(s).arg(nounOf(counts.shown)).arg(h);
}

// Follows the same four cases as visibilityShort in full-sentence form, so a change to the cases
// belongs in both.
QString KsAccess::visibilityLine() const {
    const RuleCounts counts = countsOf(rules);
    const qsizetype s = counts.shown.size();
    const qsizetype h = counts.hidden.size();
    if (s == 0 && h == 0)
        return unshownRules.isEmpty() ? QStringLiteral("Can see your whole library")
                                      : QStringLiteral("Has rules this app can’t show");
    if (s == 0) return QStringLiteral("Can see everything except %1 hidden %2").arg(h).arg(nounOf(counts.hidden));
    if (h == 0) return QStringLiteral("Can see only %1 %2").arg(s).arg(nounOf(counts.shown));
    return QStringLiteral("Can see only %1 %2, minus %3 hidden").arg(s).arg(nounOf(counts.shown)).arg(h);
}

QString KsAccess::summary() const { return doesLine() + QStringLiteral(" · ") + visibilityShort(); }

// Stricter than the access it contains: id and name are read as required fields, while an absent
// "access" leaves the default access in place.
KsAccessTemplate KsAccessTemplate::fromJson(const nlohmann::ordered_json& object) {
    ks::jsonfields::requireObject(object, "access template");
    KsAccessTemplate accessTemplate;
    accessTemplate.id = ks::jsonfields::requiredText(object, "id", "access template");
    accessTemplate.name = ks::jsonfields::requiredText(object, "name", "access template");
    if (const auto access = object.find("access"); access != object.end())
        accessTemplate.access = KsAccess::fromJson(*access);
    return accessTemplate;
}

} // namespace app
