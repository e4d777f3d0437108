#pragma once

#include "app/core/lyrics/shared_task.h"
#include "ks_core/base/clock.h"
#include "ks_core/base/error.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

namespace platform {
class BrowserProcess;
}

namespace app {

// A failure of the hidden browser, as a sentence.
class HiddenBrowserError : public ks::Error {
public:
    using ks::Error::Error;
    // "HiddenBrowserError: The browser closed."
    QString text() const { return QStringLiteral("HiddenBrowserError: ") + message(); }
};

// One event of the browser.
struct DevtoolsEvent {
    QString method;
    nlohmann::json params;
    std::optional<QString> session;
};

// The program's end of the DevTools protocol over a browser's pipe: numbered commands with their
// answers, and the stream of events. Used on the UI thread only.
class DevtoolsConnection : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 answerWaitMs = 15'000;

    DevtoolsConnection(platform::BrowserProcess& pipe, ks::Clock& clock, QObject* parent = nullptr);
    ~DevtoolsConnection() override;

    // The command's "result". Fails with HiddenBrowserError: the error's own message, "The browser
    // closed.", or "<method> went unanswered." after 15 s.
    QCoro::Task<nlohmann::json> send(QString method, nlohmann::json params = nlohmann::json::object(),
                                     std::optional<QString> session = std::nullopt);
    bool ended() const { return ended_; }
    void close();

Q_SIGNALS:
    void eventArrived(const DevtoolsEvent& event);
    void endedNow();

private:
    struct Pending {
        Latch answered;
        nlohmann::json result;
        std::exception_ptr failure;
    };

    void receive(const QByteArray& message);
    void done();

    QPointer<platform::BrowserProcess> pipe_;
    ks::Clock& clock_;
    QHash<qint64, std::shared_ptr<Pending>> pending_;
    qint64 lastId_ = 0;
    bool ended_ = false;
};

} // namespace app
