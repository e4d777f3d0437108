/*
 * Opens QML menus from script entries and keeps track of the one that is open. Showing a menu
 * closes the previous one, creates the overlay item, gives it its entries, marks it open and puts
 * an event filter on its window. From then on the filter handles keys and presses, using the
 * entries the menu last reported, until the menu closes and the open pointer is cleared. A popover
 * can register a closer function, which is called when a new menu replaces it.
 */
#include "app/ui/fx/menus/fx_menu_host.h"

#include "app/ui/fx/text/fx_shortcut_keys.h"
#include "app/ui/fx/menus/menu_layout.h"

#include <QJSEngine>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

namespace app {

namespace {

// Made on first use by `instance` and cleared by the destructor, so a later call makes a new host
// instead of returning a dangling pointer.
FxMenuHost* theHost = nullptr;

const QUrl overlayUrl(QStringLiteral("qrc:/Kestrand/ui/fx/menus/FxMenuOverlay.qml"));

bool flag(const QJSValue& entry, const char* name) {
    return entry.property(QString::fromLatin1(name)).toBool();
}

// Only real strings count: a label left undefined gives an empty string and not the text
// "undefined".
QString text(const QJSValue& entry, const char* name) {
    const QJSValue value = entry.property(QString::fromLatin1(name));
    return value.isString() ? value.toString() : QString();
}

// Calls the submenu function if there is one, so each call may build the flyout again. Anything
// that is not an array in the end becomes undefined, which lengthOf counts as 0 lines.
QJSValue submenuOf(const QJSValue& entry) {
    QJSValue submenu = entry.property(QStringLiteral("submenu"));
    if (submenu.isCallable()) submenu = submenu.call();
    return submenu.isArray() ? submenu : QJSValue();
}

int lengthOf(const QJSValue& list) {
    return list.isArray() ? list.property(QStringLiteral("length")).toInt() : 0;
}

// The first line of a JS entry list that matches, top level first, then one level of flyouts.
QJSValue firstLine(const QJSValue& entries, const std::function<bool(const QString&)>& matches) {
    const auto lines = [&](const QJSValue& list) -> QJSValue {
        for (int i = 0; i < lengthOf(list); ++i) {
            const QJSValue entry = list.property(quint32(i));
            const QString shortcut = text(entry, "shortcut");
            if (!flag(entry, "divider") && !flag(entry, "header") && !shortcut.isEmpty() && matches(shortcut))
                return entry;
        }
        return QJSValue(QJSValue::UndefinedValue);
    };
    if (QJSValue found = lines(entries); !found.isUndefined()) return found;
    // This second pass runs the submenu functions of the lines in order until one flyout has a
    // match, so a key that matches nothing builds every flyout once.
    for (int i = 0; i < lengthOf(entries); ++i) {
        const QJSValue entry = entries.property(quint32(i));
        if (flag(entry, "divider") || entry.property(QStringLiteral("submenu")).isUndefined()) continue;
        if (QJSValue found = lines(submenuOf(entry)); !found.isUndefined()) return found;
    }
    return QJSValue(QJSValue::UndefinedValue);
}

} // namespace

FxMenuHost::~FxMenuHost() {
    if (theHost == this) theHost = nullptr;
}

FxMenuHost* FxMenuHost::create(QQmlEngine*, QJSEngine*) {
    // One host for every engine of the process: at most one menu is open at a time.
    FxMenuHost& host = instance();
    // Without this an engine would take ownership of the singleton it gets from `create` and
    // delete the shared host when it shuts down.
    QJSEngine::setObjectOwnership(&host, QJSEngine::CppOwnership);
    return &host;
}

FxMenuHost& FxMenuHost::instance() {
    if (!theHost) theHost = new FxMenuHost;
    return *theHost;
}

QQuickItem* FxMenuHost::show(QQuickItem* context, QPointF windowPoint, const QJSValue& entries,
                             const QVariantMap& options) {
    // An empty list is refused before anything is closed, so the menu already open stays.
    if (!context || lengthOf(entries) == 0) return nullptr;
    QQmlEngine* engine = qmlEngine(context);
    if (!engine || !context->window()) return nullptr;
    // A menu opened over the popover must leave it standing, so only the previous menu is closed;
    // otherwise the popover's closer runs too.
    if (options.value(QStringLiteral("overPopover")).toBool()) closeMenu();
    else closeCurrent();

    QQmlComponent component(engine, overlayUrl);
    // Creation is split in two so that the initial properties are in place before bindings are
    // first evaluated and completion handlers run in completeCreate.
    QObject* made = component.beginCreate(qmlContext(context));
    auto* menu = qobject_cast<QQuickItem*>(made);
    if (!menu) {
        qWarning("The menu could not be made: %s", qPrintable(component.errorString()));
        delete made;
        return nullptr;
    }
    component.setInitialProperties(
        menu, {{QStringLiteral("context"), QVariant::fromValue(context)},
               {QStringLiteral("at"), windowPoint},
               {QStringLiteral("above"), options.value(QStringLiteral("above")).toBool()},
               {QStringLiteral("minWidth"), options.value(QStringLiteral("minWidth"), menu_metrics::minWidth)}});
    component.completeCreate();
    // Through the script engine, so that the entries keep their actions.
    QJSValue scripted = engine->toScriptValue(menu);
    scripted.setProperty(QStringLiteral("entries"), entries);
    // The option is used only when it is a function; any other value leaves the menu's own
    // `rebuild` property untouched.
    if (const QJSValue rebuild = engine->toScriptValue(options.value(QStringLiteral("rebuild"))); rebuild.isCallable())
        scripted.setProperty(QStringLiteral("rebuild"), rebuild);
    if (const QVariant listenable = options.value(QStringLiteral("listenable")); listenable.isValid())
        scripted.setProperty(QStringLiteral("listenable"), engine->toScriptValue(listenable));
    // The script engine must not collect the item while the host still uses it. It is deleted by
    // its `finished` signal or along with its window.
    QQmlEngine::setObjectOwnership(menu, QQmlEngine::CppOwnership);
    menu->setParent(context->window()); // goes with its window at the latest
    // The string form is needed because `finished` is declared in QML and has no C++ member to
    // point to.
    connect(menu, SIGNAL(finished()), menu, SLOT(deleteLater()));
    setOpen(menu);
    // The report has to follow setOpen: setCurrentEntries ignores a menu that is not the open one,
    // so anything sent while the entries were being set was dropped.
    QMetaObject::invokeMethod(menu, "report");
    watch(context->window());
    return menu;
}

QQuickItem* FxMenuHost::showBelow(QQuickItem* context, const QJSValue& entries, const QVariantMap& options) {
    // An item without a size or a window has no box to place the menu against.
    if (!context || context->width() <= 0 || context->height() <= 0 || !context->window()) return nullptr;
    const double minWidth = options.value(QStringLiteral("minWidth"), menu_metrics::minWidth).toDouble();
    const QRectF box = context->mapRectToScene(QRectF(0, 0, context->width(), context->height()));
    QVariantMap forMenu = options;
    // The resolved width goes back into the options so that the menu is drawn with the same
    // minimum that its position was worked out from.
    forMenu.insert(QStringLiteral("minWidth"), minWidth);
    return show(context, menuPointBelow(box, options.value(QStringLiteral("alignRight")).toBool(), minWidth), entries,
                forMenu);
}

QQuickItem* FxMenuHost::showAbove(QQuickItem* context, const QJSValue& entries, const QVariantMap& options) {
    if (!context || context->width() <= 0 || context->height() <= 0 || !context->window()) return nullptr;
    const QRectF box = context->mapRectToScene(QRectF(0, 0, context->width(), context->height()));
    QVariantMap forMenu = options;
    forMenu.insert(QStringLiteral("minWidth"), menu_metrics::minWidth);
    forMenu.insert(QStringLiteral("above"), true);
    return show(context, menuPointAbove(box), entries, forMenu);
}

void FxMenuHost::closeCurrent() {
    closeMenu();
    if (popoverCloser_.isCallable()) {
        // The closer is taken out of the member before it is called, so a closer that reports back
        // through `closed` or calls closeCurrent again does not run twice.
        QJSValue closer = popoverCloser_;
        popoverCloser_ = QJSValue();
        closer.call();
    }
}

void FxMenuHost::closeMenu() {
    if (QQuickItem* menu = open_) {
        // The open pointer is cleared first; when the menu then reports `closing`, it no longer
        // matches and changes nothing.
        setOpen(nullptr);
        QMetaObject::invokeMethod(menu, "close", Q_ARG(QVariant, true));
    }
}

void FxMenuHost::setCurrentEntries(QQuickItem* menu, const QJSValue& entries) {
    // A late report from a menu that has been replaced must not overwrite the entries that
    // shortcuts are matched against.
    if (menu && menu == open_) currentEntries_ = entries;
}

void FxMenuHost::closing(QQuickItem* menu) {
    if (menu && menu == open_) setOpen(nullptr);
}

void FxMenuHost::registerPopover(const QJSValue& closer) {
    popoverCloser_ = closer;
}

void FxMenuHost::closed(const QJSValue& closer) {
    // The comparison keeps a popover that closes late from unregistering the one that was
    // registered after it.
    if (popoverCloser_.strictlyEquals(closer)) popoverCloser_ = QJSValue();
}

bool FxMenuHost::escapeConsumed(qulonglong timestamp) const {
    // The flag tells "no Escape yet" apart from an Escape whose timestamp is 0.
    return hasEscape_ && lastEscape_ == timestamp;
}

QJSValue FxMenuHost::lineFor(const QJSValue& entries, int key, int modifiers) const {
    return firstLine(entries, [&](const QString& shortcut) {
        return fxShortcutAccepts(shortcut, key, Qt::KeyboardModifiers(modifiers));
    });
}

QJSValue FxMenuHost::lineWith(const QJSValue& entries, const QString& label) const {
    return firstLine(entries, [&](const QString& shortcut) { return shortcut == label; });
}

bool FxMenuHost::shortcutAccepts(const QString& label, int key, int modifiers) const {
    return fxShortcutAccepts(label, key, Qt::KeyboardModifiers(modifiers));
}

double FxMenuHost::boxWidth(double content, double minWidth) const {
    return menuBoxWidth(content, minWidth);
}

double FxMenuHost::maxHeight(double windowHeight) const {
    return menuMaxHeight(windowHeight);
}

QPointF FxMenuHost::placeMenu(QPointF point, QSizeF menu, QSizeF window, bool above, const QVariant& pinTop) const {
    MenuPin pin;
    // Undefined and null both mean not pinned, while a pinTop of 0 is a real position at the
    // window's top edge.
    if (pinTop.isValid() && !pinTop.isNull()) {
        pin.set();
        pin.top = pinTop.toDouble();
    }
    return app::placeMenu(point, menu, window, above, pin);
}

QVariantMap FxMenuHost::placeFlyout(const QRectF& line, QSizeF flyout, QSizeF window) const {
    const FlyoutPlacement placement = app::placeFlyout(line, flyout, window);
    // The side is worked out from the same line and window as the position, so the two describe
    // one placement.
    return {{QStringLiteral("x"), placement.position.x()},
            {QStringLiteral("y"), placement.position.y()},
            {QStringLiteral("maxWidth"), placement.maxSize.width()},
            {QStringLiteral("maxHeight"), placement.maxSize.height()},
            {QStringLiteral("side"), flyoutSide(line, window)}};
}

QString FxMenuHost::flyoutSide(const QRectF& line, QSizeF window) const {
    switch (app::flyoutSide(line, window)) {
    case FlyoutSide::right: return QStringLiteral("right");
    case FlyoutSide::left: return QStringLiteral("left");
    case FlyoutSide::below: break;
    }
    return QStringLiteral("below");
}

bool FxMenuHost::lineInView(const QRectF& line, const QRectF& menu) const {
    return flyoutLineInView(line, menu);
}

QList<FxMenuEntry> FxMenuHost::entriesOf(const QJSValue& entries) {
    QList<FxMenuEntry> list;
    for (int i = 0; i < lengthOf(entries); ++i) {
        const QJSValue entry = entries.property(quint32(i));
        FxMenuEntry made;
        made.divider = flag(entry, "divider");
        made.header = flag(entry, "header");
        made.label = text(entry, "label");
        made.icon = text(entry, "icon");
        made.shortcut = text(entry, "shortcut");
        made.destructive = flag(entry, "destructive");
        made.checked = flag(entry, "checked");
        made.keepOpen = flag(entry, "keepOpen");
        made.muted = flag(entry, "muted");
        if (QJSValue tap = entry.property(QStringLiteral("onTap")); tap.isCallable())
            made.onTap = [tap]() mutable { tap.call(); };
        // The submenu stays a function: the script one is called when the flyout is asked for, not
        // while this list is built. The captured entry keeps the script object alive until then.
        if (!entry.property(QStringLiteral("submenu")).isUndefined())
            made.submenu = [entry] { return entriesOf(submenuOf(entry)); };
        list << made;
    }
    return list;
}

void FxMenuHost::setOpen(QQuickItem* menu) {
    if (open_ == menu) return;
    open_ = menu;
    // Dropping the entries releases the script closures of the closed menu, along with the actions
    // they hold.
    if (!menu) currentEntries_ = QJSValue();
    emit menuOpenChanged();
}

void FxMenuHost::watch(QQuickWindow* window) {
    // The filter stays on the window after a menu closes and is moved only when a menu opens in
    // another window; eventFilter lets everything through while no menu is open.
    if (watched_ == window) return;
    if (watched_) watched_->removeEventFilter(this);
    watched_ = window;
    if (window) window->installEventFilter(this);
}

bool FxMenuHost::eventFilter(QObject* watched, QEvent* event) {
    QQuickItem* menu = open_;
    if (!menu || watched != watched_) return false;
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            // The timestamp is kept for auto-repeats too, so escapeConsumed also answers true for
            // those. Only the first press reaches the menu, so holding Escape does not close a
            // flyout and then the whole menu.
            hasEscape_ = true;
            lastEscape_ = key->timestamp();
            if (!key->isAutoRepeat()) QMetaObject::invokeMethod(menu, "escapePressed");
            return true;
        }
        // A menu that is already on its way out lets keys through to the window again; Escape is
        // handled above and is still taken.
        if (menu->property("closing").toBool()) return false;
        // Only the menu's own shortcuts work while it is open: no key reaches what lies behind it.
        QJSValue line = lineFor(currentEntries_, key->key(), int(key->modifiers()));
        if (line.isUndefined()) return true;
        // A held key is swallowed but does not run the line's action again and again.
        if (key->isAutoRepeat()) return true;
        QJSValue tap = line.property(QStringLiteral("onTap"));
        if (tap.isCallable()) {
            // Closing may clear currentEntries_, but `line` and `tap` hold their own references,
            // so the action can still be called afterwards. A matching line without an action only
            // swallows the key.
            if (!line.property(QStringLiteral("keepOpen")).toBool())
                QMetaObject::invokeMethod(menu, "close", Q_ARG(QVariant, false));
            tap.call();
        }
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        auto* press = static_cast<QMouseEvent*>(event);
        QVariant inside;
        QMetaObject::invokeMethod(menu, "containsWindowPoint", Q_RETURN_ARG(QVariant, inside),
                                  Q_ARG(QVariant, QVariant(press->scenePosition())));
        // If the call fails, `inside` stays invalid and reads as false, so the press counts as
        // outside.
        if (!inside.toBool()) {
            const bool immediate = press->button() == Qt::RightButton;
            // The same right press goes on to the item below, which may open a menu of its own; by
            // then the host already has no open menu. For other buttons the menu is asked to close
            // without the immediate flag.
            if (immediate && open_ == menu) setOpen(nullptr);
            QMetaObject::invokeMethod(menu, "close", Q_ARG(QVariant, immediate));
        }
        return false; // the press still reaches what lies under the menu
    }
    return false;
}

} // namespace app
