/*
 * Holds and updates everything the settings dialog draws, from the pages read once at start to the
 * place remembered for the next opening. Changes in the settings or the store tree run through
 * redraw, which refreshes the rows, then counts, groups, search hits and page list in that order,
 * because the page list is built from the counts and groups. User actions run only the parts of
 * that chain they affect. Work that needs a finished layout is queued with afterFrame and run by
 * frameDrawn. Group and row pointers held here and in the hits point into the page list, which is
 * not replaced after start. Between start and close the model is open; outside that span most
 * calls do nothing.
 */
#include "app/ui/settings_dialog/settings_dialog_model.h"

#include "app/start/store_tree.h"
#include "app/state/app_settings.h"
#include "app/ui/settings/rows/setting_row_model.h"
#include "app/ui/settings/settings_registry.h"
#include "app/ui/settings_dialog/settings_group_model.h"
#include "ks_core/base/clock.h"
#include "ks_core/base/detached_task.h"

#include <algorithm>

namespace app {

namespace {

// Shared by all models of the process and not owned, so a clock given to setClock must outlive its
// use. A model picks the clock when it first makes a timer and then keeps that timer, so a later
// setClock does not reach it.
ks::Clock* dialogClock = nullptr;

ks::Clock& clock() { return dialogClock ? *dialogClock : ks::Clock::system(); }

// Resets the rows one after the other; the pages stay alive until the last has been stored.
QCoro::Task<void> resetRows([[maybe_unused]] std::shared_ptr<const QList<SettingPageDef>> pages, AppSettings* settings, RowList rows) {
    for (const SettingRowDef* row : rows) {
        QCoro::Task<void> reset = row->reset(*settings);
        co_await std::move(reset);
    }
}

} // namespace

SettingsDialogModel::SettingsDialogModel(QObject* parent) : QObject(parent) {}

SettingsDialogModel::~SettingsDialogModel() = default;

void SettingsDialogModel::setClock(ks::Clock& clock) { dialogClock = &clock; }

QObject* SettingsDialogModel::stores() const { return stores_; }

void SettingsDialogModel::setStores(QObject* stores) {
    // open_ is not cleared by close, so the stores stay fixed from start onwards, even after
    // closing.
    if (open_) return;
    stores_ = qobject_cast<StoreTree*>(stores);
    Q_EMIT storesChanged();
}

QObject* SettingsDialogModel::settingsObject() const { return settings_; }

void SettingsDialogModel::setSettingsObject(QObject* settings) {
    if (open_) return;
    settings_ = qobject_cast<AppSettings*>(settings);
    Q_EMIT storesChanged();
}

SettingsContext SettingsDialogModel::context() const {
    SettingsContext context;
    context.stores = stores_;
    context.settings = settings_;
    return context;
}

void SettingsDialogModel::componentComplete() { start(); }

void SettingsDialogModel::start() {
    if (open_) return;
    open_ = true;
    // Settings given directly take precedence; the store tree is asked only when none were set.
    if (!settings_ && stores_) settings_ = stores_->reachAs<AppSettings>("AppSettings");
    pages_ = std::make_shared<const QList<SettingPageDef>>(SettingsRegistry::pages(context()));
    buildModels();
    if (settings_) connect(settings_, &AppSettings::changed, this, &SettingsDialogModel::redraw);
    if (stores_) connect(stores_, &StoreTree::rebuild, this, &SettingsDialogModel::redraw);

    // The remembered place must be read before redraw below, since redraw ends in remember, which
    // overwrites it.
    SettingsPlace& place = SettingsPlace::last();
    const std::optional<SettingsPage> asked =
        openPage_.isEmpty() ? std::nullopt : enumFromString<SettingsPage>(openPage_);
    const std::optional<SettingHit> hit = openRow_.isEmpty() ? std::nullopt : findSettingRow(*pages_, openRow_);
    // The last place is restored only when the caller asked for nothing. A page name or row id
    // that matches nothing still counts as asking, so then the page keeps its default or the
    // fallback below.
    const bool restore = !hit && openPage_.isEmpty() && openRow_.isEmpty() && place.page;
    if (hit) page_ = hit->page->page;
    else if (asked) page_ = *asked;
    else if (restore) page_ = *place.page;
    // A page the registry does not have falls back to the first it has.
    const auto has = [this](SettingsPage page) {
        return std::any_of(pages_->begin(), pages_->end(), [page](const SettingPageDef& def) { return def.page == page; });
    };
    if (!has(page_) && !pages_->isEmpty()) page_ = pages_->first().page;
    if (restore) {
        modifiedOnly_ = place.modifiedOnly;
        query_ = place.query;
        section_ = place.section;
        // The offsets are copied now because contentScrolled and navScrolled may overwrite the
        // remembered ones before the frame is drawn.
        const double scroll = place.scroll;
        const double navScroll = place.navScroll;
        afterFrame([this, scroll, navScroll] {
            // While restoring is on, spy returns early, so scroll reports made during the signal
            // can't replace the restored section.
            setRestoring(true);
            Q_EMIT restoreScrolls(scroll, navScroll);
            setRestoring(false);
        });
    } else {
        // A dialog opened at a chosen page or row starts at the top, so offsets from the previous
        // visit must not linger.
        place.scroll = 0;
        place.navScroll = 0;
    }
    redraw();
    Q_EMIT pageChanged();
    Q_EMIT modifiedOnlyChanged();
    Q_EMIT queryChanged();
    Q_EMIT openChanged();
    if (hit) {
        // The jump waits for a first frame, and goToRow then queues its scroll for the frame after
        // that.
        const QString rowId = openRow_;
        afterFrame([this, rowId] { goToRow(rowId); });
    }
}

// Makes one model per row and group for the life of the dialog; later draws only choose among
// them. All are children of this object, which deletes them.
void SettingsDialogModel::buildModels() {
    const SettingsContext ctx = context();
    // A std::function rather than auto, because the lambda calls itself for the child rows.
    std::function<SettingRowModel*(const SettingRowPtr&)> make = [&](const SettingRowPtr& row) {
        auto* model = new SettingRowModel(row, ctx, this);
        allRows_.append(model);
        // When two rows share an id, the first one met is found by id; the later model is still
        // refreshed through allRows_.
        if (!rowModels_.contains(row->id())) rowModels_.insert(row->id(), model);
        QList<SettingRowModel*> children;
        for (const SettingRowPtr& child : row->children()) children.append(make(child));
        model->setChildModels(children);
        return model;
    };
    for (const SettingPageDef& page : *pages_) {
        std::vector<SettingsGroupModel*> groups;
        for (const SettingGroup& group : page.groups) {
            groups.push_back(new SettingsGroupModel(group, ctx, this));
            for (const SettingRowPtr& row : group.rows) make(row);
        }
        // Every group gets a slot, drawn or not, so that drawGroups can use the same page and
        // group indexes here as in pages_.
        groupModels_.push_back(std::move(groups));
    }
}

const SettingPageDef* SettingsDialogModel::current() const {
    for (const SettingPageDef& page : *pages_)
        if (page.page == page_) return &page;
    return nullptr;
}

QString SettingsDialogModel::currentPage() const { return toString(page_); }

QString SettingsDialogModel::pageTitle() const {
    const SettingPageDef* page = current();
    return page ? page->title : QString();
}

QString SettingsDialogModel::pageDesc() const {
    const SettingPageDef* page = current();
    return page ? page->desc.value_or(QString()) : QString();
}

bool SettingsDialogModel::pageHeader() const {
    const SettingPageDef* page = current();
    return page && page->header;
}

QVariantMap SettingsDialogModel::pageBackdrop() const {
    const SettingPageDef* page = current();
    return page ? viewOf(page->backdrop, context()).toMap() : SettingView().toMap();
}

QString SettingsDialogModel::modifiedLabel() const {
    if (total_ == 0) return QStringLiteral("Modified");
    return QStringLiteral("Modified · ") + QString::number(total_);
}

QString SettingsDialogModel::noHitsText() const {
    return QStringLiteral("No setting matches “") + query_.trimmed() + QStringLiteral("”");
}

void SettingsDialogModel::redraw() {
    // The getters may run before start, but drawing needs the models made there, and nothing is
    // redrawn after close.
    if (!isOpen()) return;
    for (SettingRowModel* row : allRows_) row->refresh();
    countChanged();
    drawGroups();
    searchAgain();
    buildNav();
    remember();
}

// Counts every page, not just the shown one, since the page list and the total need them all. Also
// called on a page switch, because pageCount_ depends on which page is shown.
void SettingsDialogModel::countChanged() {
    const SettingsContext ctx = context();
    QList<int> counts;
    int total = 0;
    int shown = 0;
    for (const SettingPageDef& page : *pages_) {
        const int count = page.modifiedCount(ctx);
        counts.append(count);
        total += count;
        if (page.page == page_) shown = count;
    }
    // Comparing the total alone would miss a change on one page that cancels out another: counts
    // of 2 and 1 turning into 1 and 2 both give 3.
    if (counts == pageCounts_ && total == total_ && shown == pageCount_) return;
    pageCounts_ = counts;
    total_ = total;
    pageCount_ = shown;
    Q_EMIT countsChanged();
}

// Flattens the changed rows of a tree into one list, parent before children. A hidden row hides
// its whole subtree, while a shown but unchanged row is left out and its children are still
// visited.
void SettingsDialogModel::walkChanged(const SettingRowPtr& row, QList<QObject*>& rows) const {
    const SettingsContext ctx = context();
    if (!row->shown(ctx)) return;
    if (settings_ && row->isModified(*settings_))
        if (QObject* model = rowModels_.value(row->id())) rows.append(model);
    for (const SettingRowPtr& child : row->children()) walkChanged(child, rows);
}

QList<QObject*> SettingsDialogModel::drawnRows(const SettingGroup& group) const {
    const SettingsContext ctx = context();
    QList<QObject*> rows;
    for (const SettingRowPtr& row : group.rows) {
        if (modifiedOnly_) {
            walkChanged(row, rows);
        } else if (row->shown(ctx)) {
            // Only top-level rows are listed here; children were attached to their parent's model
            // in buildModels.
            if (QObject* model = rowModels_.value(row->id())) rows.append(model);
        }
    }
    return rows;
}

void SettingsDialogModel::drawGroups() {
    const SettingsContext ctx = context();
    QList<QObject*> drawn;
    const SettingPageDef* page = current();
    // The position in pages_ is recovered by pointer distance, which works because current returns
    // a pointer into that same list.
    const qsizetype pageIndex = page ? page - pages_->data() : -1;
    if (page) {
        // Space above the first drawn group: 0 without a page header, 36 under a header with a
        // description, 28 under one without. Later groups get 32. It goes to the first group
        // drawn, so a skipped group does not shift it.
        const double first = !page->header ? 0 : page->desc ? 36 : 28;
        for (qsizetype i = 0; i < page->groups.size(); ++i) {
            const SettingGroup& group = page->groups[i];
            if (!shownBy(group.shownWhen, ctx)) continue;
            QList<QObject*> rows = drawnRows(group);
            if (rows.isEmpty()) continue;
            SettingsGroupModel* model = groupModels_[size_t(pageIndex)][size_t(i)];
            model->show(std::move(rows), !modifiedOnly_, drawn.isEmpty() ? first : 32);
            drawn.append(model);
        }
    }
    // The lists are compared by model pointer. If the same groups are drawn with other rows, the
    // show call has already passed the rows on and groupsChanged is not emitted.
    if (drawn == drawnGroups_) return;
    drawnGroups_ = drawn;
    Q_EMIT groupsChanged();
}

void SettingsDialogModel::searchAgain() {
    const SettingsContext ctx = context();
    QList<SettingHit> hits;
    // Hits whose row is not drawn under the current settings are dropped, so the list can shrink
    // on a redraw without the query changing.
    for (const SettingHit& hit : searchSettings(*pages_, query_.trimmed()))
        if (hit.group->draws(hit.row, ctx)) hits.append(hit);
    QVariantList list;
    for (qsizetype i = 0; i < hits.size(); ++i) {
        const SettingHit& hit = hits[i];
        QString where = hit.page->title;
        if (hit.group->title) where += QStringLiteral(" · ") + *hit.group->title;
        list.append(QVariantMap{{QStringLiteral("index"), int(i)},
                                {QStringLiteral("label"), hit.row->label()},
                                {QStringLiteral("where"), where},
                                {QStringLiteral("rowId"), hit.row->id()}});
    }
    // Stored before the comparison below, so hits_ always lines up with the index values handed to
    // QML, which goToHit uses.
    hits_ = hits;
    if (list == hitList_) return;
    hitList_ = list;
    Q_EMIT hitsChanged();
}

void SettingsDialogModel::buildNav() {
    QVariantList entries;
    for (qsizetype i = 0; i < pages_->size(); ++i) {
        const SettingPageDef& page = pages_->at(i);
        const bool shown = page.page == page_;
        // The bounds check covers a page list built before any counts exist.
        const int count = i < pageCounts_.size() ? pageCounts_[i] : 0;
        QVariantList sections;
        if (shown) {
            QList<const SettingsGroupModel*> titled;
            for (QObject* object : drawnGroups_) {
                const auto* group = static_cast<const SettingsGroupModel*>(object);
                if (!group->title().isEmpty()) titled.append(group);
            }
            // Sections are listed only for the shown page and only from two titled groups up; with
            // one title there is nothing to choose between.
            if (titled.size() >= 2) {
                for (const SettingsGroupModel* group : titled) {
                    // With no section chosen yet, the first titled group is marked as current.
                    const bool marked = section_ ? *section_ == group->groupId() : group == titled.first();
                    sections.append(QVariantMap{{QStringLiteral("id"), group->groupId()},
                                                {QStringLiteral("title"), group->title()},
                                                {QStringLiteral("current"), marked}});
                }
            }
        }
        entries.append(QVariantMap{{QStringLiteral("page"), toString(page.page)},
                                   {QStringLiteral("title"), page.title},
                                   {QStringLiteral("icon"), page.icon},
                                   {QStringLiteral("count"), count},
                                   {QStringLiteral("current"), shown},
                                   {QStringLiteral("dimmed"), modifiedOnly_ && count == 0 && !shown},
                                   {QStringLiteral("sections"), sections}});
    }
    if (entries == nav_) return;
    nav_ = entries;
    Q_EMIT navChanged();
}

// Scroll offsets are not saved here; contentScrolled and navScrolled write them as they change.
void SettingsDialogModel::remember() {
    SettingsPlace& place = SettingsPlace::last();
    place.page = page_;
    place.modifiedOnly = modifiedOnly_;
    place.query = query_;
    place.section = section_;
}

void SettingsDialogModel::setQuery(const QString& query) {
    if (query == query_) return;
    query_ = query;
    Q_EMIT queryChanged();
    // Before start there are no pages to search; the redraw in start handles a query set early.
    if (!isOpen()) return;
    searchAgain();
    remember();
}

void SettingsDialogModel::showPage(SettingsPage page) {
    if (page != page_) {
        page_ = page;
        Q_EMIT pageChanged();
    }
    // Runs even when the page stays the same, because go may have just switched modifiedOnly_ off,
    // which changes the drawn rows.
    countChanged();
    drawGroups();
    buildNav();
    remember();
}

void SettingsDialogModel::setSection(std::optional<QString> section) {
    if (section == section_) return;
    section_ = std::move(section);
    buildNav();
    remember();
    Q_EMIT sectionChanged();
}

void SettingsDialogModel::setRestoring(bool on) {
    if (on == restoring_) return;
    restoring_ = on;
    Q_EMIT restoringChanged();
}

void SettingsDialogModel::disarm() {
    if (armTimer_) armTimer_->stop();
    if (!armed_) return;
    armed_ = false;
    Q_EMIT armedChanged();
}

void SettingsDialogModel::closeSub() {
    if (subpage_.isEmpty()) return;
    subpage_.clear();
    Q_EMIT subpageChanged();
}

// Queues a step until the window has drawn, when new groups and rows have been laid out.
// frameWanted asks for that frame, as an idle window might not draw one.
void SettingsDialogModel::afterFrame(std::function<void()> step) {
    if (!isOpen()) return;
    afterFrame_.push_back(std::move(step));
    Q_EMIT frameWanted();
}

void SettingsDialogModel::frameDrawn() {
    if (!isOpen()) return;
    std::vector<std::function<void()>> waiting;
    // Swapping the queue out first lets a step call afterFrame while the loop runs; what it adds
    // waits for the next frame.
    waiting.swap(afterFrame_);
    for (const auto& step : waiting) {
        // A step may close the dialog. close clears the queue but not this local list, so each
        // turn checks again.
        if (!isOpen()) return;
        step();
    }
}

void SettingsDialogModel::openPage(const QString& page) {
    const std::optional<SettingsPage> wanted = enumFromString<SettingsPage>(page);
    // A name that is no known page is ignored, leaving page, search and sub-page as they were.
    if (!isOpen() || !wanted) return;
    closeSub();
    showPage(*wanted);
    setSection(std::nullopt);
    setQuery(QString());
    disarm();
    afterFrame([this] { Q_EMIT scrollContentToTop(); });
}

void SettingsDialogModel::toSection(const QString& groupId) {
    if (!isOpen()) return;
    closeSub();
    setSection(groupId);
    afterFrame([this, groupId] {
        // Checked after the frame, because the group may have stopped being drawn since the call.
        const bool drawn = std::any_of(drawnGroups_.begin(), drawnGroups_.end(), [&](QObject* group) {
            return static_cast<SettingsGroupModel*>(group)->groupId() == groupId;
        });
        if (!drawn) return;
        // Keeps spy from marking the sections passed on the way. It stays on until
        // sectionScrollEnded, so QML has to call that even if no animation ran.
        setRestoring(true);
        Q_EMIT scrollToGroup(groupId);
    });
}

void SettingsDialogModel::sectionScrollEnded() { setRestoring(false); }

void SettingsDialogModel::go(const SettingHit& hit) {
    // Everything needed from the hit is copied out first. It may refer to an element of hits_,
    // which setQuery below replaces, while the page and group it points to live in pages_.
    const QString anchor = hit.group->anchorOf(hit.row->id()).value_or(hit.row->id());
    const SettingPageDef* page = hit.page;
    const SettingGroup* group = hit.group;
    closeSub();
    if (modifiedOnly_) {
        // The target row may be unchanged and would then be missing from the changed-only view.
        modifiedOnly_ = false;
        Q_EMIT modifiedOnlyChanged();
    }
    showPage(page->page);
    setQuery(QString());
    flashId_ = anchor;
    // Emitted even if the id is the same as before, so going to one row twice notifies again.
    Q_EMIT flashChanged();
    disarm();
    if (!flashTimer_) {
        flashTimer_ = clock().makeTimer();
        flashTimer_->onTimeout = [this] {
            if (!isOpen()) return;
            flashId_.reset();
            Q_EMIT flashChanged();
        };
    }
    flashTimer_->start(flashMs);
    afterFrame([this, anchor, group] {
        const SettingRowModel* model = rowModels_.value(anchor);
        // Settings may have changed during the wait and hidden the row, so whether it is drawn is
        // asked again before scrolling.
        if (model && group->draws(&model->definition(), context())) Q_EMIT scrollToRow(anchor);
    });
}

void SettingsDialogModel::goToHit(int index) {
    if (!isOpen() || index < 0 || index >= hits_.size()) return;
    go(hits_[index]);
}

bool SettingsDialogModel::goToRow(const QString& rowId) {
    if (!isOpen()) return false;
    const std::optional<SettingHit> hit = findSettingRow(*pages_, rowId);
    if (!hit) return false;
    go(*hit);
    return true;
}

void SettingsDialogModel::submitSearch() {
    if (!isOpen() || !searching() || hits_.isEmpty()) return;
    go(hits_.first());
}

void SettingsDialogModel::chooseModifiedOnly(bool on) {
    if (!isOpen()) return;
    // Comes before the equality check, so choosing the current view again still cancels an armed
    // reset.
    disarm();
    if (on == modifiedOnly_) return;
    modifiedOnly_ = on;
    Q_EMIT modifiedOnlyChanged();
    drawGroups();
    buildNav();
    remember();
}

// Takes two calls. The first arms the reset for armMs, 3000 ms, and returns; a second within that
// time resets the changed rows the page draws, and otherwise the timer disarms it.
void SettingsDialogModel::resetPage() {
    if (!isOpen()) return;
    if (!armed_) {
        armed_ = true;
        Q_EMIT armedChanged();
        if (!armTimer_) {
            armTimer_ = clock().makeTimer();
            armTimer_->onTimeout = [this] {
                if (isOpen()) disarm();
            };
        }
        armTimer_->start(armMs);
        return;
    }
    const SettingPageDef* page = current();
    if (page && settings_) {
        RowList changed;
        for (const SettingRowDef* row : page->drawnRows(context()))
            if (row->isModified(*settings_)) changed.append(row);
        // The task is detached and holds its own share of pages_, so the row definitions outlive a
        // dialog closed halfway. close does not stop it.
        ks::runDetached(resetRows(pages_, settings_, changed), QStringLiteral("settings: page reset: "));
    }
    disarm();
}

void SettingsDialogModel::openSub(const QVariant& subpage) {
    if (!isOpen()) return;
    const QVariantMap map = subpage.toMap();
    if (map.isEmpty()) {
        closeSub();
    } else {
        subpage_ = map;
        Q_EMIT subpageChanged();
    }
    afterFrame([this] { Q_EMIT scrollContentToTop(); });
}

std::optional<QString> SettingsDialogModel::spySection(const QList<SpyBlock>& blocks, double viewportHeight,
                                                       double contentY, double maxY) {
    // A viewport 600 high gives min(200, 120) = 120, one 300 high gives 100. With tops at -50, 90
    // and 300 and the line at 120, the second block is chosen.
    const double readingLine = std::min(viewportHeight / 3, 120.0);
    // At the end of the content the last blocks may be too short to reach the line, so there the
    // last titled one wins. The 1 allows for fractional offsets.
    const bool atBottom = maxY - contentY <= 1;
    std::optional<QString> candidate;
    for (const SpyBlock& block : blocks) {
        if (!block.titled) continue;
        // The last condition takes the first titled block even if it is still below the line;
        // later ones replace it only by passing the line or at the bottom.
        if (atBottom || block.top <= readingLine || !candidate) candidate = block.id;
    }
    return candidate;
}

void SettingsDialogModel::spy(const QVariantList& blocks, double viewportHeight, double contentY, double maxY) {
    // Scroll reports are ignored while a scroll is driven from here and while a sub-page covers
    // the groups.
    if (!isOpen() || restoring_ || subpageOpen() || viewportHeight <= 0) return;
    QList<SpyBlock> spied;
    for (const QVariant& value : blocks) {
        const QVariantMap block = value.toMap();
        const QString id = block.value(QStringLiteral("id")).toString();
        // The title is looked up among the drawn groups, so a reported id that is no longer drawn
        // counts as untitled and can't become the section.
        const auto titled = std::find_if(drawnGroups_.begin(), drawnGroups_.end(), [&](QObject* group) {
            const auto* model = static_cast<SettingsGroupModel*>(group);
            return model->groupId() == id && !model->title().isEmpty();
        });
        spied.append(SpyBlock{id, block.value(QStringLiteral("top")).toDouble(), titled != drawnGroups_.end()});
    }
    const std::optional<QString> found = spySection(spied, viewportHeight, contentY, maxY);
    if (found && found != section_) setSection(found);
}

void SettingsDialogModel::contentScrolled(double offset) {
    // With a sub-page open the offset is not the page's own, so the remembered one is left alone.
    if (isOpen() && !subpageOpen()) SettingsPlace::last().scroll = offset;
}

void SettingsDialogModel::navScrolled(double offset) {
    if (isOpen()) SettingsPlace::last().navScroll = offset;
}

void SettingsDialogModel::close() {
    if (closed_) return;
    // Set first, so that any handler reached from the signals below already sees the dialog as
    // closed.
    closed_ = true;
    if (flashTimer_) flashTimer_->stop();
    if (armTimer_) armTimer_->stop();
    afterFrame_.clear();
    if (settings_) disconnect(settings_, nullptr, this, nullptr);
    if (stores_) disconnect(stores_, nullptr, this, nullptr);
    setRestoring(false);
    Q_EMIT openChanged();
}

QObject* SettingsDialogModel::rowModel(const QString& rowId) const { return rowModels_.value(rowId); }

} // namespace app
