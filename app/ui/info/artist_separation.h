#pragma once

#include "app/state/artist_splits.h"
#include "app/ui/fx/models/library_services.h"
#include "app/ui/fx/menus/fx_menu_entry.h"
#include "ks_core/models/album.h"
#include "ks_core/models/artist.h"
#include "ks_core/models/track.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace app {

class CombinedBackend;
class TurnedOff;

// What the separation dialog is given when it opens.
struct SeparationInputs {
    ks::Artist artist;
    QString sourceName;       // the display name of the artist's source
    bool local = false;       // the artist is one of the local folders'
    bool jellyfin = false;    // the source is a Jellyfin server
    bool writable = false;    // the source itself takes the separated names
    bool writesTrackArtists = false;
    QList<ks::Album> albums;  // the artist's albums, when read
    QList<ks::Track> tracks;  // the artist's tracks, read only when writable
};

// Separating one artist entry ("A & B") into its artists: written into the albums' and tracks'
// artists where the source takes them, else kept on this device as a split that the combined
// library lays over the source. UI thread only.
class ArtistSeparation {
public:
    struct Services {
        std::function<CombinedBackend*()> library; // none while no source is open
        ArtistSplits* splits = nullptr;            // none: no entries
        TurnedOff* turnedOff = nullptr;
        std::function<qint64()> libraryVersion;     // for the known names
        // Tells every view that these items changed.
        std::function<void(const QSet<QString>&)> announce;
        std::function<QCoro::Task<QVariant>(QString file, QVariantMap properties)> show;
        std::function<void(const QString&)> tell;
    };
    using Steps = SeparationSteps;

    static QString dialogFile();

    // "Separate artists…" unless the artist is split, "Undo separation" when a split concerns it.
    static QList<FxMenuEntry> entries(const Services& services, const ks::Artist& artist, const Steps& steps);
    // Reads what the dialog needs and shows it: the names of a finished separation, or none.
    static QCoro::Task<std::optional<QStringList>> show(Services services, ks::Artist artist);

    // Whether the track is by the artist: its artist line, or one of its credits by id or name.
    static bool credits(const ks::Track& track, const ks::Artist& artist);
    // The album's artists with the separated one replaced by the names.
    static QStringList albumArtists(const ks::Album& album, const ks::Artist& artist, const QStringList& names);
    // The line under the names: where the separation goes.
    static QString where(const SeparationInputs& inputs);
};

// The separation dialog: the names field (first the suggested split of the artist's name), the
// line saying where the separation goes, and "Separate", which writes it through the source or
// keeps it on this device, and keeps a turned-off artist off as its parts.
class SeparateArtistsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The separation opens its own dialog.")
    Q_PROPERTY(QString names READ names WRITE setNames NOTIFY changed)
    Q_PROPERTY(QStringList suggestions READ suggestions NOTIFY changed)
    Q_PROPERTY(QString where READ where CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool canSeparate READ canSeparate NOTIFY changed)
    Q_PROPERTY(QString separateLabel READ separateLabel NOTIFY changed)

public:
    SeparateArtistsModel(ArtistSeparation::Services services, SeparationInputs inputs, QObject* parent = nullptr);
    ~SeparateArtistsModel() override;

    QString names() const { return names_; }
    void setNames(const QString& names);
    QStringList suggestions() const { return suggestions_; }
    QString where() const;
    bool busy() const { return busy_; }
    QString error() const { return error_; }
    bool canSeparate() const { return !busy_ && list().size() >= 2; }
    QString separateLabel() const;

    // The names of the field, each once.
    QStringList list() const;
    // The names of a finished separation.
    const std::optional<QStringList>& result() const { return result_; }

    Q_INVOKABLE void separate();
    QCoro::Task<void> separating();
    QCoro::Task<void> readKnown();

Q_SIGNALS:
    void changed();
    // The separation is done: the dialog closes.
    void finished();

private:
    // Writes through the combined library, group by group; `written` gathers the changed ids
    // even when a later group fails.
    QCoro::Task<void> write(QStringList names, std::shared_ptr<QSet<QString>> written);
    QCoro::Task<void> keep(QStringList names);
    QCoro::Task<void> turnOff(QStringList names);
    QCoro::Task<std::optional<QString>> idNamed(QString name, bool keepAny);

    ArtistSeparation::Services services_;
    SeparationInputs inputs_;
    QString names_;
    QStringList suggestions_;
    bool busy_ = false;
    QString error_;
    std::optional<QStringList> result_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace app
