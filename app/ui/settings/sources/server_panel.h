#pragma once

#include "app/ui/settings/sources/source_rows.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace ks {
class MusicBackend;
}

namespace app {

class AppSettings;
class AppState;
class ArtistsPass;
class Notices;
class ServerSource;

// What the server panel of the Sources page shows: one card per saved server with its detail
// line, status, actions and (while opened) its libraries, the line of an add under way or of the
// last failed add, and whether a server can be added now. It reads the app state, the settings
// and the artists pass, and rebuilds on each of their changes; every change goes through the app
// state or the settings. Which cards are open lives here as long as the panel. UI thread only.
class ServerPanelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* appState READ appState WRITE setAppState NOTIFY changed)
    Q_PROPERTY(QObject* settings READ settings WRITE setSettings NOTIFY changed)
    Q_PROPERTY(QObject* artistsPass READ artistsPass WRITE setArtistsPass NOTIFY changed)
    Q_PROPERTY(QObject* notices READ notices WRITE setNotices NOTIFY changed)
    // No server is saved and no Plex sign-in is held: the "No server" card.
    Q_PROPERTY(bool noServer READ noServer NOTIFY changed)
    // A Plex sign-in is held or a Plex server is saved: Plex is not offered by "Add server".
    Q_PROPERTY(bool showsPlexCard READ showsPlexCard NOTIFY changed)
    // An add is under way: every change of a server waits.
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // "Connecting to <label>…" while adding, else empty.
    Q_PROPERTY(QString addingLine READ addingLine NOTIFY changed)
    Q_PROPERTY(QString addError READ addError NOTIFY changed)
    // One map per plain server card (neither Plex nor KS Server); see `rowOf`.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    // The Plex account's card: signedIn, detail, warn, emptyLine, finding and its rows (see
    // `plexRowOf`); empty while there is no Plex card.
    Q_PROPERTY(QVariantMap plexCard READ plexCard NOTIFY changed)
    // The KS Server card: detail ("1 server") and one row per saved KS Server (see `ksRowOf`);
    // empty while none is saved.
    Q_PROPERTY(QVariantMap ksCard READ ksCard NOTIFY changed)
    // The KS Server card's rows as a list model keyed by tag, whose delegates stay while their row
    // does (an open rename lives through the card's other changes).
    Q_PROPERTY(QObject* ksRowModel READ ksRowModel CONSTANT)
    // The same rows as a list model whose delegates stay while their row does.
    Q_PROPERTY(QObject* rowModel READ rowModel CONSTANT)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY changed)

public:
    explicit ServerPanelModel(QObject* parent = nullptr);

    QObject* appState() const;
    void setAppState(QObject* state);
    QObject* settings() const;
    void setSettings(QObject* settings);
    QObject* artistsPass() const;
    void setArtistsPass(QObject* pass);
    QObject* notices() const;
    void setNotices(QObject* notices);

    bool noServer() const;
    bool showsPlexCard() const;
    bool busy() const;
    QString addingLine() const;
    QString addError() const;
    QVariantList rows() const { return rows_; }
    QVariantMap plexCard() const { return plexCard_; }
    QVariantMap ksCard() const { return ksCard_; }
    QObject* rowModel() { return &rowModel_; }
    QObject* ksRowModel() { return &ksRowModel_; }
    bool canAdd() const;

    // The panel's first frame: a stale add error goes, and the Plex account's list is fresh.
    Q_INVOKABLE void shown();
    // Opens or closes a card's libraries.
    Q_INVOKABLE void toggle(const QString& tag);
    Q_INVOKABLE void retry(const QString& tag);
    Q_INVOKABLE void rename(const QString& tag, const QString& text);
    Q_INVOKABLE void remove(const QString& tag);
    Q_INVOKABLE void setLibraryOn(const QString& tag, const QString& libraryId, bool on);
    Q_INVOKABLE void renameLibrary(const QString& tag, const QString& libraryId, const QString& text);
    Q_INVOKABLE void setBook(const QString& tag, const QString& libraryId, bool on);
    Q_INVOKABLE void setReadsFileTags(const QString& tag, bool on);
    // The Plex sign-in in the browser, with its PIN step on the sign-in screen.
    Q_INVOKABLE void signInToPlex();
    // The sign-out question's body, or empty when no Plex server is saved (nothing is asked).
    Q_INVOKABLE QString plexSignOutBody() const;
    Q_INVOKABLE void signOutOfPlex();
    // A Plex row's switch: on adds the offered server, off removes the saved one at once.
    Q_INVOKABLE void setPlexServerOn(const QString& key, bool on);
    // A KS Server row's own actions: "retry", "scanNow", "signOut" (after the question) and
    // "remove" (after the question). The others open dialogs, which the view does.
    Q_INVOKABLE void ksAct(const QString& tag, const QString& action);
    // The connected KS Server backend of a row, for the dialogs its actions open; null when none.
    Q_INVOKABLE QObject* ksBackend(const QString& tag) const;
    // The signed-in account's name on a KS Server, for the change-name dialog.
    Q_INVOKABLE QString ksAccountName(const QString& tag) const;

Q_SIGNALS:
    void changed();

private:
    void read();
    QVariantMap rowOf(const ServerSource& source) const;
    QString whereOf(const ServerSource& source) const;
    std::optional<QString> libraryPhraseOf(const ServerSource& source) const;
    QVariantMap ksRowOf(const ServerSource& source) const;
    QVariantMap readPlexCard() const;
    QVariantList librariesOf(const ServerSource& source, bool rowBusy) const;
    QString detailOf(const ServerSource& source) const;
    ServerSource* sourceOf(const QString& tag) const;

    QPointer<AppState> state_;
    QPointer<AppSettings> settings_;
    QPointer<ArtistsPass> pass_;
    QPointer<Notices> notices_;
    QSet<QString> open_;
    QVariantList rows_;
    QVariantMap plexCard_;
    QVariantMap ksCard_;
    SourceRows rowModel_{QStringLiteral("tag")};
    SourceRows ksRowModel_{QStringLiteral("tag")};
};

} // namespace app
