#pragma once

#include "ks_core/base/clock.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace app {

class AppSettings;
class CastController;

// When the levelling card opens and closes (`LevellingHover`): it opens once the pointer has
// rested 300 ms on the volume control, stays while the pointer is on the control or the card,
// keeps its state while a button is held on the control, and goes 220 ms after the pointer left
// both; then the view animates it away and reports it gone. It never opens without the settings
// or while a speaker plays. UI thread only.
class LevellingHover : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* settings READ settings WRITE setSettings NOTIFY changed)
    Q_PROPERTY(QObject* castController READ castController WRITE setCastController NOTIFY changed)
    // The control is on screen.
    Q_PROPERTY(bool onScreen MEMBER onScreen_ NOTIFY changed)
    // The card's layer is shown (true from opening until the closing animation has ended).
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    // The card's animation runs forward (opening) rather than backward.
    Q_PROPERTY(bool forward READ forward NOTIFY changed)

public:
    static constexpr qint64 openMs = 300;
    static constexpr qint64 closeMs = 220;

    explicit LevellingHover(QObject* parent = nullptr);
    ~LevellingHover() override;
    // Tests drive the timers with their own clock (before the first hover is made).
    static void setClock(ks::Clock& clock);

    QObject* settings() const;
    void setSettings(QObject* settings);
    QObject* castController() const;
    void setCastController(QObject* controller);
    bool shown() const { return shown_; }
    bool forward() const { return forward_; }
    // The card is up: shown and not going away.
    bool up() const { return shown_ && forward_; }
    bool pending() const;

    Q_INVOKABLE void overControl(bool over);
    Q_INVOKABLE void overCard(bool over);
    Q_INVOKABLE void buttonDown();
    Q_INVOKABLE void buttonUp();
    // The closing animation has run all the way back.
    Q_INVOKABLE void closed();

Q_SIGNALS:
    void changed();

private:
    void heard();
    void open();
    void close();

    QPointer<AppSettings> settings_;
    QPointer<CastController> cast_;
    std::unique_ptr<ks::ClockTimer> timer_;
    bool wantUp_ = false;
    bool overControl_ = false;
    bool overCard_ = false;
    bool pressed_ = false;
    bool onScreen_ = true;
    bool shown_ = false;
    bool forward_ = false;
};

} // namespace app
