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

#include <algorithm>
#include <cmath>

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

bool isPickerList(const QQuickItem* item) {
    const QString name = item->objectName();
    return name == QLatin1String("folderDialogListView") || name == QLatin1String("fileDialogListView");
}

QQuickItem* pickerListIn(QQuickItem* item) {
    for (QQuickItem* child : item->childItems()) {
        if (isPickerList(child)) return child;
        if (QQuickItem* found = pickerListIn(child)) return found;
    }
    return nullptr;
}

void collectPickerStops(QQuickItem* item, const QQuickItem* list, QList<QQuickItem*>& stops) {
    for (QQuickItem* child : item->childItems()) {
        if (child == list || !child->isVisible() || !child->isEnabled()) continue;
        if (child->activeFocusOnTab() && (child->inherits("QQuickAbstractButton") || child->inherits("QQuickTextInput")))
            stops.append(child);
        else collectPickerStops(child, list, stops);
    }
}

// The path's folders in Qt's folder and file pickers take the keys by Tab only: a click on one
// leaves them where they were (it is made anew with the path it opens, and the focus would go
// with it).
void keepPathClicksOffTheKeys(QQuickItem* bar) {
    auto* view = bar->property("contentItem").value<QQuickItem*>();
    auto* crumbs = view ? view->property("contentItem").value<QQuickItem*>() : nullptr;
    if (!crumbs || crumbs->property("ksPathClicksOffTheKeys").toBool()) return;
    crumbs->setProperty("ksPathClicksOffTheKeys", true);
    const auto tabOnly = [crumbs] {
        for (QQuickItem* crumb : crumbs->childItems())
            if (crumb->inherits("QQuickAbstractButton")) crumb->setProperty("focusPolicy", int(Qt::TabFocus));
    };
    QObject::connect(crumbs, &QQuickItem::childrenChanged, crumbs, tabOnly);
    tabOnly();
}

// Tab and Shift+Tab in Qt's folder and file pickers go round one ring: the folder list, the
// buttons under it, then the up button and the path's folders above it, and on to the list again
// (left to themselves, the path's folders go on to the buttons and never back to the list). A key
// on a folder of the path opens it and makes that folder's crumb anew: the keys go to the list.
class PickerTabRing : public QObject {
public:
    PickerTabRing(QQuickItem* popup, QQuickItem* list) : QObject(popup), popup_(popup), list_(list) {
        if (QQuickWindow* window = popup->window()) watch(window);
        connect(popup, &QQuickItem::windowChanged, this, [this](QQuickWindow* window) {
            if (window) watch(window);
        });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        const bool press = event->type() == QEvent::KeyPress;
        if ((!press && event->type() != QEvent::KeyRelease) || !popup_ || !list_ || !popup_->isVisible() || !window_)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        QQuickItem* at = window_->activeFocusItem();
        if (!at || !popup_->isAncestorOf(at)) return false;
        const Qt::KeyboardModifiers held = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        const bool back = key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && key->modifiers().testFlag(Qt::ShiftModifier));
        if (press && (key->key() == Qt::Key_Tab || back) && held == Qt::NoModifier) {
            const QList<QQuickItem*> ring = stops();
            qsizetype i = ring.size() - 1;
            while (i >= 0 && ring[i] != at && !ring[i]->isAncestorOf(at)) --i;
            const qsizetype n = ring.size();
            const qsizetype to = i < 0 ? 0 : (i + (back ? n - 1 : 1)) % n;
            ring[to]->forceActiveFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
            return true;
        }
        if (!press && key->key() == Qt::Key_Space && held == Qt::NoModifier && !key->isAutoRepeat() && inPath(at)) {
            // A button runs as Space comes up; once it has: the list, when the keys went with it.
            const QPointer<QQuickItem> list = list_;
            const QPointer<QQuickWindow> window = window_;
            const QPointer<QQuickItem> pressed = at;
            QMetaObject::invokeMethod(
                this,
                [list, window, pressed] {
                    if (!list || !window || !list->isVisible()) return;
                    QQuickItem* now = window->activeFocusItem();
                    if (!pressed || !now || now != pressed) list->forceActiveFocus(Qt::TabFocusReason);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    void watch(QQuickWindow* window) {
        if (window_ == window) return;
        if (window_) window_->removeEventFilter(this);
        window_ = window;
        window->installEventFilter(this);
    }
    // The list, the stops under it, then those above it, each part in the order they are read.
    QList<QQuickItem*> stops() const {
        QList<QQuickItem*> found;
        collectPickerStops(popup_, list_, found);
        const double top = list_->mapToScene(QPointF()).y();
        const auto place = [](QQuickItem* item) { return item->mapToScene(QPointF()); };
        std::stable_sort(found.begin(), found.end(), [&](QQuickItem* a, QQuickItem* b) {
            const bool aBelow = place(a).y() >= top, bBelow = place(b).y() >= top;
            if (aBelow != bBelow) return aBelow;
            if (std::abs(place(a).y() - place(b).y()) > 4) return place(a).y() < place(b).y();
            return place(a).x() < place(b).x();
        });
        found.prepend(list_);
        return found;
    }
    bool inPath(const QQuickItem* item) const {
        for (const QQuickItem* at = item; at && at != popup_; at = at->parentItem())
            if (at->inherits("QQuickFolderBreadcrumbBar")) return true;
        return false;
    }

    QPointer<QQuickItem> popup_;
    QPointer<QQuickItem> list_;
    QPointer<QQuickWindow> window_;
};

void givePickerListKeys(QQuickItem* item) {
    for (QQuickItem* child : item->childItems()) {
        if (isPickerList(child) && !child->property("ksPickerListKeys").toBool()) {
            child->setProperty("ksPickerListKeys", true);
            new PickerListKeys(child);
        }
        if (child->inherits("QQuickDialogButtonBox") && !child->property("ksPickerButtonsFocus").toBool()) {
            child->setProperty("ksPickerButtonsFocus", true);
            new PickerButtonsFocus(child);
        }
        if (child->inherits("QQuickFolderBreadcrumbBar")) keepPathClicksOffTheKeys(child);
        givePickerListKeys(child);
    }
}

void liftPopups(QQuickItem* overlay) {
    for (QQuickItem* child : overlay->childItems()) {
        if (!child->inherits("QQuickPopupItem")) continue;
        if (child->z() < FxDialogHost::systemDialogZ) child->setZ(FxDialogHost::systemDialogZ);
        givePickerListKeys(child);
        if (QQuickItem* list = pickerListIn(child); list && !child->property("ksPickerTabRing").toBool()) {
            child->setProperty("ksPickerTabRing", true);
            new PickerTabRing(child, list);
        }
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
