#pragma once

#include "app/ui/fx/menus/fx_menu_entry.h"
#include "app/ui/fx/rows/keyed_list_model.h"
#include "app/ui/library/home/history_list.h"

#include "ks_core/base/clock.h"

#include <QJSValue>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace app {

class AppState;
class LibraryView;
class PlayerService;
class StoreTree;

// The rows of the play history list (`HistoryList`): a heading for each day and a row for each
// play of the open library, newest first, made again from the history whenever the history, the
// player or the library changes. A double click plays the track again; a row's menu is the
// track's menu with "Remove from history". UI thread only.
class HistoryListModel : public KeyedListModel<HistoryList::Item> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* stores READ stores WRITE setStores NOTIFY storesChanged)
    // The library actions of the window, for the menus and for playing.
    Q_PROPERTY(QObject* library READ library WRITE setLibrary NOTIFY storesChanged)
    Q_PROPERTY(bool flat READ flat WRITE setFlat NOTIFY layoutChanged)
    Q_PROPERTY(bool roomy READ roomy WRITE setRoomy NOTIFY layoutChanged)
    Q_PROPERTY(bool tight READ tight NOTIFY layoutChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)

public:
    enum Role { kindRole = Qt::UserRole + 1, labelRole, firstRole, titleRole, artistRole, timeRole, coverRole };
    static QString emptyTitle() { return QStringLiteral("Nothing played yet"); }
    static QString emptyHint() { return QStringLiteral("Tracks show here once they have played, newest first."); }
    static QString removeLabel() { return QStringLiteral("Remove from history"); }
    static constexpr int coverSize = 72;

    explicit HistoryListModel(QObject* parent = nullptr);
    ~HistoryListModel() override;

    QObject* stores() const;
    void setStores(QObject* stores);
    QObject* library() const;
    void setLibrary(QObject* library);
    bool flat() const { return flat_; }
    void setFlat(bool flat);
    bool roomy() const { return roomy_; }
    void setRoomy(bool roomy);
    bool tight() const { return flat_ && !roomy_; }
    bool empty() const { return rows().isEmpty(); }
    // The clock whose date is today (the system's by default).
    void setClock(ks::Clock& clock);

    QHash<int, QByteArray> roleNames() const override;

    // The play at the row, or none for a heading.
    PlayPtr playAt(int row) const;
    // Plays the row's track again; nothing for a heading or without a library.
    Q_INVOKABLE void play(int row);
    // The row's menu entries; `navigator` (a page opener, or a function that gives one) is
    // where its go-to pages open.
    Q_INVOKABLE QJSValue menu(int row, const QJSValue& navigator);
    QList<FxMenuEntry> menuEntries(int row, QObject* navigator) const;

Q_SIGNALS:
    void storesChanged();
    void layoutChanged();
    void changed();

protected:
    QString keyOf(const HistoryList::Item& item) const override;
    QVariant valueOf(const HistoryList::Item& item, int row, int role) const override;

private Q_SLOTS:
    void refresh();

private:
    void listen(QObject* object);

    QPointer<StoreTree> stores_;
    QPointer<LibraryView> library_;
    QPointer<PlayHistory> history_;
    QPointer<PlayerService> player_;
    QPointer<AppState> state_;
    ks::Clock* clock_;
    bool flat_ = false;
    bool roomy_ = false;
    QDate today_;
    std::unique_ptr<ks::ClockTimer> midnight_;
};

} // namespace app
