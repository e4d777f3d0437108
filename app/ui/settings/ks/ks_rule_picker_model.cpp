/*
 * Searches one server for items of the chosen kind and offers them as candidates for a Show or
 * Hide rule. Typed text starts a timer, the timer starts the finding coroutine, and its answer
 * fills the results that the view reads through results(). Each search takes a number from
 * generation_ and drops its answer if that number has moved on meanwhile. A choice leaves through
 * the chosen signal; the model does not add it to its own rules.
 */
#include "app/ui/settings/ks/ks_rule_picker_model.h"

#include "app/backends/ksserver/ks_server_backend.h"
#include "app/backends/ksserver/ks_server_exception.h"
#include "app/ui/settings/ks/ks_detached.h"

namespace app {

KsRulePickerModel::KsRulePickerModel(QObject* parent) : QObject(parent) {}

KsRulePickerModel::~KsRulePickerModel() = default;

QObject* KsRulePickerModel::server() const { return server_.data(); }

void KsRulePickerModel::setServer(QObject* server) {
    // An object of another type becomes null here, and finding then returns before it asks
    // anything.
    server_ = qobject_cast<KsServerBackend*>(server);
    Q_EMIT changed();
}

void KsRulePickerModel::setClock(ks::Clock& clock) {
    // A timer belongs to the clock that made it, so the old one is dropped and typed makes the
    // next one from the new clock.
    if (debounce_) debounce_->stop();
    debounce_.reset();
    clock_ = &clock;
}

QVariantList KsRulePickerModel::rules() const {
    QVariantList list;
    for (const KsAccessRule& rule : rules_)
        list.append(QVariantMap{{QStringLiteral("show"), rule.show},
                                {QStringLiteral("kind"), wireText(rule.kind)},
                                {QStringLiteral("id"), rule.id},
                                {QStringLiteral("name"), rule.name}});
    return list;
}

void KsRulePickerModel::setRules(const QVariantList& rules) {
    rules_.clear();
    for (const QVariant& each : rules) {
        const QVariantMap rule = each.toMap();
        const std::optional<KsRuleKind> kind = ksRuleKindOf(rule.value(QStringLiteral("kind")).toString());
        // A rule of an unknown kind is left out and the rest are kept, so rules() can return fewer
        // entries than were set.
        if (!kind) continue;
        rules_.append({rule.value(QStringLiteral("show")).toBool(), *kind, rule.value(QStringLiteral("id")).toString(),
                       rule.value(QStringLiteral("name")).toString()});
    }
    Q_EMIT changed();
}

void KsRulePickerModel::setShow(bool show) {
    if (show == show_) return;
    show_ = show;
    Q_EMIT changed();
}

QVariantList KsRulePickerModel::kindOptions() const {
    QVariantList options;
    for (KsRuleKind kind : {KsRuleKind::genre, KsRuleKind::artist, KsRuleKind::album, KsRuleKind::track, KsRuleKind::playlist})
        options.append(QVariantMap{{QStringLiteral("value"), wireText(kind)}, {QStringLiteral("label"), labelOf(kind)}});
    return options;
}

QString KsRulePickerModel::showNote() const {
    return show_ ? QStringLiteral("They’ll see only what your Show rules match.")
                 : QStringLiteral("They won’t see anything that matches.");
}

QString KsRulePickerModel::findLabel() const {
    const QString name = wireText(kind_);
    const bool vowel = QStringLiteral("aeiou").contains(name.left(1));
    return (vowel ? QStringLiteral("Find an ") : QStringLiteral("Find a ")) + name;
}

QString KsRulePickerModel::hint() const { return QStringLiteral("Search ") + wireText(kind_) + u's'; }

bool KsRulePickerModel::showsBox() const {
    // While a search runs, earlier results keep the box open; with no results it stays hidden
    // until the search ends, and then shows the empty line or the error.
    return !query_.trimmed().isEmpty() && (!results_.isEmpty() || !searching_);
}

QString KsRulePickerModel::emptyLine() const {
    if (error_) return *error_;
    return QStringLiteral("No %1s match “%2”").arg(wireText(kind_), query_.trimmed());
}

const KsAccessRule* KsRulePickerModel::ruleFor(const KsRuleChoice& choice) const {
    const KsAccessRule candidate{show_, choice.kind, choice.id, choice.label};
    // The pointer returned leads into rules_, so it holds only until setRules replaces the list.
    for (const KsAccessRule& rule : rules_)
        if (candidate.sameItem(rule)) return &rule;
    return nullptr;
}

QVariantList KsRulePickerModel::results() const {
    const QString needle = query_.trimmed();
    QVariantList list;
    for (int i = 0; i < results_.size(); ++i) {
        const KsRuleChoice& choice = results_[i];
        const KsAccessRule* rule = ruleFor(choice);
        // The label is cut around the first match without regard to case: " punk " on "Daft Punk"
        // finds 5 and gives "Daft ", "Punk" and an empty rest. A label that does not contain the
        // query goes whole into "before".
        const qsizetype at = needle.isEmpty() ? -1 : choice.label.indexOf(needle, 0, Qt::CaseInsensitive);
        list.append(QVariantMap{
            {QStringLiteral("label"), choice.label},
            {QStringLiteral("detail"), choice.detail.value_or(QString())},
            {QStringLiteral("before"), at < 0 ? choice.label : choice.label.left(at)},
            {QStringLiteral("match"), at < 0 ? QString() : choice.label.mid(at, needle.size())},
            {QStringLiteral("after"), at < 0 ? QString() : choice.label.mid(at + needle.size())},
            {QStringLiteral("ruled"), rule != nullptr},
            {QStringLiteral("ruledText"),
             !rule ? QString() : rule->show ? QStringLiteral("Already shown") : QStringLiteral("Already hidden")},
            {QStringLiteral("highlighted"), i == highlight_},
        });
    }
    return list;
}

void KsRulePickerModel::typed(const QString& text) {
    if (closed_) return;
    query_ = text;
    // Stopping and starting again at each keystroke makes the wait count from the last one.
    if (debounce_) debounce_->stop();
    if (!text.trimmed().isEmpty()) {
        // The timer is made at the first search text and then reused, so a clock set before typing
        // is the one it runs on.
        if (!debounce_) {
            debounce_ = clock_->makeTimer();
            debounce_->onTimeout = [this] { ksDetached(finding(), QStringLiteral("rule choices: ")); };
        }
        debounce_->start(debounceMs);
    } else {
        // No search starts for a blank text, so the generation is moved on here; otherwise an
        // answer still on its way would fill the cleared list.
        ++generation_;
        results_.clear();
        searching_ = false;
        error_.reset();
    }
    Q_EMIT changed();
}

QCoro::Task<void> KsRulePickerModel::finding() {
    // The number is taken before the early return, so a call with nothing to ask also outdates a
    // running search.
    const int ticket = ++generation_;
    const KsRuleKind kind = kind_;
    const QString text = query_;
    if (text.trimmed().isEmpty() || !server_ || closed_) co_return;
    // The model can be destroyed while the coroutine waits. The kind, the text and the server's
    // name are kept as locals for the same reason: the members may have changed or gone by then.
    QPointer<KsRulePickerModel> self(this);
    const QString name = server_->displayName();
    searching_ = true;
    error_.reset();
    Q_EMIT changed();
    std::optional<QList<KsRuleChoice>> answer;
    std::optional<QString> failure;
    try {
        QCoro::Task<QList<KsRuleChoice>> asking = server_->ruleChoices(kind, text);
        answer = co_await std::move(asking);
    } catch (const KsServerException& refused) {
        failure = ks::messageOf(refused);
    } catch (const std::exception&) {
        failure = QStringLiteral("Can’t reach %1.").arg(name);
    }
    // self has to be tested first, as the other tests read members. An outdated search leaves
    // searching_ and error_ alone, because they now belong to whatever moved the generation on.
    if (!self || closed_ || generation_ != ticket) co_return;
    searching_ = false;
    if (answer) {
        results_ = std::move(*answer);
        highlight_ = 0;
        // The highlight starts on the first item that can still be chosen: if items 0 and 1 have
        // rules, it is 2. If all have one, it stays at 0 and Enter does nothing.
        for (int i = 0; i < results_.size(); ++i)
            if (!ruleFor(results_[i])) {
                highlight_ = i;
                break;
            }
    } else {
        results_.clear();
        error_ = failure;
    }
    Q_EMIT changed();
}

void KsRulePickerModel::pickKind(const QString& wire) {
    const std::optional<KsRuleKind> kind = ksRuleKindOf(wire);
    // Picking the current kind again keeps the query and the results.
    if (!kind || *kind == kind_ || closed_) return;
    if (debounce_) debounce_->stop();
    // An answer for the old kind would otherwise still count as the newest and appear under the
    // new one.
    ++generation_;
    kind_ = *kind;
    query_.clear();
    results_.clear();
    searching_ = false;
    error_.reset();
    highlight_ = 0;
    Q_EMIT changed();
    Q_EMIT fieldCleared();
}

void KsRulePickerModel::move(int step) {
    if (results_.isEmpty()) return;
    // The highlight stops at both ends and does not wrap: with three results, a step of 1 from
    // index 2 stays at 2.
    highlight_ = std::clamp(highlight_ + step, 0, int(results_.size()) - 1);
    Q_EMIT changed();
}

void KsRulePickerModel::submit() {
    if (!results_.isEmpty()) choose(highlight_);
}

void KsRulePickerModel::choose(int at) {
    if (closed_ || at < 0 || at >= results_.size()) return;
    const KsRuleChoice& choice = results_[at];
    // An item with a rule is ignored here too, so Enter and a click obey the same limit.
    if (ruleFor(choice)) return;
    Q_EMIT chosen(QVariantMap{{QStringLiteral("show"), show_},
                              {QStringLiteral("kind"), wireText(choice.kind)},
                              {QStringLiteral("id"), choice.id},
                              {QStringLiteral("name"), choice.label}});
}

void KsRulePickerModel::closed() {
    // finding tests this flag after its wait, so an answer that arrives after closing changes
    // nothing.
    closed_ = true;
    if (debounce_) debounce_->stop();
    debounce_.reset();
}

} // namespace app
