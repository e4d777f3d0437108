/*
 * Opens each lyrics dialog by its QML address through dialogs_ and turns the QVariant it answers
 * with into a plain result. The path, yes-or-no and paste answers all treat a dialog closed
 * without a value as a no.
 */
#include "app/ui/now_playing/lyrics/lyrics_dialogs.h"

#include "app/ui/now_playing/lyrics/paste_lyrics_model.h"

#include <QUrl>

namespace app {
namespace {

const QString folder = QStringLiteral("qrc:/Kestrand/ui/now_playing/lyrics/");

} // namespace

LyricsDialogs::LyricsDialogs(QQuickItem* anchor, QObject* parent)
    : QObject(parent), anchor_(anchor), dialogs_(anchor) {
    // Picking goes through a replaceable function, with the real dialog as its default. The
    // closure holds a plain this, so a copy of it must not be called after this object is gone.
    pickFile = [this] { return pickInWindow(); };
}

QCoro::Task<void> LyricsDialogs::refuse(QString reason) {
    // Made first: a braced list inside co_await trips the compiler.
    QVariantMap properties;
    properties.insert(QStringLiteral("reason"), reason);
    co_await dialogs_.show(folder + QStringLiteral("LyricsRefusedDialog.qml"), properties);
}

QCoro::Task<bool> LyricsDialogs::confirm(Confirmation confirmation) {
    co_return co_await dialogs_.confirm(std::move(confirmation));
}

QCoro::Task<bool> LyricsDialogs::paste(PasteLyricsModel* model) {
    QVariantMap properties;
    properties.insert(QStringLiteral("model"), QVariant::fromValue<QObject*>(model));
    const QVariant value = co_await dialogs_.show(folder + QStringLiteral("PasteLyricsDialog.qml"), properties);
    co_return value.isValid() && value.toBool();
}

QCoro::Task<std::optional<QString>> LyricsDialogs::pickInWindow() {
    const QVariant value = co_await dialogs_.show(folder + QStringLiteral("LyricsFileDialog.qml"), QVariantMap());
    const QUrl url = value.toUrl();
    // Closing the dialog gives an empty URL, which is not valid. A URL that is not a local file
    // ends the same way, as if nothing was picked.
    if (!url.isValid() || !url.isLocalFile()) co_return std::nullopt;
    co_return url.toLocalFile();
}

} // namespace app
