#pragma once

#include "app/state/saved_radios.h"
#include "app/ui/library/radios/radio_clicks.h"

#include <QJSValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace app {

class LibraryPages;

// The saved radios a page shows as cards or rows, with what each card shows beside the radio
// (selected, live, playing) and what a click, the play button, the pin and the menu do. The
// order is the page's: by the playlists' order rule on the radios page, newest first on the home
// page. It follows the saved radios, the playlists' order and the player. UI thread only.
class RadioCards : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Pages make their radio cards.")
    // Each radio as {id, name, kindLine, pinned, covers (up to 3 picture ids), thumb}.
    Q_PROPERTY(QVariantList radios READ radios NOTIFY radiosChanged)
    Q_PROPERTY(int count READ count NOTIFY radiosChanged)
    Q_PROPERTY(QString selected READ selected NOTIFY selectedChanged)
    // The first radio of the list that plays now, or "".
    Q_PROPERTY(QString liveId READ liveId NOTIFY playerStateChanged)
    // Playback runs and no audiobook is loaded.
    Q_PROPERTY(bool playing READ playing NOTIFY playerStateChanged)

public:
    enum class Order { made, newestFirst };

    RadioCards(LibraryPages& pages, Order order, QObject* parent = nullptr);

    static QVariantMap cardOf(const SavedRadio& radio);
    static QString pinTip(bool pinned);

    const QList<SavedRadio>& list() const { return list_; }
    QVariantList radios() const;
    int count() const { return int(list_.size()); }
    QString selected() const { return clicks_.selected(); }
    QString liveId() const { return liveId_; }
    bool playing() const { return playing_; }

    // One click on a card: it is selected, and a double click starts it.
    Q_INVOKABLE void click(const QString& radioId);
    bool clickAt(const QString& radioId, qint64 nowUs);
    Q_INVOKABLE void play(const QString& radioId);
    Q_INVOKABLE void togglePin(const QString& radioId);
    Q_INVOKABLE QJSValue menu(const QString& radioId);
    Q_INVOKABLE QString pinTipOf(bool pinned) const { return pinTip(pinned); }

    void refresh();

Q_SIGNALS:
    void radiosChanged();
    void selectedChanged();
    void playerStateChanged();

private:
    std::optional<SavedRadio> find(const QString& radioId) const;
    void followPlayer();

    LibraryPages& pages_;
    Order order_;
    RadioClicks clicks_;
    QList<SavedRadio> list_;
    QString liveId_;
    bool playing_ = false;
};

} // namespace app
