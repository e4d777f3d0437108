/*
 * Holds the access edited in a dialog, shows it to QML as maps and lists, and saves it, or
 * templates of it, through the server backend. Edits change a copy of the access and put it back
 * through setEdited, which tells QML. Server work is wrapped in a Job and awaited by run, which
 * keeps busy_ and error_ up to date; while busy_ is set, or once closed_ is, edits and actions are
 * ignored. An await can outlast the dialog, so a QPointer to the model is checked before its
 * members are used again.
 */
#include "app/ui/settings/ks/ks_access_dialog_model.h"

#include "app/backends/ksserver/ks_server_backend.h"
#include "app/backends/ksserver/ks_server_exception.h"
#include "app/ui/settings/ks/ks_access_value.h"
#include "app/ui/settings/ks/ks_detached.h"

namespace app {
namespace {

QString quoted(const QString& name) { return QStringLiteral("“") + name + QStringLiteral("”"); }

// The key joins kind and id, so rules of two kinds that share an id keep different keys. The
// labels for the pill and the remove button follow rule.show.
QVariantMap ruleView(const KsAccessRule& rule) {
    return {
        {QStringLiteral("key"), wireText(rule.kind) + u':' + rule.id},
        {QStringLiteral("show"), rule.show},
        {QStringLiteral("name"), rule.name},
        {QStringLiteral("kindLabel"), labelOf(rule.kind)},
        {QStringLiteral("pill"), rule.show ? QStringLiteral("Show") : QStringLiteral("Hide")},
        {QStringLiteral("pillLabel"),
         rule.show ? QStringLiteral("Show: tap to hide it instead") : QStringLiteral("Hide: tap to show it instead")},
        {QStringLiteral("removeLabel"),
         QStringLiteral("Remove rule: ") + (rule.show ? QStringLiteral("show ") : QStringLiteral("hide ")) + rule.name},
    };
}

} // namespace

KsAccessDialogModel::KsAccessDialogModel(QObject* parent) : QObject(parent) {}

QObject* KsAccessDialogModel::server() const { return server_.data(); }

// An object that is no KsServerBackend casts to null and so leaves the dialog without a server.
// Setting the same server again returns early and does not load the templates twice.
void KsAccessDialogModel::setServer(QObject* server) {
    auto* backend = qobject_cast<KsServerBackend*>(server);
    if (backend == server_.data()) return;
    server_ = backend;
    // Cleared before the signal, so that QML does not go on listing the former server's templates
    // while the new ones load.
    templates_.clear();
    Q_EMIT changed();
    if (hasTemplates()) ksDetached(loadingTemplates(), QStringLiteral("access templates: "));
}

QVariant KsAccessDialogModel::access() const { return ksAccessValue(access_); }

// Skips the busy and closed check that change makes, so a new access is taken at any time.
void KsAccessDialogModel::setAccess(const QVariant& access) { setEdited(ksAccessOf(access)); }

// The replacements of access_ here all end in this call, which is what keeps QML's view current.
void KsAccessDialogModel::setEdited(KsAccess access) {
    access_ = std::move(access);
    Q_EMIT changed();
}

QVariantMap KsAccessDialogModel::view() const {
    QVariantList rules;
    for (const KsAccessRule& rule : access_.rules) rules.append(ruleView(rule));
    const qsizetype unshown = access_.unshownRules.size();
    QString unshownLine;
    // With no unshown rules the line stays empty.
    if (unshown == 1) unshownLine = QStringLiteral("1 rule this app can’t show");
    else if (unshown > 1) unshownLine = QStringLiteral("%1 rules this app can’t show").arg(unshown);
    // wholeLibrary needs both lists empty: one rule the app can't show is enough to make it false,
    // even when the visible list has no entries.
    return {
        {QStringLiteral("write"), wireText(access_.write)},
        {QStringLiteral("deletes"), access_.deletes},
        {QStringLiteral("downloadOffline"), access_.downloadOffline},
        {QStringLiteral("downloadFile"), access_.downloadFile},
        {QStringLiteral("wholeLibrary"), access_.rules.isEmpty() && unshown == 0},
        {QStringLiteral("rules"), rules},
        {QStringLiteral("unshown"), unshownLine},
    };
}

QVariantList KsAccessDialogModel::writeOptions() const {
    QVariantList options;
    for (KsWrite write : {KsWrite::none, KsWrite::missing, KsWrite::anything})
        options.append(QVariantMap{{QStringLiteral("value"), wireText(write)}, {QStringLiteral("label"), labelOf(write)}});
    return options;
}

// Both having no server and having one that does not list "access" among its features count as no
// templates, and then none are asked for.
bool KsAccessDialogModel::hasTemplates() const {
    return server_ && server_->features().contains(QStringLiteral("access"));
}

// The pointer leads into templates_ and is good only until that list is next replaced, so it must
// not be kept across an await. It is null when nothing is selected or the selected id is not in
// the list.
const KsAccessTemplate* KsAccessDialogModel::selectedTemplate() const {
    if (!selected_) return nullptr;
    for (const KsAccessTemplate& each : templates_)
        if (each.id == *selected_) return &each;
    return nullptr;
}

// Without a selected template this is false, as there is nothing to differ from.
bool KsAccessDialogModel::differs() const {
    const KsAccessTemplate* chosen = selectedTemplate();
    return chosen && !(chosen->access == access_);
}

// With a template named Guests selected, this reads From “Guests”, and ", changed" follows once
// the access is edited away from it.
QString KsAccessDialogModel::templatesLabel() const {
    const KsAccessTemplate* chosen = selectedTemplate();
    if (!chosen) return QStringLiteral("Templates");
    return QStringLiteral("From ") + quoted(chosen->name) + (differs() ? QStringLiteral(", changed") : QString());
}

// At most one entry carries the radio mark. "Listen only" gets it only without a selected
// template, and a template only while the access still equals it, so an edited template leaves all
// of them unmarked.
QVariantList KsAccessDialogModel::templateMenu() const {
    const KsAccessTemplate* chosen = selectedTemplate();
    QVariantList entries;
    entries.append(QVariantMap{{QStringLiteral("label"), QStringLiteral("Start from")}, {QStringLiteral("header"), true}});
    entries.append(QVariantMap{{QStringLiteral("label"), QStringLiteral("Listen only")},
                               {QStringLiteral("radio"), !chosen && access_ == KsAccess::noAccess()},
                               {QStringLiteral("act"), QStringLiteral("listenOnly")}});
    // Comparing addresses works because chosen points into this same list.
    for (const KsAccessTemplate& each : templates_)
        entries.append(QVariantMap{{QStringLiteral("label"), each.name},
                                   {QStringLiteral("radio"), chosen == &each && !differs()},
                                   {QStringLiteral("act"), QStringLiteral("template")},
                                   {QStringLiteral("id"), each.id}});
    entries.append(QVariantMap{{QStringLiteral("divider"), true}});
    entries.append(QVariantMap{{QStringLiteral("label"), QStringLiteral("Save as a template…")},
                               {QStringLiteral("icon"), QStringLiteral("plus")},
                               {QStringLiteral("act"), QStringLiteral("saveAs")}});
    // Saving into the template is offered only when there is a change to save; deleting it needs
    // just a selection.
    if (chosen && differs())
        entries.append(QVariantMap{{QStringLiteral("label"), QStringLiteral("Save these to ") + quoted(chosen->name)},
                                   {QStringLiteral("icon"), QStringLiteral("check")},
                                   {QStringLiteral("act"), QStringLiteral("update")}});
    if (chosen)
        entries.append(QVariantMap{{QStringLiteral("label"), QStringLiteral("Delete ") + quoted(chosen->name)},
                                   {QStringLiteral("icon"), QStringLiteral("trash")},
                                   {QStringLiteral("destructive"), true},
                                   {QStringLiteral("act"), QStringLiteral("delete")}});
    return entries;
}

QString KsAccessDialogModel::primaryLabel() const {
    if (busy_) return QStringLiteral("Saving…");
    return saveTo_.isEmpty() ? QStringLiteral("Done") : QStringLiteral("Save");
}

// The edit runs at once on a copy, so the callers' lambdas may capture their arguments by
// reference. QML hears of it once, after the whole edit is in place.
void KsAccessDialogModel::change(const std::function<void(KsAccess&)>& edit) {
    if (busy_ || closed_) return;
    KsAccess next = access_;
    edit(next);
    setEdited(std::move(next));
}

void KsAccessDialogModel::setWrite(const QString& wire) {
    change([&wire](KsAccess& access) { access.write = ksWriteOf(wire); });
}
void KsAccessDialogModel::setDeletes(bool on) {
    change([on](KsAccess& access) { access.deletes = on; });
}
void KsAccessDialogModel::setDownloadOffline(bool on) {
    change([on](KsAccess& access) { access.downloadOffline = on; });
}
void KsAccessDialogModel::setDownloadFile(bool on) {
    change([on](KsAccess& access) { access.downloadFile = on; });
}

// An index outside the list, such as one from a view that is out of date, is ignored. The lambda
// gets a copy of the same list, so the index checked here fits there too.
void KsAccessDialogModel::toggleRule(int at) {
    if (at < 0 || at >= access_.rules.size()) return;
    change([at](KsAccess& access) { access.rules[at].show = !access.rules[at].show; });
}

void KsAccessDialogModel::removeRule(int at) {
    if (at < 0 || at >= access_.rules.size()) return;
    change([at](KsAccess& access) { access.rules.removeAt(at); });
}

void KsAccessDialogModel::addRule(const QVariantMap& rule) {
    const std::optional<KsRuleKind> kind = ksRuleKindOf(rule.value(QStringLiteral("kind")).toString());
    const QString id = rule.value(QStringLiteral("id")).toString();
    // A rule of unknown kind or without an id is dropped silently. One without a name goes in
    // under its id.
    if (!kind || id.isEmpty()) return;
    KsAccessRule made{rule.value(QStringLiteral("show")).toBool(), *kind, id, rule.value(QStringLiteral("name")).toString()};
    if (made.name.isEmpty()) made.name = id;
    change([&made](KsAccess& access) {
        // A held rule for the same item goes first, so the item never has both a show and a hide
        // rule. The new rule always lands at the end, even when it replaces one from the middle.
        access.rules.removeIf([&made](const KsAccessRule& held) { return held.sameItem(made); });
        access.rules.append(made);
    });
}

// The maps have the same keys that addRule reads, so an entry can be handed back to it.
QVariantList KsAccessDialogModel::ruleList() const {
    QVariantList list;
    for (const KsAccessRule& rule : access_.rules)
        list.append(QVariantMap{{QStringLiteral("show"), rule.show},
                                {QStringLiteral("kind"), wireText(rule.kind)},
                                {QStringLiteral("id"), rule.id},
                                {QStringLiteral("name"), rule.name}});
    return list;
}

void KsAccessDialogModel::chooseListenOnly() {
    if (busy_ || closed_) return;
    // The selection goes before setEdited sends its signal; otherwise QML would read the label of
    // the old template, marked as changed.
    selected_.reset();
    setEdited(KsAccess::noAccess());
}

// An id that is not in the list changes nothing.
void KsAccessDialogModel::chooseTemplate(const QString& id) {
    if (busy_ || closed_) return;
    for (const KsAccessTemplate& each : templates_)
        if (each.id == id) {
            // Set ahead of the access for the same reason as in chooseListenOnly: at the signal,
            // both must already match.
            selected_ = id;
            setEdited(each.access);
            return;
        }
}

QCoro::Task<void> KsAccessDialogModel::loadingTemplates() {
    QPointer<KsAccessDialogModel> self(this);
    QPointer<KsServerBackend> server = server_;
    QList<KsAccessTemplate> listed;
    try {
        QCoro::Task<QList<KsAccessTemplate>> asking = server->accessTemplates();
        listed = co_await std::move(asking);
    } catch (const std::exception&) {
        co_return; // without templates the menu still offers "Listen only" and "Save as a template…"
    }
    // The reply is dropped if the model is gone, the dialog was closed, or another server was set
    // during the wait, as the list would then belong to the wrong one.
    if (!self || closed_ || server != server_) co_return;
    templates_ = std::move(listed);
    // With nothing selected yet, the first template equal to the current access is taken as its
    // source, so the label names it without ", changed". A selection already made is left alone.
    if (!selected_)
        for (const KsAccessTemplate& each : templates_)
            if (each.access == access_) {
                selected_ = each.id;
                break;
            }
    Q_EMIT changed();
}

// Answers whether the job ended without an exception; without a server it is false and neither
// busy_ nor error_ changes. job is taken by value because a lambda coroutine reads its captures
// from the lambda object, which has to live until the await is over.
QCoro::Task<bool> KsAccessDialogModel::run(Job job) {
    if (!server_) co_return false;
    QPointer<KsAccessDialogModel> self(this);
    // Read before the wait, as the server may be gone by the time a failure is worded.
    const QString name = server_->displayName();
    busy_ = true;
    error_.reset();
    Q_EMIT changed();
    std::optional<QString> failure;
    try {
        QCoro::Task<void> running = job();
        co_await std::move(running);
    } catch (const KsServerException& refused) {
        // A refusal is shown in the server's own words; any other exception is worded as a server
        // that can't be reached.
        failure = ks::messageOf(refused);
    } catch (const std::exception&) {
        failure = QStringLiteral("Can’t reach ") + name + QStringLiteral(".");
    }
    // Past this line members are used, so a model that is gone answers from the local failure
    // alone.
    if (!self) co_return !failure;
    if (!closed_) {
        busy_ = false;
        error_ = failure;
        Q_EMIT changed();
    }
    co_return !failure;
}

void KsAccessDialogModel::done() {
    if (busy_ || closed_) return;
    ksDetached(finishing(), QStringLiteral("access save: "));
}

// Without saveTo_ nothing is sent: the access goes out with the signal at once. Otherwise the
// server is asked first, and finished follows only on success, so a failed save leaves the dialog
// with its edits and an error_ to show.
QCoro::Task<bool> KsAccessDialogModel::finishing() {
    if (saveTo_.isEmpty()) {
        Q_EMIT finished(access());
        co_return true;
    }
    QPointer<KsAccessDialogModel> self(this);
    // The values are copied before the wait, so finished reports exactly the access that was sent,
    // even if setAccess replaced access_ meanwhile.
    const KsAccess saving = access_;
    const QString to = saveTo_;
    const QString id = saveId_;
    Job job = [this, saving, to, id]() -> QCoro::Task<void> {
        // Any target but "user" is saved as an invite.
        if (to == u"user") {
            QCoro::Task<KsAccess> asking = server_->setUserAccess(id, saving);
            co_await std::move(asking);
        } else {
            QCoro::Task<KsAccess> asking = server_->setInviteAccess(id, saving);
            co_await std::move(asking);
        }
    };
    QCoro::Task<bool> running = run(std::move(job));
    const bool saved = co_await std::move(running);
    if (saved && self && !closed_) Q_EMIT finished(ksAccessValue(saving));
    co_return saved;
}

// A name of nothing but spaces is refused here; others lose their outer spaces before they are
// sent.
void KsAccessDialogModel::saveAsTemplate(const QString& name) {
    if (busy_ || closed_ || name.trimmed().isEmpty()) return;
    ksDetached(savingAsTemplate(name), QStringLiteral("access template: "));
}

// The name is taken by value, since the caller's string may be gone when the coroutine resumes.
QCoro::Task<bool> KsAccessDialogModel::savingAsTemplate(QString name) {
    QPointer<KsAccessDialogModel> self(this);
    const KsAccess saving = access_;
    Job job = [this, self, saving, name]() -> QCoro::Task<void> {
        QPointer<KsServerBackend> server = server_;
        QCoro::Task<KsAccessTemplate> making = server->makeAccessTemplate(name.trimmed(), saving);
        const KsAccessTemplate made = co_await std::move(making);
        // The template exists on the server by now, so leaving early still counts as success.
        if (!self || !server) co_return;
        QCoro::Task<QList<KsAccessTemplate>> listing = server->accessTemplates();
        QList<KsAccessTemplate> listed = co_await std::move(listing);
        if (!self || closed_) co_return;
        // The list goes in before the selection, so that the new id can be found in it. The signal
        // comes from run once the job is over.
        templates_ = std::move(listed);
        selected_ = made.id;
    };
    QCoro::Task<bool> running = run(std::move(job));
    co_return co_await std::move(running);
}

void KsAccessDialogModel::updateTemplate() {
    if (busy_ || closed_ || !selectedTemplate()) return;
    ksDetached(updatingTemplate(), QStringLiteral("access template: "));
}

QCoro::Task<bool> KsAccessDialogModel::updatingTemplate() {
    const KsAccessTemplate* chosen = selectedTemplate();
    if (!chosen) co_return false;
    QPointer<KsAccessDialogModel> self(this);
    // Copied out because chosen points into templates_, which the job replaces.
    const QString id = chosen->id;
    const KsAccess saving = access_;
    Job job = [this, self, id, saving]() -> QCoro::Task<void> {
        QPointer<KsServerBackend> server = server_;
        QCoro::Task<KsAccessTemplate> updating = server->updateAccessTemplate(id, saving);
        co_await std::move(updating);
        if (!self || !server) co_return;
        QCoro::Task<QList<KsAccessTemplate>> listing = server->accessTemplates();
        QList<KsAccessTemplate> listed = co_await std::move(listing);
        // selected_ keeps its id, so once the new list holds the saved access, differs turns false
        // and the menu marks the template again.
        if (self && !closed_) templates_ = std::move(listed);
    };
    QCoro::Task<bool> running = run(std::move(job));
    co_return co_await std::move(running);
}

void KsAccessDialogModel::deleteTemplate() {
    if (busy_ || closed_ || !selectedTemplate()) return;
    ksDetached(deletingTemplate(), QStringLiteral("access template: "));
}

// Deletes the selected template, then reads the list again. The edited access stays as it is; only
// its link to the template goes.
QCoro::Task<bool> KsAccessDialogModel::deletingTemplate() {
    const KsAccessTemplate* chosen = selectedTemplate();
    if (!chosen) co_return false;
    QPointer<KsAccessDialogModel> self(this);
    const QString id = chosen->id;
    Job job = [this, self, id]() -> QCoro::Task<void> {
        QPointer<KsServerBackend> server = server_;
        QCoro::Task<void> deleting = server->deleteAccessTemplate(id);
        co_await std::move(deleting);
        if (!self || !server) co_return;
        QCoro::Task<QList<KsAccessTemplate>> listing = server->accessTemplates();
        QList<KsAccessTemplate> listed = co_await std::move(listing);
        if (!self || closed_) co_return;
        templates_ = std::move(listed);
        // The label then falls back to "Templates", and "Listen only" may carry the mark again if
        // the access equals it.
        if (selected_ == id) selected_.reset();
    };
    QCoro::Task<bool> running = run(std::move(job));
    co_return co_await std::move(running);
}

// Nothing here sets closed_ back, so a closed model takes no more edits. A job already running is
// not cancelled: its request may still take effect on the server, but its result no longer reaches
// busy_, error_ or the templates.
void KsAccessDialogModel::closed() {
    closed_ = true;
    Q_EMIT changed();
}

} // namespace app
