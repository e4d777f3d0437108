#pragma once

#include "app/ui/fx/models/library_services.h"
#include "app/ui/library/common/library_context.h"

#include <functional>
#include <optional>

namespace app {

// The library screens' services as the shared item menus call them, over one view's context:
// playing goes through PlayActions, ratings through rateMenuEntry, "Found in…" and "Credits…"
// through the view's dialogs, pages through the view's navigation.
class LibraryActions : public LibraryServices {
public:
    explicit LibraryActions(LibraryContext context);
    LibraryActions(const LibraryActions&) = delete;
    LibraryActions& operator=(const LibraryActions&) = delete;

    // The context the actions run in; its menu context points back at these services.
    const LibraryContext& context() const { return context_; }

    void run(PlayAction action, TrackLoader loader, const QString& title, const std::optional<QString>& thumb,
             const QSet<QString>& picked, const std::optional<QString>& contextId = std::nullopt) override;
    FxMenuEntry radioEntry(const ks::RadioSeed& seed, const std::optional<ks::Track>& first,
                           const QString& shortcut) override;
    bool isBook(const ks::Album& album) override;
    std::optional<FxMenuEntry> shelfEntry(const ks::Album& album) override;
    FxMenuEntry playAsBookEntry(const ks::Album& album) override;
    void playBook(const ks::Album& album) override;
    FxMenuEntry rateEntry(const QStringList& ids, const QList<double>& ratings, const QString& shortcut) override;
    FxMenuEntry foundInEntry(const QString& title, const std::optional<QString>& albumId, const QStringList& trackIds,
                             const PageNavigator& navigator) override;
    std::optional<FxMenuEntry> creditsEntry(const ks::Track& track, const ArtistOpen& open) override;
    QCoro::Task<QList<ks::Track>> tracksOfArtist(ks::Artist artist) override;
    void openArtist(const ks::Artist& artist, const PageNavigator& navigator = {}) override;
    void goToAlbum(const PageNavigator& navigator, const ks::Album& album) override;
    QCoro::Task<std::optional<QString>> promptForName(QString title, QString initial) override;
    void undoToast(qint64 deadlineMs, const QString& message, std::function<void()> undo) override;

private:
    LibraryContext context_;
};

} // namespace app
