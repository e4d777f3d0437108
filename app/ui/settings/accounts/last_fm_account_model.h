#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace platform {
class UrlOpener;
}

namespace app {

class LastFmScrobbler;

// The Last.fm account panel's state: the API account form, the wait while the user allows the
// program in the browser, or the connected account, decided anew from the scrobbler on each of
// its changes. A form shown again starts from the key and secret the scrobbler kept; its busy
// flag and problem last only while it is shown. UI thread only.
class LastFmAccountModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* stores READ stores WRITE setStores NOTIFY changed)
    Q_PROPERTY(QString view READ view NOTIFY changed)
    Q_PROPERTY(QString formDesc READ formDesc NOTIFY changed)
    Q_PROPERTY(QString apiKey READ apiKey WRITE setApiKey NOTIFY changed)
    Q_PROPERTY(QString secret READ secret WRITE setSecret NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString problem READ problem NOTIFY changed)
    Q_PROPERTY(QString userText READ userText NOTIFY changed)
    Q_PROPERTY(int controlWidth READ controlWidth NOTIFY changed)

public:
    explicit LastFmAccountModel(QObject* parent = nullptr);
    ~LastFmAccountModel() override;

    QObject* stores() const { return stores_; }
    void setStores(QObject* stores);
    void setScrobbler(LastFmScrobbler* scrobbler);
    // Where the site link opens; the system's browser unless set.
    void setOpener(platform::UrlOpener* opener) { opener_ = opener; }

    // "allow" while an allowance is pending, "connected", else "form".
    QString view() const;
    QString formDesc() const;
    QString apiKey() const { return apiKey_; }
    void setApiKey(const QString& key);
    QString secret() const { return secret_; }
    void setSecret(const QString& secret);
    bool busy() const { return busy_; }
    // The form's own problem, else the wording of the failure that ended the last allowance.
    QString problem() const;
    QString userText() const;
    int controlWidth() const;

    Q_INVOKABLE void connect();
    Q_INVOKABLE void openAgain();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void disconnect();
    Q_INVOKABLE void openApiAccountPage();

Q_SIGNALS:
    void changed();

private:
    void follow();
    void startForm();

    QPointer<QObject> stores_;
    QPointer<LastFmScrobbler> scrobbler_;
    platform::UrlOpener* opener_ = nullptr;
    QString shownView_;
    quint64 formNumber_ = 0; // raised whenever the form shown is replaced
    QString apiKey_;
    QString secret_;
    bool busy_ = false;
    QString problem_;
};

} // namespace app
