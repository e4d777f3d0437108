/*
 * Plays the desktop's window manager for tests by keeping the window's state in plain fields.
 * State changes take effect and their signals go out before the call returns, so the code under
 * test reacts inside the call. Tests set fields directly to arrange a situation without a recorded
 * call or a signal, and read the fields and the call list afterwards. The unmaximised rectangle is
 * kept apart, and the visible bounds are worked out from it and the two covering flags.
 */
#pragma once

#include "app/windows/window_management.h"
#include "ks_core/base/error.h"

#include <QStringList>

namespace kstest {

// A window manager that does at once what it is asked, on screens the test sets, and records
// each call. A maximised or full-screen window covers its work area; unmaximising brings back
// the bounds it had before.
class FakeWindowManagement final : public app::WindowManagement {
public:
    // The first area serves as the primary screen: centre() uses it, and areaOf() falls back to
    // it.
    QList<QRectF> areas{QRectF(0, 0, 1920, 1040)};
    QStringList calls;
    bool visible = false;
    bool minimised = false;
    bool maximisedNow = false;
    bool fullScreen = false;
    QRectF normal{10, 10, 1280, 720};
    // Only remembered: sizes set later are not held to it.
    QSizeF minimum;
    bool maximizable = true;
    QString title;
    bool titleBarHidden = false;
    bool preventClose = false;
    bool destroyed = false;
    bool failShow = false;

    bool isVisible() const override { return visible; }
    bool isMinimised() const override { return minimised; }
    bool isMaximised() const override { return maximisedNow; }
    bool isFullScreen() const override { return fullScreen; }

    void show() override {
        calls << QStringLiteral("show");
        // Thrown after the call is recorded and before visible changes, so a failed show leaves a
        // trace but a hidden window.
        if (failShow) throw ks::Error(QStringLiteral("The window could not be shown."));
        visible = true;
    }
    void hide() override {
        calls << QStringLiteral("hide");
        visible = false;
    }
    void focus() override { calls << QStringLiteral("focus"); }
    void minimise() override {
        calls << QStringLiteral("minimise");
        minimised = true;
        // A minimised window still counts as visible, so onlookers have to check both flags.
        visible = true;
    }
    void restore() override {
        calls << QStringLiteral("restore");
        minimised = false;
    }
    void maximise() override {
        calls << QStringLiteral("maximise");
        if (maximisedNow) return;
        // The flag is set before the signal, so a handler may call unmaximise() from inside it and
        // have it take effect. maximizable is not consulted.
        maximisedNow = true;
        Q_EMIT maximised();
    }
    void unmaximise() override {
        calls << QStringLiteral("unmaximise");
        if (!maximisedNow) return;
        maximisedNow = false;
        Q_EMIT unmaximised();
    }
    void setFullScreen(bool on) override {
        calls << QStringLiteral("fullScreen %1").arg(on);
        if (fullScreen == on) return;
        fullScreen = on;
        if (on) Q_EMIT enteredFullScreen();
        else Q_EMIT leftFullScreen();
    }

    QRectF bounds() const override {
        // With the default area, a maximised window at (10, 10) answers (0, 0, 1920, 1040). The
        // check for an empty list guards areaOf(), which needs at least one area.
        if ((maximisedNow || fullScreen) && !areas.isEmpty()) return areaOf(normal);
        return normal;
    }
    void setBounds(const QRectF& bounds) override {
        calls << QStringLiteral("bounds %1 %2 %3 %4").arg(bounds.x()).arg(bounds.y()).arg(bounds.width()).arg(bounds.height());
        normal = bounds;
        Q_EMIT moved();
        Q_EMIT resized();
    }
    void setSize(const QSizeF& size) override {
        calls << QStringLiteral("size %1 %2").arg(size.width()).arg(size.height());
        normal.setSize(size);
        Q_EMIT resized();
    }
    void centre() override {
        calls << QStringLiteral("centre");
        if (areas.isEmpty()) return;
        // A 1440 x 900 window on the default area lands at (240, 70).
        normal.moveCenter(areas.first().center());
        Q_EMIT moved();
    }
    void setMinimumSize(const QSizeF& size) override {
        calls << QStringLiteral("minimum %1 %2").arg(size.width()).arg(size.height());
        minimum = size;
    }
    void setMaximizable(bool on) override {
        calls << QStringLiteral("maximizable %1").arg(on);
        maximizable = on;
    }
    void setTitle(const QString& text) override { title = text; }
    void hideTitleBar() override { titleBarHidden = true; }
    void setPreventClose(bool on) override { preventClose = on; }
    void destroy() override {
        calls << QStringLiteral("destroy");
        destroyed = true;
        visible = false;
    }

    QList<QRectF> workAreas() const override { return areas; }
    QSizeF viewSize() const override { return bounds().size(); }

    // The user clicks the close button.
    void userCloses() {
        // With preventClose set, the click only asks, and the window stays until destroy() is
        // called.
        if (preventClose) Q_EMIT closeRequested();
        else destroy();
    }
    // The user drags the window.
    void userMoves(QPointF to) {
        // Unlike setBounds(), this leaves no entry in calls.
        normal.moveTopLeft(to);
        Q_EMIT moved();
    }

private:
    QRectF areaOf(const QRectF& rect) const {
        for (const QRectF& area : areas)
            if (area.contains(rect.center())) return area;
        return areas.first();
    }
};

} // namespace kstest
