#include "app/windows/second_window_owner.h"

#include "app/windows/native_window.h"
#include "ks_core/base/error.h"

#include <QEvent>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

namespace app {
namespace {

QUrl frameUrl() { return QUrl(QStringLiteral("qrc:/Kestrand/windows/SecondWindowFrame.qml")); }

// One QML Window of the frame. A close that the system asks for is turned into the delegate's
// close request; the window's destruction, whoever causes it, reaches the delegate.
class QuickWindowController final : public QObject, public SecondWindowController {
public:
    QuickWindowController(QQuickWindow* window, std::shared_ptr<SecondWindowDelegate> delegate)
        : window_(window), watched_(window), delegate_(std::move(delegate)) {
        window->installEventFilter(this);
        std::weak_ptr<SecondWindowDelegate> weak = delegate_;
        connect(window, &QObject::destroyed, this, [weak] {
            if (const auto delegate = weak.lock()) delegate->windowDestroyed();
        });
        // The window comes up once the caller has had its turn to style or park it, without
        // taking the activation when it has been made non-activating by then, and not at all
        // when it has been hidden (or closed) by then.
        QTimer::singleShot(0, window, [window] {
            NativeWindow native(window);
            if (native.isKeptHidden()) return;
            if (window->flags().testFlag(Qt::WindowDoesNotAcceptFocus)) native.showInactive();
            else native.show();
        });
    }
    ~QuickWindowController() override { destroy(); }

    QQuickWindow* view() const override { return window_.data(); }
    QQuickItem* slot() const override {
        return window_ ? qvariant_cast<QQuickItem*>(window_->property("slot")) : nullptr;
    }
    QWindow* nativeHandle() const override {
        if (!window_ || !window_->handle()) throw ks::Error(QStringLiteral("The window is not ready."));
        return window_.data();
    }
    void destroy() override {
        if (!window_) return;
        window_->removeEventFilter(this);
        delete window_.data();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Compared by address: the window may be part-way through its destruction here.
        if (watched == watched_ && event->type() == QEvent::Close) {
            event->ignore();
            const std::shared_ptr<SecondWindowDelegate> delegate = delegate_;
            delegate->closeRequested();
            return true;
        }
        return false;
    }

private:
    QPointer<QQuickWindow> window_;
    const QObject* watched_;
    std::shared_ptr<SecondWindowDelegate> delegate_;
};

} // namespace

QuickWindowOwner::QuickWindowOwner(QQmlEngine& engine) : engine_(&engine) {
    frame_ = std::make_unique<QQmlComponent>(&engine, frameUrl(), QQmlComponent::PreferSynchronous);
    if (frame_->isError() || !frame_->isReady())
        throw ks::Error(QStringLiteral("The windows' frame could not be loaded: ") + frame_->errorString().trimmed());
}

QuickWindowOwner::~QuickWindowOwner() = default;

std::unique_ptr<SecondWindowController> QuickWindowOwner::createWindow(std::shared_ptr<SecondWindowDelegate> delegate,
                                                                       QSize size, bool resizable, const QString& title) {
    if (!engine_) throw ks::Error(QStringLiteral("The UI engine is gone."));
    QObject* made = frame_->create(engine_->rootContext());
    auto* window = qobject_cast<QQuickWindow*>(made);
    if (!window) {
        delete made;
        throw ks::Error(QStringLiteral("The window could not be made: ") + frame_->errorString().trimmed());
    }
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    window->setTitle(title);
    NativeWindow native(window);
    native.setContentSize(size);
    native.setResizable(resizable);
    window->create();
    return std::make_unique<QuickWindowController>(window, std::move(delegate));
}

} // namespace app
