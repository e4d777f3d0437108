#pragma once

#include "app/backends/plex/plex_resources.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace app {

class AppState;

// What the server picker shows, read from the app state.
struct PickerFacts {
    QList<PlexServer> servers;   // the account's, in the order it lists them
    QSet<QString> added;         // client identifiers of the servers already in the collection
    std::optional<QString> addingId; // the server being added now
    bool stateAdding = false;    // the app state is adding a server
    std::optional<QString> addError;
    std::optional<QString> error;
    bool refreshing = false;

    static PickerFacts of(const AppState& state);
};

// The picker's main button.
struct PickerButton {
    enum class Does { nothing, add, leave };
    QString label;
    Does does = Does::nothing;
};

// The servers chosen when the picker is first shown: those the account owns that are not yet in
// the collection.
QSet<QString> preselected(const PickerFacts& facts);
// The chosen servers that are not in the collection yet, in list order.
QList<PlexServer> toAdd(const PickerFacts& facts, const QSet<QString>& chosen);
PickerButton pickerButton(const PickerFacts& facts, const QSet<QString>& chosen, bool busy);

// The server picker: "Choose your servers" with one row per server of the Plex account, which
// adds the chosen ones. Its choice lives as long as the screen.
class ServerPickerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* appState READ appState WRITE setAppState NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subText READ subText NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool listEmpty READ listEmpty NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString buttonLabel READ buttonLabel NOTIFY changed)
    Q_PROPERTY(bool buttonEnabled READ buttonEnabled NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    explicit ServerPickerModel(QObject* parent = nullptr);
    ~ServerPickerModel() override;

    struct Actions {
        std::function<QCoro::Task<void>(QList<PlexServer>)> addServers;
        std::function<void()> leaveSetup;
    };
    Actions actions;

    QObject* appState() const;
    void setAppState(QObject* state);
    // Shows these facts (and no app state's); the first facts fill the choice.
    void show(PickerFacts facts);

    bool several() const { return facts_.servers.size() > 1; }
    bool busy() const { return adding_ || facts_.stateAdding; }
    QString title() const;
    QString subText() const;
    QString error() const;
    bool listEmpty() const { return facts_.servers.isEmpty(); }
    bool refreshing() const { return facts_.refreshing; }
    QVariantList rows() const;
    QString buttonLabel() const { return pickerButton(facts_, chosen_, busy()).label; }
    bool buttonEnabled() const { return pickerButton(facts_, chosen_, busy()).does != PickerButton::Does::nothing; }
    QSet<QString> chosen() const { return chosen_; }

    // A tap on a row: chooses it or lets it go, when the row takes taps.
    Q_INVOKABLE void toggle(const QString& clientIdentifier);
    Q_INVOKABLE void press();
    Q_INVOKABLE void back();

Q_SIGNALS:
    void changed();

private:
    void read();
    void take(PickerFacts facts);
    QCoro::Task<void> add(QList<PlexServer> servers);

    QPointer<AppState> state_;
    PickerFacts facts_;
    QSet<QString> chosen_;
    bool filled_ = false;
    bool adding_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace app
