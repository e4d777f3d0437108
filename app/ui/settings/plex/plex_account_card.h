#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace app {

// A Plex server the account offers, as its row needs it.
struct PlexOffer {
    QString name;
    QString clientIdentifier;
    bool owned = false;
};

// A saved Plex source, as its row needs it.
struct PlexSaved {
    QString tag;
    QString id;   // the saved id, "plex:" and the server's identifier
    QString name; // label, else own name
    bool connected = false;
    bool connecting = false;
    std::optional<QString> lastError;
    QString where; // serverWhere of the backend, when connected
    std::optional<QString> libraryPhrase;
};

// One row of the Plex card: an offered server, a saved one, or both.
struct PlexServerRow {
    QString key; // the offered server's identifier, else the saved id
    QString name;
    std::optional<QString> tag; // the saved source's tag, when there is one
    bool shared = false;
    bool adding = false;
    bool connecting = false;
    bool connected = false;
    bool offline = false;
    bool rowBusy = false;
    QString detail;
    bool warn = false;
    QString status; // empty without a source
    QString tone;
    QString tile; // "cloud" when shared, else "server"
    bool canRetry = false; // shown: offline and signed in
    bool canToggle = false; // the disclosure: connected with a source
    bool switchOn = false;
    std::optional<QString> offerId; // switching on adds this offered server
};

// The Plex card: the account's head and its rows.
struct PlexAccountCard {
    bool signedIn = false;
    QString detail;
    bool warn = false;
    QList<PlexServerRow> rows;
    QString emptyLine;   // with no row
    bool finding = false; // the emptyLine is the fetch under way

    struct Inputs {
        bool signedIn = false;
        std::optional<QString> accountName;
        QList<PlexOffer> offered;
        bool fetching = false;
        std::optional<QString> adding; // the identifier of the server being added
        QList<PlexSaved> saved;
        bool busy = false;
    };
    static PlexAccountCard of(const Inputs& inputs);

    // The sign-out question's body for the saved sources' names; none when nothing is saved,
    // which signs out without asking.
    static std::optional<QString> signOutBody(const QStringList& names);
};

} // namespace app
