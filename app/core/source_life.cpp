#include "app/core/source_life.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace app {

SourceGone::SourceGone(const QString& kind)
    : ks::Error(QStringLiteral("The %1 source was removed before the request ended.").arg(kind)) {}

void SourceLife::Token::ensureAlive() const {
    if (!alive()) throw SourceGone(kind_);
}

SourceLife::SourceLife(QString kind, QNetworkAccessManager* network) : kind_(std::move(kind)), network_(network) {}

SourceLife::~SourceLife() { end(); }

void SourceLife::ensureAlive() const {
    if (!alive()) throw SourceGone(kind_);
}

void SourceLife::end() {
    if (!state_) return;
    state_.reset();
    if (!network_) return;
    // An aborted reply finishes at once: the coroutine waiting on it resumes here, finds the
    // source gone and fails. Without this the client would delete the reply unfinished, and
    // the wait would never end.
    // Each is held weakly: a resumed coroutine may let go of the next one before its turn.
    QList<QPointer<QNetworkReply>> running;
    for (QNetworkReply* reply : network_->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly))
        running.append(reply);
    for (const QPointer<QNetworkReply>& reply : running) {
        if (reply && reply->isRunning()) reply->abort();
    }
}

} // namespace app
