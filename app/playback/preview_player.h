#pragma once

#include "app/playback/aulo_preview_engine.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

namespace app {

class PlayerService;

// Plays short previews (the clips of the suggestion views) on a player of its own beside the
// main one, keeping the two apart: a preview pauses the main player and resumes it when it ends
// (a chain of previews resumes once, after the last); starting the main player stops the preview;
// the preview follows the main volume. `changed` tells what a view shows. UI thread only.
class PreviewPlayer final : public QObject {
    Q_OBJECT

public:
    struct Preview {
        QString url;
    };

    // The service must outlive the preview player.
    explicit PreviewPlayer(PlayerService& service, QObject* parent = nullptr);
    ~PreviewPlayer() override;

    // Fails when the engine cannot play it, after the preview has been finished.
    QCoro::Task<void> play(QString key, Preview preview);
    // Stops the preview and resumes the main player when the preview paused it.
    QCoro::Task<void> stop();
    bool isFor(const QString& key) const { return preview_ && key_ == key; }
    bool loading() const { return loading_; }
    std::optional<QString> key() const { return key_; }
    std::optional<double> lastVolume() const { return lastVolume_; }
    QCoro::Task<void> dispose();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> finish(bool resume);
    void mainChanged();
    double volumeNow() const;

    PlayerService& service_;
    AuloPreviewEngine engine_;
    std::optional<Preview> preview_;
    std::optional<QString> key_;
    bool loading_ = false;
    bool resumeMain_ = false;
    bool pausingMain_ = false;
    std::optional<double> lastVolume_;
    quint64 generation_ = 0; // which preview is set, so that a later play or stop wins
};

} // namespace app
