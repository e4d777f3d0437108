#pragma once

#include "app/ui/library/library_context.h"

#include <QPointer>
#include <QQuickItem>

#include <memory>

namespace app {

class LibraryView;
class QuickLibraryDialogs;
class ShellNavigator;
class StoreTree;
class ToastHost;
class UnavailableEditors;

// The library actions of the shell's window: one context over the store tree whose dialogs are
// drawn over the shell, whose toasts and undo toasts go to the shell's host and whose playlists
// open in the shell's navigator, and the LibraryView through which the shell's QML reaches
// them. The view is made again when the combined library appears or changes.
class ShellLibrary {
public:
    ShellLibrary(StoreTree& tree, ShellNavigator& navigator, ToastHost& toasts);
    ~ShellLibrary();

    // Where the dialogs are drawn; the view is made again for a new one.
    void setAnchor(QQuickItem* anchor);
    // The view over the current combined library, or none while there is none.
    LibraryView* view();

private:
    LibraryContext contextFor(CombinedBackend* library);

    StoreTree& tree_;
    ShellNavigator& navigator_;
    ToastHost& toasts_;
    QPointer<QQuickItem> anchor_;
    std::unique_ptr<UnavailableEditors> editors_;
    std::unique_ptr<QuickLibraryDialogs> dialogs_;
    std::unique_ptr<LibraryView> view_;
    CombinedBackend* madeFor_ = nullptr;
};

} // namespace app
