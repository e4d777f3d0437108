#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

namespace app {

// The keyboard focus of one window, kept in one place: its home (the library shell), which takes
// the keys whenever nothing else holds them, and the modal layers open over it (the dialogs),
// which own the keyboard while they are open. A layer opens with the focus in its first field
// (or on itself, where its default action listens); Tab and Shift+Tab cycle inside it; a key
// never reaches what lies behind it. When a layer closes, however it closes, the focus goes back
// to what held it before, or to the home when that has gone.
class WindowFocus : public QObject {
    Q_OBJECT

public:
    // The window's keeper, made on first use; it goes with the window.
    static WindowFocus& of(QQuickWindow& window);

    void setHome(QQuickItem* home);
    QQuickItem* home() const { return home_; }

    // `before` held the focus as the layer was made, and had come to it for `reason`: read it
    // before making the layer, since an item that loses the focus forgets why it had it.
    void openLayer(QQuickItem* layer, QQuickItem* before, Qt::FocusReason reason);
    static Qt::FocusReason reasonOf(const QQuickItem* item);
    void closeLayer(QQuickItem* layer);
    QQuickItem* topLayer() const;
    // Closes the layer that sent the signal.
    Q_SLOT void senderClosed();

    // The places Tab stops at inside `root`, in the order Tab visits them: shown, enabled items
    // that take focus by Tab, and editable text fields.
    static QList<QQuickItem*> tabStops(QQuickItem* root);
    static bool contains(const QQuickItem* ancestor, const QQuickItem* item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WindowFocus(QQuickWindow& window);

    struct Layer {
        QPointer<QQuickItem> item;
        QPointer<QQuickItem> before;
        Qt::FocusReason reason = Qt::OtherFocusReason;
    };

    void enter(QQuickItem* layer);
    void moveInside(QQuickItem* layer, bool forward);
    bool usable(const QQuickItem* item) const;
    bool insideClosing(const QQuickItem* item) const;
    void giveBack(QQuickItem* item, Qt::FocusReason reason);
    void settleLater();
    void settle();

    QQuickWindow& window_;
    QPointer<QQuickItem> home_;
    // The last item inside the home that held the focus, and how it came to it.
    QPointer<QQuickItem> lastInHome_;
    Qt::FocusReason lastReason_ = Qt::OtherFocusReason;
    QList<Layer> layers_;
    QList<QPointer<QQuickItem>> closing_;
    bool settlePending_ = false;
    bool redelivering_ = false;
};

} // namespace app
