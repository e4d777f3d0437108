#pragma once

#include "ks_core/models/lyrics.h"
#include "ks_core/models/track.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace app {

class LyricsDialogs;
class LyricsService;
struct LyricsFlowView;

// The lyrics page of the metadata editor for one track: it looks the track's lyrics up when it is
// first shown and then shows them (synced or plain, from where, their credits), or, when there
// are none or the lookup failed, says so and offers to paste lyrics, add a lyrics file, or, once,
// to look the track up online. Pasted and added lyrics are saved by the lyrics service as the
// lyrics view saves them, and the page reads the track again after.
class InfoLyricsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The metadata editor makes its lyrics page.")
    // "pending", "lyrics" or "empty".
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    Q_PROPERTY(QString from READ from NOTIFY changed)
    Q_PROPERTY(bool instrumental READ instrumental NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QStringList credits READ credits NOTIFY changed)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY changed)
    Q_PROPERTY(QString emptyLine READ emptyLine NOTIFY changed)
    Q_PROPERTY(bool offersFindOnline READ offersFindOnline NOTIFY changed)
    // The item whose window shows the page's dialogs (the file picker, the paste dialog).
    Q_PROPERTY(QQuickItem* anchor READ anchor WRITE setAnchor NOTIFY anchorChanged)

public:
    struct Services {
        // The shell's lyrics service, made on first use; none outside the shell.
        std::function<LyricsService*()> service;
        // Shows a short message (where added lyrics went); none: nothing is said.
        std::function<void(const QString&)> say;
    };

    // `sourceName`: the name of the track's server, none for a track of the local folders.
    InfoLyricsModel(Services services, ks::Track track, std::optional<QString> sourceName, QObject* parent = nullptr);
    ~InfoLyricsModel() override;

    // The lyrics page exists only with a lyrics service.
    bool available() const { return bool(services_.service); }
    const ks::Track& track() const { return track_; }

    QString state() const;
    // "Synced lyrics" or "Lyrics".
    QString heading() const;
    // Where the lyrics came from: "Added by you", "From LRCLIB", …
    QString from() const;
    bool instrumental() const { return lyrics_ && lyrics_->instrumental; }
    // The words, a line each.
    QString text() const;
    QStringList credits() const { return lyrics_ ? lyrics_->creditLines : QStringList(); }
    // "No lyrics", or "Lyrics could not be read" after a failed lookup.
    QString emptyTitle() const;
    QString emptyLine() const;
    // "Find online…" is offered once, only for a track the online service may be asked about,
    // while the automatic online lookup is off.
    bool offersFindOnline() const;

    QQuickItem* anchor() const { return anchor_; }
    void setAnchor(QQuickItem* anchor);
    // The page's dialogs; tests pick their own file through them.
    LyricsDialogs* dialogs() const { return dialogs_; }

    // Starts the first lookup; later calls do nothing.
    Q_INVOKABLE void show();
    Q_INVOKABLE void findOnline();
    Q_INVOKABLE void paste();
    Q_INVOKABLE void addFile();

    static QString fromText(const ks::Lyrics& lyrics);

Q_SIGNALS:
    void changed();
    void anchorChanged();

private:
    enum class Phase { idle, pending, shown, empty, failed };

    void read(bool online = false);
    QCoro::Task<void> reading(quint64 ticket, bool online);
    QCoro::Task<void> thenRead(QCoro::Task<void> flow);
    LyricsFlowView flowView() const;
    LyricsService* service() const;
    std::pair<bool, bool> onlineFor() const;

    Services services_;
    ks::Track track_;
    std::optional<QString> sourceName_;
    Phase phase_ = Phase::idle;
    std::optional<ks::Lyrics> lyrics_;
    bool searchedOnline_ = false;
    quint64 ticket_ = 0;
    QPointer<QQuickItem> anchor_;
    LyricsDialogs* dialogs_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace app
