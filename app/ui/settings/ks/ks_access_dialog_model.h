#pragma once

#include "app/backends/ksserver/ks_access.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace app {

class KsServerBackend;

// The access dialog and its editor: what one account or invite code may do and see, edited as a
// whole new access at every change, saved to the account (saveTo "user") or the code ("invite")
// by `saveId`, or only handed back (saveTo empty). On servers with "access" it offers the
// server's templates: start from one, save as a new one, update or delete the chosen one.
class KsAccessDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* server READ server WRITE setServer NOTIFY changed)
    Q_PROPERTY(QString title MEMBER title_ NOTIFY changed)
    Q_PROPERTY(QString saveTo MEMBER saveTo_ NOTIFY changed)
    Q_PROPERTY(QString saveId MEMBER saveId_ NOTIFY changed)
    Q_PROPERTY(QVariant access READ access WRITE setAccess NOTIFY changed)
    Q_PROPERTY(QVariantMap view READ view NOTIFY changed)
    Q_PROPERTY(QVariantList writeOptions READ writeOptions CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool hasTemplates READ hasTemplates NOTIFY changed)
    Q_PROPERTY(QString templatesLabel READ templatesLabel NOTIFY changed)
    Q_PROPERTY(QVariantList templateMenu READ templateMenu NOTIFY changed)
    Q_PROPERTY(QString primaryLabel READ primaryLabel NOTIFY changed)

public:
    explicit KsAccessDialogModel(QObject* parent = nullptr);

    QObject* server() const;
    // A server with "access" has its templates loaded.
    void setServer(QObject* server);
    QVariant access() const;
    void setAccess(const QVariant& access);
    const KsAccess& edited() const { return access_; }
    void setEdited(KsAccess access);

    // write (wire name), deletes, downloadOffline, downloadFile, wholeLibrary, rules (key, show,
    // name, kindLabel, pill, pillLabel, removeLabel) and unshown (the line of rules this app
    // can't show, or empty).
    QVariantMap view() const;
    QVariantList writeOptions() const;
    bool busy() const { return busy_; }
    bool enabled() const { return !busy_; }
    QString error() const { return error_.value_or(QString()); }
    bool hasTemplates() const;
    QString templatesLabel() const;
    // Entries for the menu: label, and header, divider, radio, icon, destructive, act ("listenOnly",
    // "template", "saveAs", "update", "delete") and id where they apply.
    QVariantList templateMenu() const;
    QString primaryLabel() const;
    const QList<KsAccessTemplate>& templates() const { return templates_; }
    std::optional<QString> selected() const { return selected_; }

    // The editor's changes; ignored while busy.
    Q_INVOKABLE void setWrite(const QString& wire);
    Q_INVOKABLE void setDeletes(bool on);
    Q_INVOKABLE void setDownloadOffline(bool on);
    Q_INVOKABLE void setDownloadFile(bool on);
    Q_INVOKABLE void toggleRule(int at);
    Q_INVOKABLE void removeRule(int at);
    // A rule the picker made ({show, kind, id, name}): it replaces any rule on the same item and
    // goes to the end.
    Q_INVOKABLE void addRule(const QVariantMap& rule);
    // The picker's input: the rules held now.
    Q_INVOKABLE QVariantList ruleList() const;

    Q_INVOKABLE void chooseListenOnly();
    Q_INVOKABLE void chooseTemplate(const QString& id);
    Q_INVOKABLE void saveAsTemplate(const QString& name);
    Q_INVOKABLE void updateTemplate();
    Q_INVOKABLE void deleteTemplate();
    // The primary button: saves when there is somewhere to save, then asks to close.
    Q_INVOKABLE void done();
    Q_INVOKABLE void closed();

    QCoro::Task<void> loadingTemplates();
    QCoro::Task<bool> finishing();
    QCoro::Task<bool> savingAsTemplate(QString name);
    QCoro::Task<bool> updatingTemplate();
    QCoro::Task<bool> deletingTemplate();

Q_SIGNALS:
    void changed();
    // Close the dialog with this access.
    void finished(const QVariant& access);

private:
    using Job = std::function<QCoro::Task<void>()>;
    QCoro::Task<bool> run(Job job);
    const KsAccessTemplate* selectedTemplate() const;
    bool differs() const;
    void change(const std::function<void(KsAccess&)>& edit);

    QPointer<KsServerBackend> server_;
    QString title_;
    QString saveTo_;
    QString saveId_;
    KsAccess access_ = KsAccess::noAccess();
    QList<KsAccessTemplate> templates_;
    std::optional<QString> selected_;
    std::optional<QString> error_;
    bool busy_ = false;
    bool closed_ = false;
};

} // namespace app
