/*
 * Opens a peek in two stages: the checks on the key and the control come first, then make() builds
 * the popover from QML, hands it the card and its properties, and records it as the open one. The
 * album peek takes the same path with a component kept between calls. Placement and the memory of
 * the last closed peek are left to PeekRoute and PeekMemory.
 */
#include "app/ui/library/peeks/peek_host.h"

#include "app/ui/library/peeks/peek_route.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>

namespace app {

QVariantMap PeekHost::place(const QRectF& anchor, const QSizeF& window) const {
    return PeekRoute::place(anchor, window).toMap();
}

void PeekHost::closedByPress(const QString& key) { PeekMemory::shared().closedByPress(key); }

QQuickItem* PeekHost::showPeek(QQuickItem* control, QQmlComponent* card, const QString& key,
                               const QVariantMap& properties) {
    // This check uses up the memory of the last closed peek, even when the tests below then refuse
    // to open.
    if (!PeekMemory::shared().mayOpen(key)) return nullptr;
    if (!control || !card || !control->window() || !control->isVisible() || control->width() <= 0 ||
        control->height() <= 0)
        return nullptr;
    return make(control, card, key, properties);
}

QQuickItem* PeekHost::showAlbumPeek(QQuickItem* control, const QVariantMap& album, QObject* pages) {
    if (!control) return nullptr;
    QQmlEngine* engine = qmlEngine(control);
    if (!engine) return nullptr;
    // A component belongs to the engine it was made with, so another engine needs a new one.
    if (!albumPeek_ || albumPeek_->engine() != engine) {
        albumPeek_ = new QQmlComponent(engine, QUrl(QStringLiteral("qrc:/Kestrand/ui/library/peeks/AlbumPeek.qml")), this);
        if (albumPeek_->isError()) {
            qWarning("The album peek could not be made: %s", qPrintable(albumPeek_->errorString()));
            return nullptr;
        }
    }
    // The album's id is the peek's key, so a press that closed one album's peek does not hold back
    // another's.
    return showPeek(control, albumPeek_, album.value(QStringLiteral("id")).toString(),
                    {{QStringLiteral("album"), album}, {QStringLiteral("pages"), QVariant::fromValue(pages)}});
}

QQuickItem* PeekHost::make(QQuickItem* control, QQmlComponent* card, const QString& key,
                           const QVariantMap& properties) {
    QQmlEngine* engine = qmlEngine(control);
    if (!engine) return nullptr;
    QQmlComponent route(engine, QUrl(QStringLiteral("qrc:/Kestrand/ui/library/peeks/PeekPopover.qml")));
    // Creation is split so that the initial properties are in place before completeCreate()
    // finishes the item.
    QObject* made = route.beginCreate(qmlContext(control));
    auto* item = qobject_cast<QQuickItem*>(made);
    // The new popover is checked before the open one is closed, so a failed creation leaves that
    // one standing. `made` may be null or an object of another type; the delete covers both.
    if (!item) {
        qWarning("The peek could not be made: %s", qPrintable(route.errorString()));
        delete made;
        return nullptr;
    }
    // One peek at a time: the one open goes at once.
    if (open_) QMetaObject::invokeMethod(open_, "close", Q_ARG(QVariant, true));
    const QRectF anchor = control->mapRectToScene(QRectF(0, 0, control->width(), control->height()));
    route.setInitialProperties(item, {{QStringLiteral("context"), QVariant::fromValue(control)},
                                      {QStringLiteral("anchorRect"), anchor},
                                      {QStringLiteral("key"), key},
                                      {QStringLiteral("card"), QVariant::fromValue(card)},
                                      {QStringLiteral("cardProperties"), properties}});
    route.completeCreate();
    // Keeps the QML engine's garbage collector from taking the item, which is handed back to QML.
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    item->setParent(control->window()); // goes with its window at the latest
    // `finished` is declared in QML, so there is no C++ signal to name and the connection goes by
    // string.
    connect(item, SIGNAL(finished()), item, SLOT(deleteLater()));
    open_ = item;
    return item;
}

} // namespace app
