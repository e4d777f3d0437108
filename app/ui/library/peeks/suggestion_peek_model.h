#pragma once

#include "app/suggestions/suggestion.h"
#include "app/ui/library/peeks/peek_previews.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace app {

class ApplePreviews;
class LibraryPages;
class PreviewPlayer;
class SuggestionFinder;

// The peek of a suggested artist: its top album (or, without one, the artist's popular tracks)
// with the listed tracks and, where the Apple store has them, 30-second previews on the preview
// player. The listing is read once the card is made (`load`), from Apple first and else from
// MusicBrainz. When the card goes, the preview it started is stopped, provided the player still
// plays it then; a preview another view started is left alone. UI thread only.
class SuggestionPeekModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("app/ui/library/common/library_pages.h")
    Q_PROPERTY(QVariantMap suggestion READ suggestionMap WRITE setSuggestion NOTIFY inputsChanged)
    Q_PROPERTY(QObject* finder READ finderObject WRITE setFinder NOTIFY inputsChanged)
    Q_PROPERTY(QObject* previews READ previewsObject WRITE setPreviews NOTIFY inputsChanged)
    Q_PROPERTY(QObject* player READ playerObject WRITE setPlayer NOTIFY inputsChanged)
    // For the toasts.
    Q_PROPERTY(LibraryPages* pages READ pages WRITE setPages NOTIFY inputsChanged)
    Q_PROPERTY(QString title READ title NOTIFY inputsChanged)
    Q_PROPERTY(QString line READ line NOTIFY changed)
    Q_PROPERTY(QString cover READ cover NOTIFY inputsChanged)
    // "loading", "failed", "empty" or "ready".
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // {number, name, duration, hasPreview, playing, loading} per listed track.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(double listHeight READ listHeight NOTIFY changed)
    Q_PROPERTY(bool hasAppleMusic READ hasAppleMusic NOTIFY changed)

public:
    static constexpr double rowHeight = 40;
    static constexpr double mostRows = 8.5;
    static constexpr double inset = 8;
    static constexpr int failedToastMs = 4000;

    explicit SuggestionPeekModel(QObject* parent = nullptr);
    // The card goes: its own preview stops.
    ~SuggestionPeekModel() override;

    QVariantMap suggestionMap() const;
    void setSuggestion(const QVariantMap& suggestion);
    void setSuggestion(Suggestion suggestion);
    QObject* finderObject() const;
    void setFinder(QObject* finder);
    QObject* previewsObject() const;
    void setPreviews(QObject* previews);
    QObject* playerObject() const;
    void setPlayer(QObject* player);
    LibraryPages* pages() const { return pages_; }
    void setPages(LibraryPages* pages) {
        pages_ = pages;
        Q_EMIT inputsChanged();
    }

    QString title() const;
    QString line() const;
    QString cover() const;
    QString state() const;
    QString errorText() const { return error_.value_or(QString()); }
    QVariantList rows() const;
    static double listHeightFor(qsizetype tracks) { return std::min(double(tracks), mostRows) * rowHeight + 2 * inset; }
    double listHeight() const { return listHeightFor(listing_ ? listing_->tracks.size() : 0); }
    bool hasAppleMusic() const { return listing_ && listing_->appleMusicUrl && isWebAddress(*listing_->appleMusicUrl); }
    const std::optional<AlbumListing>& listing() const { return listing_; }

    // What the number cell of each track shows: "<disc>-<track>" on an album with more than one
    // disc, else the track number, else the row's place counted from 1.
    static QStringList numberLabels(const QList<ListedTrack>& tracks);

    // Reads the listing (again after a failure: "Try again").
    Q_INVOKABLE void load();
    // Starts or stops the preview of a row.
    Q_INVOKABLE void toggle(int row);
    Q_INVOKABLE void openAppleMusic() const;
    // The card is closing: its own preview stops right after the work under way.
    Q_INVOKABLE void release() { previews_.release(); }

Q_SIGNALS:
    void inputsChanged();
    void changed();
    void rowsChanged();

private:
    QCoro::Task<std::optional<AlbumListing>> read();
    QCoro::Task<void> play(QString address);
    void toast(const QString& text) const;

    Suggestion suggestion_;
    QPointer<SuggestionFinder> finder_;
    QPointer<ApplePreviews> previewsSource_;
    QPointer<PreviewPlayer> player_;
    QPointer<LibraryPages> pages_;
    bool loading_ = false;
    quint64 loads_ = 0; // which load is the current one
    std::optional<AlbumListing> listing_;
    std::optional<QString> error_;
    PeekPreviews previews_;
};

} // namespace app
