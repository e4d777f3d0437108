#pragma once

#include "ks_core/models/album.h"
#include "ks_core/models/album_match.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace app {

class CombinedBackend;

// The fix-match dialog: the album's source is asked for the releases it could be matched to (by
// the Album and Artist fields), the user picks one and the source applies it, filing the album
// under the match's artist. Every apply, good or failed, makes every view reload. UI thread only.
class FixMatchModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The fix-match dialog makes its model.")
    Q_PROPERTY(QString explanation READ explanation CONSTANT)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY fieldsChanged)
    Q_PROPERTY(QString artist READ artist WRITE setArtist NOTIFY fieldsChanged)
    // "searching", "failed", "empty" or "list".
    Q_PROPERTY(QString results READ results NOTIFY changed)
    // [{ title, detail, score }] of the matches, in the source's order.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(int chosen READ chosen NOTIFY changed)
    Q_PROPERTY(QString searchFailure READ searchFailure NOTIFY changed)
    Q_PROPERTY(QString applyFailure READ applyFailure NOTIFY changed)
    Q_PROPERTY(bool searching READ searching NOTIFY changed)
    Q_PROPERTY(bool applying READ applying NOTIFY changed)
    Q_PROPERTY(bool canApply READ canApply NOTIFY changed)
    Q_PROPERTY(QString applyLabel READ applyLabel NOTIFY changed)

public:
    enum class Applied { none, moved, notYet };

    struct Services {
        std::function<CombinedBackend*()> library;
        // Tells every view to read the whole library again.
        std::function<void()> reloadAll;
        // A short message that closes by itself; none where there is no message area.
        std::function<void(const QString&)> tell;
    };

    FixMatchModel(Services services, ks::Album album, QObject* parent = nullptr);
    ~FixMatchModel() override;

    static QString dialogFile();
    static QString noMatches();
    // Opens the dialog over the album: true once a match was applied.
    static QCoro::Task<bool> show(Services services, std::function<QCoro::Task<QVariant>(QString, QVariantMap)> show,
                                  ks::Album album);
    // The first line of a match, its second (empty: none) and its score ("87% match" or empty).
    static QString rowTitle(const ks::AlbumMatch& match);
    static QString rowDetail(const ks::AlbumMatch& match);
    static QString rowScore(const ks::AlbumMatch& match);

    QString explanation() const;
    QString title() const { return title_; }
    void setTitle(const QString& title);
    QString artist() const { return artist_; }
    void setArtist(const QString& artist);
    QString results() const;
    QVariantList rows() const;
    int chosen() const { return chosen_; }
    QString searchFailure() const { return searchError_ ? QStringLiteral("Search failed: ") + *searchError_ : QString(); }
    QString applyFailure() const {
        return applyError_ ? QStringLiteral("Could not fix the match: ") + *applyError_ : QString();
    }
    bool searching() const { return searching_; }
    bool applying() const { return applying_; }
    bool canApply() const { return chosen_ >= 0 && !applying_; }
    QString applyLabel() const {
        return applying_ ? QStringLiteral("Plex is updating the album…") : QStringLiteral("Fix match");
    }
    Applied applied() const { return applied_; }
    // The message after a match the source took without moving the album yet.
    QString notYetText() const;

    Q_INVOKABLE void search();
    Q_INVOKABLE void choose(int row);
    Q_INVOKABLE void apply();
    QCoro::Task<void> begin();
    QCoro::Task<void> searchOnce();
    QCoro::Task<void> applyChosen();

Q_SIGNALS:
    void changed();
    void fieldsChanged();
    // Applied: the dialog closes.
    void finished();

private:
    QString sourceName() const;

    Services services_;
    ks::Album album_;
    QString title_;
    QString artist_;
    std::optional<QList<ks::AlbumMatch>> matches_;
    int chosen_ = -1;
    std::optional<QString> searchError_;
    std::optional<QString> applyError_;
    bool searching_ = true;
    bool applying_ = false;
    Applied applied_ = Applied::none;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace app
