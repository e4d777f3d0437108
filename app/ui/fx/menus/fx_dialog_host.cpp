#include "app/ui/fx/menus/fx_dialog_host.h"

#include "app/ui/fx/focus/window_focus.h"

#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QUrl>

namespace app {
namespace {

// The folder the next picker to open in an overlay highlights, kept on the overlay.
constexpr const char* askedProperty = "ksPickerHighlight";

// The folder list of Qt's own folder and file pickers from the keyboard: a stop of the Tab order,
// its first folder current, Enter opening the current folder.
//
// Asked to open with a folder highlighted, the picker highlights its first row instead once its
// list has loaded, so that Open would take that one: the folder asked for by `highlightInPicker`
// is made the current row, until the user moves in the list or leaves its folder.
class PickerListKeys : public QObject {
public:
    explicit PickerListKeys(QQuickItem* list) : QObject(list), list_(list) {
        list->setActiveFocusOnTab(true);
        list->installEventFilter(this);
        QQuickItem* popup = list;
        while (popup && !popup->inherits("QQuickPopupItem")) popup = popup->parentItem();
        picker_ = popup ? popup->parent() : nullptr;
        if (popup) connect(popup, &QQuickItem::visibleChanged, this, [this, popup] {
            if (popup->isVisible()) arm(popup);
            else asked_.clear();
        });
        if (auto* rows = list->property("contentItem").value<QQuickItem*>())
            connect(rows, &QQuickItem::childrenChanged, this, &PickerListKeys::highlightAsked);
        if (popup) arm(popup);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* list = qobject_cast<QQuickItem*>(watched);
        if (!list) return false;
        if (event->type() == QEvent::FocusIn && list->property("currentIndex").toInt() < 0 &&
            list->property("count").toInt() > 0)
            list->setProperty("currentIndex", 0);
        if (event->type() == QEvent::MouseButtonPress) asked_.clear();
        if (event->type() != QEvent::KeyPress) return false;
        asked_.clear();
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->modifiers() != Qt::NoModifier)
            return false;
        auto* current = list->property("currentItem").value<QQuickItem*>();
        QObject* dialog = current ? current->property("dialog").value<QObject*>() : nullptr;
        const QUrl folder = current ? current->property("file").toUrl() : QUrl();
        if (!dialog || !folder.isValid()) return false;
        if (!key->isAutoRepeat()) dialog->setProperty("currentFolder", folder);
        return true;
    }

private:
    // Takes the folder asked for, if one was, as the picker opens.
    void arm(QQuickItem* popup) {
        QQuickItem* overlay = popup->parentItem();
        if (!picker_ || !overlay || !overlay->property(askedProperty).isValid()) return;
        const QUrl selected = overlay->property(askedProperty).toUrl();
        overlay->setProperty(askedProperty, QVariant());
        asked_.clear();
        const QUrl folder = picker_->property("currentFolder").toUrl();
        if (!selected.isLocalFile() || !folder.isLocalFile()) return;
        if (QFileInfo(selected.toLocalFile()).absolutePath() != QFileInfo(folder.toLocalFile()).absoluteFilePath()) return;
        asked_ = selected;
        askedIn_ = folder;
        highlightAsked();
    }
    void highlightAsked() {
        if (asked_.isEmpty() || !picker_ || !list_) return;
        if (picker_->property("currentFolder").toUrl() != askedIn_) {
            asked_.clear();
            return;
        }
        QObject* rows = list_->property("model").value<QObject*>();
        int row = -1;
        if (!rows || !QMetaObject::invokeMethod(rows, "indexOf", Q_RETURN_ARG(int, row), Q_ARG(QUrl, asked_)) || row < 0)
            return;
        if (list_->property("currentIndex").toInt() != row) list_->setProperty("currentIndex", row);
    }

    QPointer<QQuickItem> list_;
    QPointer<QObject> picker_;
    QUrl asked_;
    QUrl askedIn_;
};

void collectPickerButtons(QQuickItem* item, QList<QQuickItem*>& buttons) {
    for (QQuickItem* child : item->childItems()) {
        if (!child->isVisible() || !child->isEnabled()) continue;
        if (child->inherits("QQuickAbstractButton") && child->activeFocusOnTab()) buttons.append(child);
        else collectPickerButtons(child, buttons);
    }
}

// The button box of Qt's folder and file pickers, which their list's Tab goes to, draws no focus
// of its own: it passes the focus on to its first button in Tab's order (its last, by Shift+Tab),
// which draws it.
class PickerButtonsFocus : public QObject {
public:
    explicit PickerButtonsFocus(QQuickItem* box) : QObject(box) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QQuickItem*>(watched);
        if (!box || event->type() != QEvent::FocusIn || !box->window() || box->window()->activeFocusItem() != box)
            return false;
        QList<QQuickItem*> buttons;
        collectPickerButtons(box, buttons);
        if (buttons.isEmpty()) return false;
        // Passed on once the box's own focus change is over.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        const QPointer<QQuickItem> to = reason == Qt::BacktabFocusReason ? buttons.last() : buttons.first();
        const QPointer<QQuickItem> from = box;
        QMetaObject::invokeMethod(
            this,
            [to, from, reason] {
                if (to && from && from->window() && from->window()->activeFocusItem() == from) to->forceActiveFocus(reason);
            },
            Qt::QueuedConnection);
        return false;
    }
};

void givePickerListKeys(QQuickItem* item) {
    for (QQuickItem* child : item->childItems()) {
        const QString name = child->objectName();
        if ((name == QLatin1String("folderDialogListView") || name == QLatin1String("fileDialogListView")) &&
            !child->property("ksPickerListKeys").toBool()) {
            child->setProperty("ksPickerListKeys", true);
            new PickerListKeys(child);
        }
        if (child->inherits("QQuickDialogButtonBox") && !child->property("ksPickerButtonsFocus").toBool()) {
            child->setProperty("ksPickerButtonsFocus", true);
            new PickerButtonsFocus(child);
        }
        givePickerListKeys(child);
    }
}

void liftPopups(QQuickItem* overlay) {
    for (QQuickItem* child : overlay->childItems()) {
        if (!child->inherits("QQuickPopupItem")) continue;
        if (child->z() < FxDialogHost::systemDialogZ) child->setZ(FxDialogHost::systemDialogZ);
        givePickerListKeys(child);
    }
}

} // namespace

void FxDialogHost::highlightInPicker(QQuickItem* overlay, const QUrl& folder) {
    if (!overlay) return;
    keepSystemDialogsOnTop(overlay);
    overlay->setProperty(askedProperty, folder);
}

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
    const Qt::FocusReason reasonBefore = WindowFocus::reasonOf(focusedBefore);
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
        focus.openLayer(item, focusedBefore, reasonBefore);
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
