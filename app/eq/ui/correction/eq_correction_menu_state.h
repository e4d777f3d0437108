#pragma once

#include "app/eq/eq_correction.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace ks {
class ClockTimer;
}

namespace platform {
class UrlOpener;
}

namespace app {

class EqController;
class EqPanelState;

// The correction menu of the panel: the edited profile's correction in its card (on or off,
// export, none), the user's saved corrections, the headphone search and the import of a file,
// with Revert, Save and Save as new for the correction's bands. It lives while the menu is open;
// every correction is the controller's. A deleted correction can be put back from the menu, in
// its place, while the menu stays open. UI thread only.
class EqCorrectionMenuState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("app/eq/ui/panel/eq_panel.h")
    Q_PROPERTY(app::EqPanelState* panelState READ panelState WRITE setPanelState NOTIFY panelStateChanged)
    // The view whose window shows the file dialogs.
    Q_PROPERTY(QQuickItem* anchor READ anchor WRITE setAnchor NOTIFY panelStateChanged)
    Q_PROPERTY(QString tab READ tab WRITE chooseTab NOTIFY changed) // "yours", "all", "import"

    // The in-use card; empty without a correction.
    Q_PROPERTY(bool hasCorrection READ hasCorrection NOTIFY changed)
    Q_PROPERTY(bool correctionOn READ correctionOn NOTIFY changed)
    Q_PROPERTY(QString model READ model NOTIFY changed)
    Q_PROPERTY(QString source READ source NOTIFY changed)
    Q_PROPERTY(QString cardLabel READ cardLabel NOTIFY changed)
    // Why the last export was not written; "" after one that was.
    Q_PROPERTY(QString exportNote READ exportNote NOTIFY changed)

    // The "Yours" tab: [{ name, count, current, saved }] in the controller's order.
    Q_PROPERTY(QVariantList yours READ yours NOTIFY changed)
    Q_PROPERTY(bool emptyNoteShown READ emptyNoteShown NOTIFY changed)
    Q_PROPERTY(bool naming READ naming NOTIFY changed)
    Q_PROPERTY(QString namingCorrection READ namingCorrection NOTIFY changed)
    Q_PROPERTY(QString savedCorrection READ savedCorrection NOTIFY changed)
    Q_PROPERTY(int saveCount READ saveCount NOTIFY changed)
    // The saved mark is at full strength for 10 seconds after each save, then fades.
    Q_PROPERTY(bool savedFresh READ savedFresh NOTIFY changed)
    // The correction just deleted, which Undo puts back; "" when there is none.
    Q_PROPERTY(QString deleted READ deleted NOTIFY changed)
    Q_PROPERTY(QString deletedNote READ deletedNote NOTIFY changed)

    // The "Import a file" tab.
    Q_PROPERTY(QString importNote READ importNote NOTIFY changed)
    Q_PROPERTY(bool dropHover READ dropHover WRITE setDropHover NOTIFY changed)
    // [{ name, files, site, linkLabel, linkTip }]; a source without a site has "" there.
    Q_PROPERTY(QVariantList sources READ sources CONSTANT)

    // The footer.
    Q_PROPERTY(bool canRevert READ canRevert NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    Q_PROPERTY(bool canSaveAsNew READ hasCorrection NOTIFY changed)
    Q_PROPERTY(QString saveTip READ saveTip NOTIFY changed)

public:
    // How long an import waits for the file once it was chosen.
    static constexpr int readWaitMs = 10'000;
    static constexpr qint64 savedMarkMs = 10'000;

    explicit EqCorrectionMenuState(QObject* parent = nullptr);
    ~EqCorrectionMenuState() override;

    EqPanelState* panelState() const { return panel_; }
    void setPanelState(EqPanelState* panel);
    QQuickItem* anchor() const { return anchor_; }
    void setAnchor(QQuickItem* anchor);

    QString tab() const { return tab_; }
    void chooseTab(const QString& tab);

    bool hasCorrection() const { return correction().has_value(); }
    bool correctionOn() const;
    QString model() const;
    QString source() const;
    QString cardLabel() const;
    QString exportNote() const;

    QVariantList yours() const;
    bool emptyNoteShown() const;
    bool naming() const { return namingCorrection_.has_value(); }
    QString namingCorrection() const { return namingCorrection_.value_or(QString()); }
    QString savedCorrection() const { return savedCorrection_.value_or(QString()); }
    int saveCount() const { return saveCount_; }
    bool savedFresh() const { return savedFresh_; }
    QString deleted() const { return deleted_ ? deleted_->correction.model : QString(); }
    QString deletedNote() const;

    QString importNote() const { return importNote_.value_or(QString()); }
    bool dropHover() const { return dropHover_; }
    void setDropHover(bool hover);
    QVariantList sources() const { return sourcesFor(site); }
    // The import sources with that host as AutoEq's site (none when it is empty).
    static QVariantList sourcesFor(const QString& host);
    // The host of the site that makes correction files; "" in a build that names none.
    static QString siteHost();

    bool canRevert() const;
    bool canSave() const;
    QString saveTip() const;

    // The name offered when the correction is saved as new: its model's name (followed by
    // " (edited)" unless it is the user's own), then " 2", " 3", … while a user correction has it.
    static QString newCorrectionName(const EqController& eq, const EqCorrection& correction);

    // The file dialogs and the browser; tests give their own. A pick gives the path, or none
    // when the user cancelled.
    std::function<QCoro::Task<std::optional<QString>>()> pickFile;
    std::function<QCoro::Task<std::optional<QString>>(QString suggested)> pickSavePath;
    platform::UrlOpener* opener = nullptr;
    // The host of AutoEq's site that the link opens; the build's unless a test gives another.
    QString site = siteHost();

    Q_INVOKABLE void setOn(bool on);
    // No correction: removes it from the profile and closes the menu.
    Q_INVOKABLE void clear();
    Q_INVOKABLE void pick(const QString& name);
    Q_INVOKABLE void remove(const QString& name);
    Q_INVOKABLE void undoDelete();
    Q_INVOKABLE void revert();
    Q_INVOKABLE void save();
    Q_INVOKABLE void startNew();
    Q_INVOKABLE void saveNamed(const QString& name);
    Q_INVOKABLE void cancelNew();
    // Reads a correction file (the picker's when the path is empty) into the profile edited now.
    Q_INVOKABLE void importPath(const QString& path);
    // A drop on the drop zone: only the first item is read.
    Q_INVOKABLE void drop(const QList<QUrl>& urls);
    Q_INVOKABLE void exportNow();
    Q_INVOKABLE void openSite();

    QCoro::Task<void> importFile(std::optional<QString> path);
    QCoro::Task<void> exportCorrection();

Q_SIGNALS:
    void panelStateChanged();
    void changed();

private:
    struct Deleted {
        EqCorrection correction;
        int place = 0;
    };

    EqController* eq() const;
    std::optional<EqCorrection> correction() const;
    void markSaved(const QString& name);

    QPointer<EqPanelState> panel_;
    QPointer<QQuickItem> anchor_;
    QString tab_ = QStringLiteral("all");
    std::optional<QString> namingCorrection_;
    std::optional<QString> savedCorrection_;
    int saveCount_ = 0;
    std::optional<Deleted> deleted_;
    bool savedFresh_ = false;
    std::unique_ptr<ks::ClockTimer> savedTimer_;
    std::optional<QString> importNote_;
    std::optional<QString> exportNote_;
    bool dropHover_ = false;
};

} // namespace app
