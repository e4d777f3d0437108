#pragma once

#include <QNetworkReply>
#include <QObject>

#include <coroutine>

namespace ks {

// Awaits a network reply to its end: resumes the awaiting coroutine once the reply has finished
// (at once when it already has). The reply's own time-out or abort is what bounds the wait.
struct ReplyFinished {
    QNetworkReply* reply;
    bool await_ready() const noexcept { return reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> waiting) {
        QObject::connect(reply, &QNetworkReply::finished, reply, [waiting] { waiting.resume(); },
                         Qt::SingleShotConnection);
    }
    void await_resume() const noexcept {}
};

} // namespace ks
