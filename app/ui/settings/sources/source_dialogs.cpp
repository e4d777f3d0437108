/*
 * Supplies the texts shown while a dialog is not set, and one process-wide request object that C++
 * callers and QML engines share.
 */
#include "app/ui/settings/sources/source_dialogs.h"

#include <QJSEngine>

namespace app {

QString SourceDialogs::serverDialogMissing() {
    return QStringLiteral("Adding a server isn’t available in this version yet.");
}

QString SourceDialogs::shareDialogMissing() {
    return QStringLiteral("Adding a share by its network address isn’t available in this version yet. Mount the share on "
                          "this computer, then choose its folder.");
}

SourceDialogRequests* SourceDialogRequests::create(QQmlEngine*, QJSEngine*) {
    // One for every engine of the process, as the composition root asks through it.
    SourceDialogRequests& requests = instance();
    // An engine would otherwise own what a singleton factory returns and delete it, while
    // instance() still hands out that pointer.
    QJSEngine::setObjectOwnership(&requests, QJSEngine::CppOwnership);
    return &requests;
}

SourceDialogRequests& SourceDialogRequests::instance() {
    static SourceDialogRequests* requests = new SourceDialogRequests;
    return *requests;
}

} // namespace app
