#include "app/ui/settings/panels/about_card.h"

#include "app/core/combined/combined_backend.h"
#include "app/sources/app_state.h"
#include "app/start/app_info.h"
#include "app/start/store_tree.h"

namespace app {

QString aboutLibraryLine(const std::optional<AboutLibrary>& library) {
    if (!library) return QStringLiteral("Not connected to a library");
    const int n = library->libraries;
    return QStringLiteral("Plays from %1 \u00B7 %2 %3")
        .arg(library->name, QString::number(n), n == 1 ? QStringLiteral("library") : QStringLiteral("libraries"));
}

QString aboutVersionStatus(const QString& version) {
    if (version.isEmpty()) return QStringLiteral("Version unknown");
    return QStringLiteral("Version ") + version;
}

AboutCardModel::AboutCardModel(QObject* parent) : QObject(parent) {}

void AboutCardModel::setStores(QObject* stores) {
    auto* tree = qobject_cast<StoreTree*>(stores);
    if (tree == stores_) return;
    stores_ = tree;
    setAppState(tree ? tree->reachAs<AppState>("AppState") : nullptr);
}

void AboutCardModel::setAppState(AppState* state) {
    if (state == state_) return;
    if (state_) disconnect(state_, nullptr, this, nullptr);
    state_ = state;
    if (state_) connect(state_, &AppState::changed, this, &AboutCardModel::changed);
    Q_EMIT changed();
}

QString AboutCardModel::versionStatus() const { return aboutVersionStatus(AppInfo::version()); }

QString AboutCardModel::libraryLine() const {
    CombinedBackend* library = state_ ? state_->library() : nullptr;
    if (!library) return aboutLibraryLine(std::nullopt);
    return aboutLibraryLine(AboutLibrary{library->displayName(), int(library->libraries().size())});
}

} // namespace app
