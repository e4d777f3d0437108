/*
 * Turns changes in a running artists pass into toasts on the shell's host. Each change signal
 * leads to a look that compares the pass's current (tag, reads files) pairs with those of the look
 * before and queues a toast for the new ones. Each toast then listens to the pass itself and
 * rewrites its own text, so the announcing side keeps no list of open toasts.
 */
#include "app/ui/shell/frame/pass_toasts.h"

#include "app/core/artists/artists_pass.h"
#include "app/ui/shell/frame/toast_host.h"
#include "ks_core/base/thousands.h"

#include <QTimer>

#include <memory>

namespace app {

QString passToastText(const QString& name, bool readsFiles, std::optional<std::pair<qint64, qint64>> progress) {
    QString count;
    // A total below 1 counts as unknown and leaves the figures out. With progress {3, 12} and
    // readsFiles false, the text for "Home" ends in "Home · 3 of 12 songs".
    if (progress && progress->second >= 1) {
        count = QStringLiteral(" · ") + ks::thousands(progress->first) + QStringLiteral(" of ") + ks::thousands(progress->second);
        if (!readsFiles) count += QStringLiteral(" songs");
    }
    if (readsFiles) return QStringLiteral("Reading tags from ") + name + QStringLiteral("\u2019s files") + count;
    return QStringLiteral("Finding every artist on ") + name + count;
}

PassToasts::PassToasts(ToastHost* host, std::function<QString(const QString&)> nameOf, QObject* parent)
    : QObject(parent), host_(host), nameOf_(std::move(nameOf)) {}

void PassToasts::usePass(ArtistsPass* pass) {
    if (pass == pass_) return;
    // Without this, the old pass would go on triggering looks at the new one.
    if (pass_) disconnect(pass_, nullptr, this, nullptr);
    pass_ = pass;
    if (pass_) connect(pass_, &ArtistsPass::changed, this, &PassToasts::heard);
    heard();
}

void PassToasts::heard() {
    // Leaves seen_ as it is, so the next pass is compared with the pairs of the last one.
    if (!pass_) return;
    QList<std::pair<QString, bool>> now;
    for (const QString& tag : pass_->tags()) now.append({tag, pass_->readsFiles(tag)});
    QList<std::pair<QString, bool>> fresh;
    for (const auto& pair : now)
        if (!seen_.contains(pair)) fresh.append(pair);
    // Replaced, not merged: a pair missing from one look is forgotten, and is announced again when
    // it returns.
    seen_ = now;
    for (const auto& [tag, readsFiles] : fresh) {
        if (!host_) continue;
        const QString name = nameOf_ ? nameOf_(tag) : QStringLiteral("your server");
        auto toast = std::make_unique<ShellToast>(QStringLiteral("pass"), passToastText(name, readsFiles, std::nullopt),
                                                  durationMs);
        // Must come before show(), which takes the toast: onShown has to be set by then.
        follow(toast.get(), tag, readsFiles, name);
        host_->show(std::move(toast));
    }
}

void PassToasts::follow(ShellToast* toast, QString tag, bool readsFiles, QString name) {
    struct Look {
        std::optional<std::pair<qint64, qint64>> last;
        bool closing = false;
    };
    // Shared by the copies of the update lambda, the one in onShown and the one in the connection,
    // so both see the same last figures and closing flag.
    auto look = std::make_shared<Look>();
    QPointer<ArtistsPass> pass = pass_;
    QPointer<ToastHost> host = host_;
    // The toast follows its pass only while it is on screen.
    const auto update = [toast, tag, readsFiles, name, look, pass, host] {
        if (!host || host->current() != toast) return;
        const auto progress = pass ? pass->of(tag) : std::nullopt;
        // The kind is compared too: a tag that went from finding artists to reading files has
        // progress, but it belongs to another toast.
        if (progress && pass->readsFiles(tag) == readsFiles) {
            look->last = progress;
        } else if (!look->closing) {
            // The pass ended or changed kind: the toast goes after this frame, still showing the last figures.
            look->closing = true;
            // Both the host and the current toast are checked again when the timer fires, since
            // another toast may have taken the place by then. The pointer is only compared there,
            // never dereferenced.
            QTimer::singleShot(0, host.data(), [host, toast] {
                if (host && host->current() == toast) host->hideCurrent();
            });
        }
        toast->setText(passToastText(name, readsFiles, look->last));
    };
    toast->onShown = update;
    // The toast is the context object, so the connection ends when the toast is destroyed.
    if (pass) connect(pass.data(), &ArtistsPass::changed, toast, update);
}

} // namespace app
