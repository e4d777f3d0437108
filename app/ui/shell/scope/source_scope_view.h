#pragma once

#include "app/ui/shell/scope/scope_model.h"
#include "app/ui/shell/scope/scope_texts.h"

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace app {

class AppSettings;

// The source scope as the switcher and the source menu show it (`SourceScope` in QML): the
// summary, the groups with their rows and the focus stops of the menu, rebuilt whenever the app
// state, the library filter, the settings, the folder library or the artists pass notify. Every
// rebuild first reconciles the filter with the libraries present. The actions go to their owners.
class SourceScopeView : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(SourceScope)
    Q_PROPERTY(QObject* appState READ appState WRITE setAppState NOTIFY inputsChanged)
    Q_PROPERTY(QObject* filter READ filter WRITE setFilter NOTIFY inputsChanged)
    Q_PROPERTY(QObject* settings READ settings WRITE setSettings NOTIFY inputsChanged)
    Q_PROPERTY(QObject* artistsPass READ artistsPass WRITE setArtistsPass NOTIFY inputsChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)

    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(QString line1 READ line1 NOTIFY changed)
    Q_PROPERTY(QString line2 READ line2 NOTIFY changed)
    Q_PROPERTY(QString offlineSuffix READ offlineSuffix NOTIFY changed)
    Q_PROPERTY(bool hasOffline READ hasOffline NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QVariantList dots READ dots NOTIFY changed)
    Q_PROPERTY(QVariantList tipRows READ tipRows NOTIFY changed)

    Q_PROPERTY(bool isLong READ isLong NOTIFY changed)
    Q_PROPERTY(QVariantList groups READ groups NOTIFY changed)
    Q_PROPERTY(QStringList stops READ stops NOTIFY changed)
    Q_PROPERTY(QString noMatchText READ noMatchText NOTIFY changed)
    Q_PROPERTY(bool allOn READ allOn NOTIFY changed)
    Q_PROPERTY(bool hasFolders READ hasFolders NOTIFY changed)
    Q_PROPERTY(bool folderScan READ folderScan NOTIFY changed)
    // The tips of "Manage sources…" and of a signed-out server's sign-in while they cannot run.
    Q_PROPERTY(QString manageMissing READ manageMissing CONSTANT)
    Q_PROPERTY(QString signInMissing READ signInMissing CONSTANT)

public:
    explicit SourceScopeView(QObject* parent = nullptr);

    QObject* appState() const;
    void setAppState(QObject* state);
    QObject* filter() const;
    void setFilter(QObject* filter);
    QObject* settings() const;
    void setSettings(QObject* settings);
    QObject* artistsPass() const;
    void setArtistsPass(QObject* pass);
    QString query() const { return query_; }
    void setQuery(const QString& query);

    bool ready() const { return model_.has_value(); }
    QString line1() const { return summary_.line1; }
    QString line2() const { return summary_.line2; }
    QString offlineSuffix() const { return summary_.offlineSuffix; }
    bool hasOffline() const { return summary_.hasOffline; }
    bool busy() const { return summary_.busy; }
    QVariantList dots() const;
    QVariantList tipRows() const;
    bool isLong() const { return model_ && model_->isLong(); }
    QVariantList groups() const { return groups_; }
    QStringList stops() const { return stops_; }
    QString noMatchText() const { return noMatch_; }
    bool allOn() const;
    bool hasFolders() const { return model_ && model_->hasFolders; }
    bool folderScan() const;
    static QString manageMissing() { return manageSourcesMissing(); }
    static QString signInMissing() { return signInAgainMissing(); }

    const std::optional<ScopeModel>& model() const { return model_; }
    const QList<GroupView>& groupViews() const { return groupViews_; }

    // Library rows.
    Q_INVOKABLE void toggle(const QString& libraryId);
    Q_INVOKABLE void only(const QString& libraryId);
    Q_INVOKABLE void onlyGroup(const QString& tag);
    // Group headers: opening and closing works only while the groups fold.
    Q_INVOKABLE bool foldable() const;
    Q_INVOKABLE void setOpen(const QString& tag, bool open);
    Q_INVOKABLE void toggleOpen(const QString& tag);
    // Issue blocks and the footer.
    Q_INVOKABLE void retry(const QString& tag);
    Q_INVOKABLE void rescan();
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void copyText(const QString& text) const;

    // The stop `step` places from `key` in the focus order, kept inside it (no wrapping); the
    // key itself when it is not in the order.
    Q_INVOKABLE QString stepFrom(const QString& key, int step) const;
    // The first and the last stop other than "filter", or "" when there is none.
    Q_INVOKABLE QString firstStop() const;
    Q_INVOKABLE QString lastStop() const;

    // The second line as it fits `width` in `font`, its offline suffix kept whole.
    Q_INVOKABLE QString cutLine2(const QFont& font, double width) const;
    // The address shortened in its middle to fit `width` in `font`.
    Q_INVOKABLE QString fitPath(const QString& address, const QFont& font, double width) const;
    Q_INVOKABLE QRectF cardPlace(const QRectF& switcher, const QSizeF& card, const QSizeF& overlay, bool collapsed) const;
    Q_INVOKABLE QRectF menuPlace(const QRectF& anchor, const QSizeF& window) const;

Q_SIGNALS:
    void inputsChanged();
    void changed();

private:
    void follow();
    void rebuild();
    QSet<QString> openSet() const;
    QList<ks::Library> libraries() const;

    QPointer<AppState> state_;
    QPointer<LibraryFilter> filter_;
    QPointer<AppSettings> settings_;
    QPointer<ArtistsPass> pass_;
    QPointer<QObject> local_;
    QList<QMetaObject::Connection> watches_;
    QString query_;

    std::optional<ScopeModel> model_;
    TriggerSummary summary_;
    QList<GroupView> groupViews_;
    QVariantList groups_;
    QStringList stops_;
    QString noMatch_;
    // The groups open by default, fixed at the first long build (one menu opening).
    std::optional<QSet<QString>> defaults_;
};

} // namespace app
