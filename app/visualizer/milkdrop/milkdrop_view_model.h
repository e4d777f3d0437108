#pragma once

#include "app/playback/player_service.h"
#include "app/visualizer/milkdrop/milkdrop_presets.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>
#include <optional>

namespace ks {
class ChannelMessenger;
}

namespace app {

class Scopeview;
class TrackPcm;

// What the Milkdrop view shows and does: one plug-in view made on the first layout, its texture
// kept in step with the view's size (held back until the size has been still for 150 ms), the
// library's current preset loaded whenever it changes, the playing track's samples sent every
// frame, presets that fail marked and passed, a change every 30 s with auto-next, and the
// picture faded in once the first preset runs. MilkdropView.qml shows it. UI thread only.
class MilkdropViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(app::MilkdropPresets* presets READ presets WRITE setPresets NOTIFY presetsChanged)
    Q_PROPERTY(bool autoNext READ autoNext WRITE setAutoNext NOTIFY autoNextChanged)
    Q_PROPERTY(app::PlayerService* player READ player WRITE setPlayer NOTIFY playerChanged)
    // The channels' messenger of the host (a ks::ChannelMessenger); without one there is no plug-in.
    Q_PROPERTY(QObject* messenger READ messenger WRITE setMessenger NOTIFY messengerChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(QString message READ message NOTIFY shownChanged)
    Q_PROPERTY(qint64 textureId READ textureId NOTIFY shownChanged)
    Q_PROPERTY(bool pictureShown READ pictureShown NOTIFY shownChanged)
    Q_PROPERTY(double blur READ blur NOTIFY shownChanged)
    Q_PROPERTY(double coverOpacity READ coverOpacity NOTIFY shownChanged)
    Q_PROPERTY(double loadingOpacity READ loadingOpacity NOTIFY shownChanged)
    Q_PROPERTY(bool disposed READ disposed NOTIFY shownChanged)

public:
    static constexpr int pixelBudget = 921'600;
    static constexpr int resizeDelayMs = 150;
    static constexpr int silenceFloats = 1470;
    static constexpr qint64 aheadUs = 80'000;
    static constexpr double longestGap = 0.25;
    static constexpr std::chrono::milliseconds revealAfter{3000};
    static constexpr std::chrono::milliseconds revealLength{1600};
    static constexpr std::chrono::seconds autoNextAfter{30};
    static const QString notAvailable; // "MilkDrop is not available on this system yet."

    explicit MilkdropViewModel(QObject* parent = nullptr);
    ~MilkdropViewModel() override;

    // The texture size for a view size and device pixel ratio: at most 921,600 pixels with even
    // sides of at least 2, the aspect kept, never scaled up.
    static QSize pixels(QSizeF size, double ratio);
    // Where the samples read at track time t begin, given where the last read ended: there when
    // t follows it within 0.25 s (no samples skipped), else 1/60 s before t.
    static double readFrom(std::optional<double> readUpTo, double t);

    MilkdropPresets* presets() const { return presets_; }
    void setPresets(MilkdropPresets* presets);
    bool autoNext() const { return autoNext_; }
    void setAutoNext(bool on);
    PlayerService* player() const { return player_; }
    void setPlayer(PlayerService* player);
    QObject* messenger() const;
    void setMessenger(QObject* messenger);
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool on);

    QString message() const { return message_.value_or(QString()); }
    qint64 textureId() const;
    bool pictureShown() const;
    double reveal() const;
    double blur() const;
    double coverOpacity() const;
    double loadingOpacity() const;

    // The view is in place: listens to the library, picks the first preset.
    Q_INVOKABLE void start();
    // The view's size after a layout, in logical pixels, with the device pixel ratio.
    Q_INVOKABLE void layout(double width, double height, double ratio);
    // One frame, at the time since the view started.
    void tick(std::chrono::microseconds elapsed);
    Q_INVOKABLE void tickMs(double elapsedMs) { tick(std::chrono::microseconds(qint64(elapsedMs * 1000))); }
    // The view goes: the plug-in view and the sample source with it.
    Q_INVOKABLE void dispose();

    Scopeview* scopeview() const { return view_.get(); }
    bool disposed() const { return disposed_; }
    std::optional<QSize> wantedSize() const { return wanted_; }
    std::optional<MilkdropPreset> shownPreset() const { return shown_; }
    qint64 pendingTicket() const { return pendingTicket_; }
    std::chrono::microseconds loadedAt() const { return loadedAt_; }
    // How many resizes and "addPcm" calls were sent, and the samples of the last one.
    int resizesSent() const { return resizesSent_; }
    int samplesSent() const { return samplesSent_; }
    const QList<float>& lastSamples() const { return lastSamples_; }
    std::optional<QSize> lastResize() const { return lastResize_; }
    // The start of the window read last, in track seconds.
    std::optional<double> lastReadFrom() const { return lastReadFrom_; }

Q_SIGNALS:
    void presetsChanged();
    void autoNextChanged();
    void playerChanged();
    void messengerChanged();
    void reduceMotionChanged();
    void shownChanged();

private:
    void want(QSize size);
    QCoro::Task<void> startView();
    void onPresets();
    QCoro::Task<void> loadCurrent();
    QCoro::Task<void> send(QList<float> samples);
    void checkStatus();
    void fail(const QString& text);
    void followTrack();
    QList<float> samplesNow();

    QPointer<MilkdropPresets> presets_;
    QMetaObject::Connection presetsConnection_;
    bool autoNext_ = true;
    QPointer<PlayerService> player_;
    QPointer<ks::ChannelMessenger> messenger_;
    bool reduceMotion_ = false;
    bool started_ = false;

    std::unique_ptr<Scopeview> view_;
    bool starting_ = false;
    std::optional<QString> message_;
    std::optional<QSize> wanted_;
    QTimer resizeTimer_;
    std::shared_ptr<TrackPcm> pcm_;
    std::optional<QString> trackId_;
    std::optional<double> readUpTo_;
    bool sending_ = false;
    std::optional<MilkdropPreset> shown_;
    qint64 pendingTicket_ = 0;
    bool loading_ = false;
    bool cutNext_ = true;
    std::chrono::microseconds loadedAt_{0};
    std::chrono::microseconds now_{0};
    bool disposed_ = false;
    std::optional<std::chrono::microseconds> revealStart_;
    // Still there after this object goes, for continuations that wake up later.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    int resizesSent_ = 0;
    int samplesSent_ = 0;
    QList<float> lastSamples_;
    std::optional<QSize> lastResize_;
    std::optional<double> lastReadFrom_;
};

} // namespace app
