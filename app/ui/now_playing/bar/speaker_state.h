#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace app {

class CastController;

// Whether controls that do nothing on a speaker are greyed (`SpeakerState`): a speaker plays.
// It tells the view only when that changes.
class SpeakerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* controller READ controller WRITE setController NOTIFY onSpeakerChanged)
    Q_PROPERTY(bool onSpeaker READ onSpeaker NOTIFY onSpeakerChanged)

public:
    explicit SpeakerState(QObject* parent = nullptr) : QObject(parent) {}

    QObject* controller() const;
    void setController(QObject* controller);
    bool onSpeaker() const { return onSpeaker_; }

Q_SIGNALS:
    void onSpeakerChanged();

private:
    void follow();

    QPointer<CastController> controller_;
    bool onSpeaker_ = false;
};

} // namespace app
