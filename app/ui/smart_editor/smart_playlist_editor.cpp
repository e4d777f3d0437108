/*
 * Runs the editor dialog from start to end: makes the model, hands it to the QML dialog as a
 * property, waits for the dialog to close, then takes the saved playlist and lets the model go.
 */
#include "app/ui/smart_editor/smart_playlist_editor.h"

#include <QPointer>
#include <QQmlEngine>

namespace app {

QString smartEditorDialogFile() { return QStringLiteral("qrc:/Kestrand/ui/smart_editor/SmartEditorDialog.qml"); }

QCoro::Task<std::optional<ks::Playlist>> showSmartPlaylistEditor(SmartEditorModel::Services services, ShowDialog show,
                                                                 std::optional<ks::Playlist> playlist,
                                                                 std::optional<SmartRules> rules) {
    if (!show || !services.backend) co_return std::nullopt;
    auto* model = new SmartEditorModel(std::move(services), std::move(playlist), std::move(rules));
    // Without this the QML engine could take over the parentless object and collect it while this
    // coroutine still needs it.
    QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    // The model lives until the dialog has answered; a save still running then ends without it.
    const QPointer<SmartEditorModel> shown = model;
    const QVariantMap properties{{QStringLiteral("model"), QVariant::fromValue<QObject*>(model)}};
    QCoro::Task<QVariant> showing = show(smartEditorDialogFile(), properties);
    co_await std::move(showing);
    if (!shown) co_return std::nullopt;
    // Copied out first, since the model is given up below.
    std::optional<ks::Playlist> saved = shown->saved();
    shown->dispose();
    shown->deleteLater();
    co_return saved;
}

} // namespace app
