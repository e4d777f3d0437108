#pragma once

#include "ks_core/models/album.h"
#include "ks_core/models/artist.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <memory>
#include <optional>

class QQuickItem;

namespace app {

class AppState;
class LibraryView;
class QuickLibraryDialogs;
class ShellNavigator;
class StoreTree;
class ToastHost;
class UnavailableEditors;

// The library actions of the shell's window (`LibraryView`) over the stores of the tree: the
// play, rating and playlist actions, menus whose go-to entries open pages on the shell's
// navigator (or the navigator they are given), dialogs in the shell's window and toasts on its
// toast host. A new view is made whenever the combined library appears or goes.
class ShellLibrary : public QObject {
    Q_OBJECT

public:
    ShellLibrary(StoreTree& stores, ShellNavigator& navigator, ToastHost& toasts, QObject* parent = nullptr);
    ~ShellLibrary() override;

    // The page descriptions of an album (with a track to select) and of an artist.
    static QVariantMap albumPage(const ks::Album& album, const std::optional<QString>& select = std::nullopt);
    static QVariantMap artistPage(const ks::Artist& artist);

    LibraryView* view() const { return view_.get(); }
    // The item the dialogs open over.
    void setAnchor(QQuickItem* anchor);

Q_SIGNALS:
    void viewChanged();

private:
    void remake();

    QPointer<StoreTree> stores_;
    QPointer<ShellNavigator> navigator_;
    QPointer<ToastHost> toasts_;
    QPointer<AppState> state_;
    QPointer<QQuickItem> anchor_;
    std::unique_ptr<QuickLibraryDialogs> dialogs_;
    std::unique_ptr<UnavailableEditors> editors_;
    std::unique_ptr<LibraryView> view_;
    const void* library_ = nullptr;
};

} // namespace app
