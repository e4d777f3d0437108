#pragma once

#include "app/ui/fx/models/library_services.h"

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace app {

class ArtistBackgrounds;
class CombinedBackend;
class RatingsStore;

// The editors the item menus and pages open: the metadata editor for one track, one album or one
// artist, shown as a dialog in the window of the view that asked; the editors this version does
// not have yet (several tracks at once, fix match, separation, merging, deleting)
// say so, as before.
class MetadataEditors : public ItemEditors {
public:
    struct Services {
        std::function<CombinedBackend*()> library; // none while no source is open
        RatingsStore* ratings = nullptr;
        ArtistBackgrounds* backgrounds = nullptr;
        // Tells every view that these items changed.
        std::function<void(const QSet<QString>&)> announce;
        std::function<QSet<QString>()> bookLibraries;
        // Opens a dialog (a "qrc:" QML file whose root offers `open(anchor)`) with those
        // properties in the asking view's window; answers the value it closed with.
        std::function<QCoro::Task<QVariant>(QString file, QVariantMap properties)> show;
        // A question with "Cancel" and a primary button: true when the primary was pressed.
        std::function<QCoro::Task<bool>(QString title, QString text, QString primary)> ask;
        std::function<void(const QString&)> tell;
        // Shows the smart-playlist editor over a playlist and its rules: the playlist it saved.
        std::function<QCoro::Task<std::optional<ks::Playlist>>(ks::Playlist, SmartRules)> smartEditor;
    };

    explicit MetadataEditors(Services services);
    ~MetadataEditors() override;

    static QString dialogFile();

    void editMetadata(const QString& heading, ks::ItemKind kind, const QList<EditTarget>& targets) override;
    QCoro::Task<std::optional<ks::MetadataValues>> showEditMetadata(QString heading, ks::ItemKind kind,
                                                                    QList<EditTarget> targets,
                                                                    QList<EditTarget> tracks) override;
    void mergeAlbums(const ks::Album& album, const QList<ks::Album>& others,
                     std::function<void(const QString&)> onMerged) override;
    void editAlbum(const ks::Album& album) override;
    void editAlbumTracks(const ks::Album& album) override;
    void fixMatch(const ks::Album& album) override;
    QList<FxMenuEntry> separateArtistEntries(const ks::Artist& artist) override;
    QCoro::Task<std::optional<ks::Playlist>> editSmartRules(ks::Playlist playlist, SmartRules rules) override;
    void deleteFiles(const QList<ks::Track>& tracks, std::function<void()> onEdited) override;

private:
    QCoro::Task<void> openAlbum(ks::Album album, bool tracksOnly);

    Services services_;
    UnavailableEditors missing_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace app
