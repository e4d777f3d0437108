#pragma once

#include "app/ui/settings/rows/setting_page.h"
#include "app/ui/settings_dialog/settings_place.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <vector>

namespace ks {
class Clock;
class ClockTimer;
}

namespace app {

class AppSettings;
class SettingRowModel;
class SettingsGroupModel;
class StoreTree;

// The settings dialog's state while it is open: the pages of the registry, the page shown, the
// search and its hits, the switch between all and changed rows, the groups and rows drawn, the
// page list with its counts and sections, the scroll spy's section, the flash of a go-to, the
// armed page reset and an open sub-page. It remembers its place in SettingsPlace::last. Steps
// that wait for the next frame, and both timers, end when the dialog closes. UI thread only.
class SettingsDialogModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // Set before the dialog is complete: the stores (a StoreTree) or the settings alone, the
    // page to open and the row to go to.
    Q_PROPERTY(QObject* stores READ stores WRITE setStores NOTIFY storesChanged)
    Q_PROPERTY(QObject* settings READ settingsObject WRITE setSettingsObject NOTIFY storesChanged)
    Q_PROPERTY(QString page READ openPageName WRITE setOpenPageName NOTIFY storesChanged)
    Q_PROPERTY(QString row READ openRow WRITE setOpenRow NOTIFY storesChanged)

    Q_PROPERTY(QString currentPage READ currentPage NOTIFY pageChanged)
    Q_PROPERTY(QString pageTitle READ pageTitle NOTIFY pageChanged)
    Q_PROPERTY(QString pageDesc READ pageDesc NOTIFY pageChanged)
    Q_PROPERTY(bool pageHeader READ pageHeader NOTIFY pageChanged)
    Q_PROPERTY(QVariantMap pageBackdrop READ pageBackdrop NOTIFY pageChanged)
    Q_PROPERTY(int pageChangedCount READ pageChangedCount NOTIFY countsChanged)
    Q_PROPERTY(int totalChanged READ totalChanged NOTIFY countsChanged)
    Q_PROPERTY(QString modifiedLabel READ modifiedLabel NOTIFY countsChanged)
    Q_PROPERTY(bool armed READ armed NOTIFY armedChanged)
    Q_PROPERTY(bool modifiedOnly READ modifiedOnly NOTIFY modifiedOnlyChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY queryChanged)
    Q_PROPERTY(QVariantList hits READ hits NOTIFY hitsChanged) // [{ index, label, where, rowId }]
    Q_PROPERTY(QString noHitsText READ noHitsText NOTIFY queryChanged)
    // [{ page, title, icon, count, current, dimmed, sections: [{ id, title, current }] }]
    Q_PROPERTY(QVariantList navEntries READ navEntries NOTIFY navChanged)
    Q_PROPERTY(QList<QObject*> groups READ groups NOTIFY groupsChanged)
    Q_PROPERTY(bool nothingDrawn READ nothingDrawn NOTIFY groupsChanged)
    Q_PROPERTY(QString flashId READ flashId NOTIFY flashChanged)
    Q_PROPERTY(QString section READ section NOTIFY sectionChanged)
    Q_PROPERTY(bool restoring READ restoring NOTIFY restoringChanged)
    // { title, desc, back, source, properties } of the open sub-page; empty when none.
    Q_PROPERTY(QVariantMap subpage READ subpage NOTIFY subpageChanged)
    Q_PROPERTY(bool subpageOpen READ subpageOpen NOTIFY subpageChanged)
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)

public:
    explicit SettingsDialogModel(QObject* parent = nullptr);
    ~SettingsDialogModel() override;

    // Tests drive the timers with their own clock.
    static void setClock(ks::Clock& clock);
    static constexpr int flashMs = 1800;
    static constexpr int armMs = 3000;

    QObject* stores() const;
    void setStores(QObject* stores);
    QObject* settingsObject() const;
    void setSettingsObject(QObject* settings);
    QString openPageName() const { return openPage_; }
    void setOpenPageName(const QString& page) { openPage_ = page; }
    QString openRow() const { return openRow_; }
    void setOpenRow(const QString& row) { openRow_ = row; }

    void classBegin() override {}
    void componentComplete() override;
    // Opens the dialog's state now (what componentComplete does), for a model made in C++.
    void start();

    QString currentPage() const;
    QString pageTitle() const;
    QString pageDesc() const;
    bool pageHeader() const;
    QVariantMap pageBackdrop() const;
    int pageChangedCount() const { return pageCount_; }
    int totalChanged() const { return total_; }
    QString modifiedLabel() const;
    bool armed() const { return armed_; }
    bool modifiedOnly() const { return modifiedOnly_; }
    QString query() const { return query_; }
    void setQuery(const QString& query);
    bool searching() const { return !query_.trimmed().isEmpty(); }
    QVariantList hits() const { return hitList_; }
    QString noHitsText() const;
    QVariantList navEntries() const { return nav_; }
    QList<QObject*> groups() const { return drawnGroups_; }
    bool nothingDrawn() const { return drawnGroups_.isEmpty(); }
    QString flashId() const { return flashId_.value_or(QString()); }
    QString section() const { return section_.value_or(QString()); }
    bool restoring() const { return restoring_; }
    QVariantMap subpage() const { return subpage_; }
    bool subpageOpen() const { return !subpage_.isEmpty(); }
    bool isOpen() const { return open_ && !closed_; }

    const QList<SettingPageDef>& pages() const { return *pages_; }
    const QList<SettingHit>& currentHits() const { return hits_; }

    // Opens a page: no sub-page, no section, an empty search, disarmed; the content to its top.
    Q_INVOKABLE void openPage(const QString& page);
    // Scrolls to a group's block.
    Q_INVOKABLE void toSection(const QString& groupId);
    Q_INVOKABLE void goToHit(int index);
    // Goes to a row by id (as a search hit would); false when there is no such row.
    Q_INVOKABLE bool goToRow(const QString& rowId);
    // Enter in the search field: the first hit, when there is one.
    Q_INVOKABLE void submitSearch();
    Q_INVOKABLE void chooseModifiedOnly(bool on);
    Q_INVOKABLE void resetPage();
    // A panel's sub-page ({ title, desc, back, source, properties }), or none to close it.
    Q_INVOKABLE void openSub(const QVariant& subpage);
    // The scroll spy: the drawn blocks' tops within the viewport, in order ([{ id, top }]).
    Q_INVOKABLE void spy(const QVariantList& blocks, double viewportHeight, double contentY, double maxY);
    Q_INVOKABLE void contentScrolled(double offset);
    Q_INVOKABLE void navScrolled(double offset);
    // The section scroll's animation ended (or could not start).
    Q_INVOKABLE void sectionScrollEnded();
    // The window drew a frame: what waited for one runs.
    Q_INVOKABLE void frameDrawn();
    // The dialog is closing: timers, waiting steps and listening end now.
    Q_INVOKABLE void close();
    Q_INVOKABLE QObject* rowModel(const QString& rowId) const;

    // The scroll spy's rule: the last titled block whose top passed the reading line (a third of
    // the viewport, at most 120), the first titled one when none has, the last titled one at the
    // bottom. Blocks are (id, top within the viewport, titled).
    struct SpyBlock {
        QString id;
        double top = 0;
        bool titled = false;
    };
    static std::optional<QString> spySection(const QList<SpyBlock>& blocks, double viewportHeight, double contentY,
                                             double maxY);

Q_SIGNALS:
    void storesChanged();
    void pageChanged();
    void countsChanged();
    void armedChanged();
    void modifiedOnlyChanged();
    void queryChanged();
    void hitsChanged();
    void navChanged();
    void sectionChanged();
    void groupsChanged();
    void flashChanged();
    void restoringChanged();
    void subpageChanged();
    void openChanged();
    // Something waits for the next frame: the window should draw one.
    void frameWanted();
    // After a frame: the content to its top; both lists to the remembered offsets (clamped);
    // a group's block to the top over 200 ms; a row to the middle over 200 ms.
    void scrollContentToTop();
    void restoreScrolls(double scroll, double navScroll);
    void scrollToGroup(const QString& groupId);
    void scrollToRow(const QString& rowId);

private:
    SettingsContext context() const;
    const SettingPageDef* current() const;
    void showPage(SettingsPage page);
    void go(const SettingHit& hit);
    void disarm();
    void closeSub();
    void setSection(std::optional<QString> section);
    void setRestoring(bool on);
    void afterFrame(std::function<void()> step);
    void buildModels();
    void redraw();
    void refreshRows();
    void drawGroups();
    void countChanged();
    void searchAgain();
    void buildNav();
    void remember();
    QList<QObject*> drawnRows(const SettingGroup& group) const;
    void walkChanged(const SettingRowPtr& row, QList<QObject*>& rows) const;

    QPointer<StoreTree> stores_;
    QPointer<AppSettings> settings_;
    QString openPage_;
    QString openRow_;
    bool open_ = false;
    bool closed_ = false;

    std::shared_ptr<const QList<SettingPageDef>> pages_ = std::make_shared<QList<SettingPageDef>>();
    SettingsPage page_ = SettingsPage::sources;
    bool modifiedOnly_ = false;
    QString query_;
    QList<SettingHit> hits_;
    QVariantList hitList_;
    std::optional<QString> section_;
    bool restoring_ = false;
    std::optional<QString> flashId_;
    bool armed_ = false;
    QVariantMap subpage_;
    int pageCount_ = 0;
    int total_ = 0;
    QList<int> pageCounts_;
    QVariantList nav_;
    QList<QObject*> drawnGroups_;

    QHash<QString, SettingRowModel*> rowModels_;
    QList<SettingRowModel*> allRows_;
    // By page, then group: the group models of the pages.
    std::vector<std::vector<SettingsGroupModel*>> groupModels_;

    std::unique_ptr<ks::ClockTimer> flashTimer_;
    std::unique_ptr<ks::ClockTimer> armTimer_;
    std::vector<std::function<void()>> afterFrame_;
};

} // namespace app
