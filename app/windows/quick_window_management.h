#pragma once

#include "app/windows/window_management.h"

#include <QPointer>
#include <QWindow>

namespace app {

// The window management of one real window: the host's main window, through Qt's window and
// screen calls. The window must outlive this or be destroyed with it.
class QuickWindowManagement final : public WindowManagement {
    Q_OBJECT

public:
    explicit QuickWindowManagement(QWindow* window, QObject* parent = nullptr);

    bool isVisible() const override;
    bool isMinimised() const override;
    bool isMaximised() const override;
    bool isFullScreen() const override;

    void show() override;
    void hide() override;
    void focus() override;
    void minimise() override;
    void restore() override;
    void maximise() override;
    void unmaximise() override;
    void setFullScreen(bool on) override;

    QRectF bounds() const override;
    void setBounds(const QRectF& bounds) override;
    void setSize(const QSizeF& size) override;
    void centre() override;
    void setMinimumSize(const QSizeF& size) override;
    void setMaximizable(bool on) override;
    void setTitle(const QString& title) override;
    void hideTitleBar() override;
    void setPreventClose(bool on) override;
    void destroy() override;

    QList<QRectF> workAreas() const override;
    QSizeF viewSize() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWindow& window() const;
    void setStates(Qt::WindowStates states);
    // Tells the changes since the states last seen: a change asked of the window manager shows
    // in the window's states before its event comes, so the event's old states cannot be trusted.
    void statesChanged();

    QPointer<QWindow> window_;
    bool preventClose_ = false;
    Qt::WindowStates lastStates_;
};

} // namespace app
