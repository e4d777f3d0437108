#include "app/ui/fx/menus/fx_dialog_host.h"

#include "app/ui/fx/focus/window_focus.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>

namespace app {
namespace {

void liftPopups(QQuickItem* overlay) {
    for (QQuickItem* child : overlay->childItems())
        if (child->inherits("QQuickPopupItem") && child->z() < FxDialogHost::systemDialogZ) child->setZ(FxDialogHost::systemDialogZ);
}

} // namespace

void FxDialogHost::keepSystemDialogsOnTop(QQuickItem* overlay) {
    if (!overlay || overlay->property("ksSystemDialogsOnTop").toBool()) return;
    overlay->setProperty("ksSystemDialogsOnTop", true);
    connect(overlay, &QQuickItem::childrenChanged, overlay, [overlay] { liftPopups(overlay); });
    liftPopups(overlay);
}

QQuickItem* FxDialogHost::make(QQuickItem* context, const QString& file, const QVariantMap& properties) {
    if (!context || !context->window()) return nullptr;
    QQmlEngine* engine = qmlEngine(context);
    if (!engine) return nullptr;
    const QPointer<QQuickItem> focusedBefore = context->window()->activeFocusItem();
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/Kestrand/ui/fx/menus/") + file));
    QObject* made = component.beginCreate(qmlContext(context));
    auto* item = qobject_cast<QQuickItem*>(made);
    if (!item) {
        qWarning("The %s could not be made: %s", qPrintable(file), qPrintable(component.errorString()));
        delete made;
        return nullptr;
    }
    QVariantMap initial = properties;
    initial.insert(QStringLiteral("context"), QVariant::fromValue(context));
    component.setInitialProperties(item, initial);
    component.completeCreate();
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    item->setParent(context->window()); // goes with its window at the latest
    connect(item, SIGNAL(finished()), item, SLOT(deleteLater()));
    keepSystemDialogsOnTop(item->parentItem());
    if (item->property("ownsKeyboard").toBool()) {
        // The dialog owns the keyboard until it closes; then the focus goes back.
        WindowFocus& focus = WindowFocus::of(*context->window());
        focus.openLayer(item, focusedBefore);
        connect(item, SIGNAL(closedWith(QVariant)), &focus, SLOT(senderClosed()));
    }
    return item;
}

QQuickItem* FxDialogHost::showDialog(QQuickItem* context, QQmlComponent* content, const QVariantMap& options) {
    if (!content) return nullptr;
    return make(context, QStringLiteral("FxDialogRoute.qml"),
                {{QStringLiteral("content"), QVariant::fromValue(content)},
                 {QStringLiteral("barrierDismissible"), options.value(QStringLiteral("barrierDismissible"), true)},
                 {QStringLiteral("dialogTop"), options.value(QStringLiteral("top"), -1)}});
}

QQuickItem* FxDialogHost::showToast(QQuickItem* context, const QString& text, const QVariantMap& options) {
    return make(context, QStringLiteral("FxToast.qml"),
                {{QStringLiteral("text"), text},
                 {QStringLiteral("durationMs"), options.value(QStringLiteral("durationMs"), 4000)},
                 {QStringLiteral("topInset"), options.value(QStringLiteral("top"), 58)},
                 {QStringLiteral("busy"), options.value(QStringLiteral("busy"), false)}});
}

} // namespace app
