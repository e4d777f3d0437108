#pragma once

#include "ks_core/models/album.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <vector>

namespace app {

class CombinedBackend;

// The genres of all of one artist's albums at once: the genres the albums carry with how many
// albums carry each, taken off every album or added to every album, and one album edit for each
// album whose genres change. Genres are told apart by their genre key. UI thread only.
class ArtistGenresModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The genre dialog makes its model.")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString scope READ scope CONSTANT)
    // [{ key, name, kept, count, tip }] of the genres on the albums, most albums first.
    Q_PROPERTY(QVariantList present READ presentChips NOTIFY changed)
    // [{ key, name }] of the genres to add that no album carries yet.
    Q_PROPERTY(QVariantList added READ addedChips NOTIFY changed)
    Q_PROPERTY(QStringList suggestions READ suggestions NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    Q_PROPERTY(QString saveLabel READ saveLabel NOTIFY changed)

public:
    struct Services {
        std::function<CombinedBackend*()> library;
        std::function<void(const QSet<QString>&)> announce;
    };
    // One genre the albums carry.
    struct Present {
        QString key;
        QString name; // the spelling most albums carry
        int albums = 0;
    };

    ArtistGenresModel(Services services, QString artist, QList<ks::Album> albums, QStringList known,
                      QObject* parent = nullptr);
    ~ArtistGenresModel() override;

    static QString dialogFile();
    // Opens the dialog, or the "Editing not available" alert when a source of the albums cannot
    // change their genres: true once the dialog saved.
    static QCoro::Task<bool> show(Services services, std::function<QCoro::Task<QVariant>(QString, QVariantMap)> show,
                                  QList<ks::Album> albums, QString artist, QStringList known);

    QString title() const;
    QString scope() const;
    const std::vector<Present>& present() const { return present_; }
    QVariantList presentChips() const;
    QVariantList addedChips() const;
    QStringList suggestions() const;
    QString error() const { return error_; }
    bool saving() const { return saving_; }
    bool changedAny() const { return !takeOff_.isEmpty() || !toAdd_.empty(); }
    bool canSave() const { return changedAny() && !saving_; }
    QString saveLabel() const { return saving_ ? QStringLiteral("Saving…") : QStringLiteral("Save"); }
    // The keys every album carries after a save.
    QSet<QString> taken() const;
    // The album's genres after a save.
    QStringList newGenres(const ks::Album& album) const;
    bool saved() const { return saved_; }

    // A present genre: taken off every album, or kept again.
    Q_INVOKABLE void toggle(const QString& key);
    // A genre to add is no longer added.
    Q_INVOKABLE void drop(const QString& key);
    // The typed genre: false when its key is empty and nothing happened.
    Q_INVOKABLE bool add(const QString& text);
    Q_INVOKABLE void save();
    QCoro::Task<void> writeAll();

Q_SIGNALS:
    void changed();
    void finished();

private:
    const Present* presentFor(const QString& key) const;

    Services services_;
    QString artist_;
    QList<ks::Album> albums_;
    QStringList known_;
    std::vector<Present> present_;
    QSet<QString> takeOff_;
    std::vector<std::pair<QString, QString>> toAdd_; // key, name, in the order added
    QString error_;
    bool saving_ = false;
    bool saved_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace app
