#pragma once

#include "app/playback/cover_copy.h"
#include "platform/media_controls.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace app {

class BookPlayer;
class PlayerService;

// Mirrors the player service in the desktop's media controls: the title, artist, album and art
// of what plays, its timeline and whether it plays, and the volume; their buttons and volume
// drive the service. A missing or failing facility is logged once and the player goes on
// without. The art is always a local file (see CoverCopy); a remote cover is shown once its copy
// is made. UI thread only.
class SystemMediaControls : public QObject {
    Q_OBJECT

public:
    using Make = std::function<std::unique_ptr<platform::MediaControls>()>;

    // Readies the desktop's facility once; a failure writes "SMTC init failed: " and the error.
    // True when it is ready.
    static bool initialize();

    // `coverFolder` holds the local copies of remote covers.
    explicit SystemMediaControls(PlayerService& service, QObject* parent = nullptr,
                                 const QString& coverFolder = CoverCopy::defaultFolder());
    ~SystemMediaControls() override;

    // The audiobook side, whose chapters name what plays while a book is loaded; it must outlive
    // this or be set back to none.
    void setBooks(const BookPlayer* books) { books_ = books; }

    // Makes the controls (the desktop's own unless `make` is given) and starts following the
    // service; only the volume is shown before the service next notifies. A failure writes
    // "SMTC unavailable: " and the error and leaves the controls out.
    void attachWindows(const Make& make = {});
    platform::MediaControls* controls() const { return controls_.get(); }

    // What is shown for a track: title, artist, album and album artist.
    struct Names {
        QString title;
        QString artist;
        QString album;
        QString albumArtist;
    };
    Names namesNow() const;

private:
    void onPressed(platform::MediaControls::Button button);
    void onPosition();
    void onChange();
    // Shows the metadata again with a local copy of the cover, unless something else is shown by then.
    QCoro::Task<void> showCopiedCover(QUrl source, QString key, platform::MediaControls::Metadata metadata,
                                      QString signature);

    PlayerService& service_;
    const BookPlayer* books_ = nullptr;
    CoverCopy covers_;
    std::unique_ptr<platform::MediaControls> controls_;
    std::optional<QString> shownId_;
    std::optional<QString> shownSignature_;
    std::optional<bool> lastPlaying_;
};

} // namespace app
