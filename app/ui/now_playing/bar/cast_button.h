#pragma once

#include "ks_core/cast/speaker_kind.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace app {

class CastController;

// The player bar's speaker button (`CastButtonModel`): where playback goes, and the menu that
// starts a search and moves playback to a found speaker or back to this computer. It follows the
// cast controller, so an open menu shows speakers as the search finds them. UI thread only.
class CastButtonModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* controller READ controller WRITE setController NOTIFY changed)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY changed)
    Q_PROPERTY(bool playingOnSpeaker READ playingOnSpeaker NOTIFY changed)
    Q_PROPERTY(bool connecting READ connecting NOTIFY changed)

public:
    // One line of the menu.
    struct Entry {
        enum class Kind { speaker, searching, noneFound, divider, computer };
        Kind kind = Kind::speaker;
        QString label;
        QString icon;
        bool current = false;
        bool connecting = false;
        std::optional<QString> brand; // a logo key
        QString maker;
        QString speakerId;
    };

    explicit CastButtonModel(QObject* parent = nullptr);

    static QString iconOf(ks::SpeakerKind kind);
    static QList<Entry> entries(const CastController& controller);

    QObject* controller() const;
    void setController(QObject* controller);
    QString tooltip() const;
    bool playingOnSpeaker() const;
    bool connecting() const;

    // The lines as maps (kind, label, icon, current, connecting, brand, maker, speakerId).
    Q_INVOKABLE QVariantList menuLines() const;
    // Starts a search; its end is not waited for.
    Q_INVOKABLE void search();
    // The found speaker of that id; nothing when it is no longer listed.
    Q_INVOKABLE void castTo(const QString& speakerId);
    Q_INVOKABLE void backToComputer();

Q_SIGNALS:
    void changed();

private:
    QPointer<CastController> controller_;
};

} // namespace app
