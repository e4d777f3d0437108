#pragma once

#include "app/backends/ksserver/ks_account_records.h"
#include "app/backends/ksserver/ks_found.h"
#include "app/backends/ksserver/ks_pair_link.h"
#include "app/backends/ksserver/ks_server_facts.h"
#include "app/ui/fx/rows/keyed_list_model.h"
#include "ks_core/base/clock.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace app {

class AppState;
class DnsSdBrowser;
class KsDiscovery;
class KsServerDoor;
struct KsSignedIn;

// The ways of reaching a KS Server, in the dialog's order.
enum class KsStep { code, signIn, owner, join, reset };

// "code", "signIn", "owner", "join", "reset".
QString toString(KsStep step);

// What the add-server dialog does for a KS Server: its five steps, the door to the typed address,
// the servers found on the network, pairing links, and the question whether a server reached
// for the first time is the one the user means (its key's fingerprint and name) before anything
// private goes to it. Codes, passwords and tokens pass through only as arguments; a sign-in ends
// in `handedOver`, which the dialog turns into its connect action. Every answer that comes after
// `closed` is dropped. UI thread only.
// One server found on the network as the steps list it.
struct KsFoundRow {
    QString name;
    QString address;
    bool selected = false; // its address is the one in the address field
    friend bool operator==(const KsFoundRow&, const KsFoundRow&) = default;
};

// The servers found on the network, told apart by their address, so that an announcement adds
// one row and leaves the others' delegates as they are.
class KsFoundRows : public KeyedListModel<KsFoundRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the add-server flow lists the servers it found")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { nameRole = Qt::UserRole + 1, addressRole, selectedRole, labelRole };

    explicit KsFoundRows(QObject* parent = nullptr);
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(rows().size()); }
    void showRows(QList<KsFoundRow> rows) { show(std::move(rows)); }

Q_SIGNALS:
    void countChanged();

protected:
    QString keyOf(const KsFoundRow& row) const override { return row.address.toLower(); }
    QVariant valueOf(const KsFoundRow& row, int index, int role) const override;
};

class KsAddFlow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the add-server dialog's model")
    Q_PROPERTY(QString step READ stepName NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString primaryLabel READ primaryLabel NOTIFY changed)
    Q_PROPERTY(bool canGo READ canGo NOTIFY changed)
    Q_PROPERTY(bool hasBack READ hasBack NOTIFY changed)
    Q_PROPERTY(bool showsKinds READ showsKinds NOTIFY changed)
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY changed)
    Q_PROPERTY(QString user READ user WRITE setUser NOTIFY changed)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString serverName READ serverName NOTIFY changed) // <server> in texts
    Q_PROPERTY(KsFoundRows* found READ foundRows CONSTANT)
    Q_PROPERTY(QString rightsText READ rightsText NOTIFY changed)
    Q_PROPERTY(bool agreed READ agreed WRITE setAgreed NOTIFY changed)
    Q_PROPERTY(bool historyHidden READ historyHidden WRITE setHistoryHidden NOTIFY changed)
    Q_PROPERTY(bool signOutOthers READ signOutOthers WRITE setSignOutOthers NOTIFY changed)
    Q_PROPERTY(QString resetLine READ resetLine NOTIFY changed)
    Q_PROPERTY(bool resetHasCode READ resetHasCode NOTIFY changed)
    Q_PROPERTY(QString recoveryLine READ recoveryLine NOTIFY changed) // empty until one was made
    // The question about a server reached for the first time: its name and its key's fingerprint.
    Q_PROPERTY(bool keyAsked READ keyAsked NOTIFY changed)
    Q_PROPERTY(QString keyServer READ keyServer NOTIFY changed)
    Q_PROPERTY(QString keyFingerprint READ keyFingerprint NOTIFY changed)

public:
    // How long the user may take over the key question; then it counts as no.
    static constexpr qint64 keyQuestionMs = 10 * 60'000;
    static constexpr qint64 pairingFactsMs = 6'000;
    static constexpr qint64 recoveryDefaultSecs = 900;

    struct Options {
        QPointer<AppState> state;
        QString editing;                    // tag of the KS Server edited, or empty
        std::optional<QString> setupCode;   // opened to make the owner account with this code
        std::optional<QString> pairLink;    // a pairing link from outside, put into the address field
        std::function<std::unique_ptr<DnsSdBrowser>()> makeBrowser; // the network's unless given
        ks::Clock* clock = nullptr;
    };

    explicit KsAddFlow(Options options, QObject* parent = nullptr);
    ~KsAddFlow() override;

    KsStep step() const { return step_; }
    QString stepName() const { return toString(step_); }
    QString title() const;
    QString primaryLabel() const;
    bool canGo() const;
    bool hasBack() const;
    bool showsKinds() const;
    QString url() const { return url_; }
    void setUrl(const QString& url);
    QString user() const { return user_; }
    void setUser(const QString& user);
    QString code() const { return code_; }
    void setCode(const QString& code);
    QString error() const { return error_; }
    bool busy() const { return busy_; }
    QString serverName() const;
    KsFoundRows* foundRows() { return &found_; }
    const QList<KsFoundRow>& found() const { return found_.rows(); }
    QString rightsText() const { return rights_ ? rights_->text : QString(); }
    bool agreed() const { return agreed_; }
    void setAgreed(bool agreed);
    bool historyHidden() const { return historyHidden_; }
    void setHistoryHidden(bool hidden);
    bool signOutOthers() const { return signOutOthers_; }
    void setSignOutOthers(bool signOut);
    QString resetLine() const;
    bool resetHasCode() const { return !purpose_; }
    QString recoveryLine() const;
    bool keyAsked() const { return keyQuestion_.has_value(); }
    QString keyServer() const { return keyQuestion_ ? keyQuestion_->first : QString(); }
    QString keyFingerprint() const { return keyQuestion_ ? keyQuestion_->second : QString(); }

    // SHA-256 key digits in groups of four: "ab12 cd34 …".
    static QString fingerprint(const QString& key);
    // "3:05 PM".
    static QString clockTime(const QDateTime& time);

    // Starts listening for servers on the network, once.
    Q_INVOKABLE void listen();
    Q_INVOKABLE void stepTo(const QString& step);
    Q_INVOKABLE void back();
    Q_INVOKABLE void useFound(const QString& address);
    Q_INVOKABLE void go(const QString& password);
    Q_INVOKABLE void forgot();
    Q_INVOKABLE void askRecovery();
    Q_INVOKABLE void answerKey(bool trusted);
    // The dialog went: the door and the discovery are closed, a key question counts as no, and
    // later answers change nothing.
    Q_INVOKABLE void closed();

    // The steps themselves, for tests that wait for them.
    QCoro::Task<void> going(QString password);
    QCoro::Task<void> forgetting();
    QCoro::Task<void> recovering();
    QCoro::Task<void> pairWith(KsPairLink link);
    KsDiscovery* discovery() const { return discovery_.get(); }
    KsServerDoor* door() const { return door_.get(); }
    // Asks the user about a key; false on no, on closing and after keyQuestionMs.
    QCoro::Task<bool> confirmKey(QString key);

Q_SIGNALS:
    void changed();
    // A sign-in ended: the dialog closes with `AppState.connectKsServer` of these.
    void handedOver(QString address, QString token, std::optional<QString> key, std::optional<QString> name);

private:
    void move(KsStep step);
    void showFound();
    void toReset(std::optional<KsCodeFor> purpose);
    std::shared_ptr<KsServerDoor> doorFor(const QString& address);
    std::optional<QString> knownKeyFor(const QString& address) const;
    std::optional<KsFound> foundAt(const QString& address) const;
    void hold(std::shared_ptr<KsServerDoor> door, const QString& address);
    void guard(KsServerDoor& door);
    void hand(const QString& address, const QString& token, const std::optional<QString>& name);
    void failed(const std::exception_ptr& failure, KsStep failedStep, bool failedWithPurpose);
    QString codeRefused(const QString& code) const;
    void setBusy(bool busy);

    Options options_;
    ks::Clock& clock_;
    KsStep step_ = KsStep::code;
    QString url_;
    QString user_;
    QString code_;
    QString error_;
    bool busy_ = false;
    bool open_ = true;
    std::shared_ptr<KsServerDoor> door_; // shared with the step that awaits it
    QString doorAddress_;
    std::optional<KsServerFacts> facts_;
    std::optional<KsRights> rights_;
    bool agreed_ = false;
    bool historyHidden_ = false;
    bool signOutOthers_ = false;
    std::optional<KsCodeFor> purpose_;
    std::optional<QDateTime> recoveryUntil_;
    std::unique_ptr<KsDiscovery> discovery_;
    KsFoundRows found_;
    std::optional<std::pair<QString, QString>> keyQuestion_; // name, fingerprint
    struct KeyAnswer;
    std::shared_ptr<KeyAnswer> keyAnswer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace app
