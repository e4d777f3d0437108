#pragma once

#include "app/ui/library/common/library_context.h"
#include "app/ui/library/common/play_actions.h"
#include "ks_core/models/radio_seed.h"

#include <QJSValue>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace app {

// What a page's play controls act on, as QML reaches it: the loader of the tracks, the label,
// the thumb, the picked ids and the radio seed. The tracks are loaded only when an action runs.
// Actions are named as in PlayAction ("play", "shuffle", "playNext", "addToQueue",
// "addToPlaylist").
class PlayTarget : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the pages")
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(bool hasRadio READ hasRadio CONSTANT)

public:
    PlayTarget(LibraryContext context, TrackLoader load, QString label, QObject* parent = nullptr);

    QSet<QString> picked;
    std::optional<QString> thumb;
    std::optional<QString> contextId; // the id of the queue's context when played
    std::optional<ks::RadioSeed> radio;
    // The play menu's extra and tail groups.
    QList<FxMenuEntry> menuExtra;
    QList<FxMenuEntry> menuTail;

    QString label() const { return label_; }
    bool hasRadio() const { return radio.has_value(); }

    static std::optional<PlayAction> actionNamed(const QString& name);

    Q_INVOKABLE void run(const QString& action);
    Q_INVOKABLE void startRadio();
    // The play menu of the "More" button, built now: the actions named (all when empty), then
    // the extra and the tail entries.
    Q_INVOKABLE QJSValue menu(const QStringList& actions = {});
    QList<FxMenuEntry> menuEntries(const QStringList& actions) const;

private:
    LibraryContext context_;
    TrackLoader load_;
    QString label_;
};

} // namespace app
