#pragma once

#include "app/backends/ksserver/ks_account_records.h"
#include "app/ui/settings/ks/ks_screen_clock.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace app {

class KsCopyFlag;
class KsServerBackend;

// The owner's people panel of one KS Server: everyone with an account and the codes still
// waiting, newest first or by name, with what the server's features allow on each row. It holds
// only what it last loaded, runs one server call at a time and reloads after every change. The
// codes it shows come from the server's list and leave with the panel. UI thread only.
class KsServerPeopleModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* server READ server WRITE setServer NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool sortByName READ sortByName WRITE setSortByName NOTIFY changed)
    Q_PROPERTY(QString sortLabel READ sortLabel NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)

public:
    explicit KsServerPeopleModel(QObject* parent = nullptr);
    ~KsServerPeopleModel() override;

    static constexpr qint64 copiedMs = 1600;

    QObject* server() const;
    // A different server starts afresh and loads.
    void setServer(QObject* server);
    void setClock(ks::Clock& clock);

    QString title() const;
    bool loaded() const { return invites_.has_value() && users_.has_value(); }
    bool busy() const { return busy_; }
    QString error() const { return error_.value_or(QString()); }
    bool sortByName() const { return sortByName_; }
    void setSortByName(bool byName);
    QString sortLabel() const;
    QString subtitle() const;
    // One map per entry in the panel's order: kind "user" or "invite", id, the lines, and which
    // buttons show (see the .cpp for the keys). Made anew only when the lists, the order or the
    // clock change, so that a busy flag or a "Copied." does not redraw every row.
    QVariantList rows() const { return rows_; }

    // The confirmation of taking an account's access away.
    Q_INVOKABLE QString takeAwayTitle(const QString& name) const;
    Q_INVOKABLE QString takeAwayText(const QString& name) const;

    Q_INVOKABLE void load();
    Q_INVOKABLE void reloadUsers();
    Q_INVOKABLE void reloadInvites();
    Q_INVOKABLE void deleteInvite(const QString& id);
    Q_INVOKABLE void resetPassword(const QString& userId);
    Q_INVOKABLE void takeAway(const QString& userId);
    Q_INVOKABLE void copy(const QString& code);
    // The panel went: timers stop, later answers change nothing, the lists are let go.
    Q_INVOKABLE void closed();

    // The awaitable forms, for tests.
    QCoro::Task<bool> loading();
    QCoro::Task<bool> deleting(QString id);
    QCoro::Task<bool> resetting(QString userId);
    QCoro::Task<bool> takingAway(QString userId);
    QCoro::Task<bool> reloadingUsers();
    QCoro::Task<bool> reloadingInvites();

    // The order of the entries, for the sort rule alone: each with its sort time and name.
    struct Entry {
        QDateTime time;
        std::optional<QString> name;
        QVariantMap row;
    };
    static void order(QList<Entry>& entries, bool byName);

Q_SIGNALS:
    void changed();
    void rowsChanged();
    // A password-reset code was made and the accounts reloaded: show it to the owner, once.
    void resetCodeMade(const QString& serverName, const QString& userName, const QString& code, const QString& until);

private:
    using Job = std::function<QCoro::Task<void>()>;
    QCoro::Task<bool> run(Job job);
    QDateTime now() const;
    QVariantMap userRow(const KsUser& user, const QHash<QString, QString>& codeFor, const QDateTime& now) const;
    QVariantMap inviteRow(const KsInvite& invite, const QDateTime& now) const;
    bool has(const char* feature) const;
    QVariantList madeRows() const;
    void remakeRows();

    QPointer<KsServerBackend> server_;
    ks::Clock* clock_ = &ksScreenClock();
    std::unique_ptr<KsCopyFlag> copied_;
    std::optional<QList<KsInvite>> invites_;
    std::optional<QList<KsUser>> users_;
    std::optional<QString> error_;
    QVariantList rows_;
    bool sortByName_ = false;
    bool busy_ = false;
    bool closed_ = false;
    // Moves on with every new server and at closing, so that older answers are dropped.
    int session_ = 0;
};

} // namespace app
