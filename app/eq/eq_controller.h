#pragma once

#include "app/eq/eq_band.h"
#include "app/eq/eq_capabilities.h"
#include "app/eq/eq_chain.h"
#include "app/eq/eq_correction.h"
#include "app/eq/eq_output.h"
#include "app/eq/eq_output_watcher.h"
#include "app/eq/eq_profile.h"
#include "app/state/insertion_map.h"
#include "ks_core/base/clock.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <vector>

namespace app {

class EqEngine;
class Preferences;

enum class EqView { parametric, graphic };
QString toString(EqView view);

// The layer of a profile being edited: its own bands, or the bands of its correction.
enum class EqLayer { preset, correction };

// The one store of the equalizer: whether it is on, one profile per output device, the user's
// presets and corrections, how the panel shows them, and the undo history of every output. It
// keeps all but the history in the preference "eq.v1", written 400 ms after the last change.
// Every change re-applies the sound through the engine and notifies `changed`. UI thread only.
class EqController final : public QObject {
    Q_OBJECT

public:
    static constexpr const char* storeKey = "eq.v1";
    static constexpr const char* unreadKey = "eq.v1.unread";
    static constexpr qint64 saveDelayMs = 400;
    static constexpr qint64 mergeWindowUs = 800'000;
    static constexpr int historyLimit = 200;
    static constexpr qsizetype maxEditedBands = 24;
    static constexpr int recentLimit = 5;

    // Reads "eq.v1" (keeping what it cannot read under "eq.v1.unread"), takes the watcher's
    // output as the one in use, follows its changes and applies the sound once. Writes nothing
    // but "eq.v1.unread". The clock times the save and the merging of undo steps.
    EqController(Preferences& preferences, EqCapabilities capabilities, EqEngine& engine, EqOutputWatcher& watcher,
                 ks::Clock& clock = ks::Clock::system());
    ~EqController() override;

    // The sentence to show once when the stored settings were damaged, else none.
    const std::optional<QString>& loadNotice() const { return loadNotice_; }

    nlohmann::ordered_json toJson() const;
    // Writes "eq.v1" now, in place of a pending delayed save.
    QCoro::Task<void> save();
    // Stops following the outputs, stops the watcher and writes "eq.v1". For the end of the program.
    QCoro::Task<void> close();

    const EqCapabilities& capabilities() const { return capabilities_; }
    // The clock of the save and of undo merging, for views that time gestures on the same clock.
    ks::Clock& clock() const { return clock_; }

    // Remembered view and window state.
    bool on() const { return on_; }
    EqView view() const { return view_; }
    int graphicCount() const { return graphicCount_; }
    int scale() const { return scale_; }
    bool spectrumBefore() const { return spectrumBefore_; }
    bool spectrumAfter() const { return spectrumAfter_; }
    bool playerBarButton() const { return playerBarButton_; }
    bool poppedOut() const { return poppedOut_; }
    bool trayOpen() const { return trayOpen_; }
    std::optional<QPointF> windowAt() const { return windowAt_; }
    std::optional<QSizeF> windowGrow() const { return windowGrow_; }
    QStringList pinnedHeadphones() const { return pinned_; }

    void setView(EqView view);
    void setScale(int scale);
    void setPlayerBarButton(bool shown);
    void setPoppedOut(bool out);
    void setWindowAt(double x, double y);
    void setWindowGrow(double width, double height);
    void setTrayOpen(bool open);
    void setPinned(const QString& model, bool pinned);

    // On, bypass and solo.
    void setOn(bool on);
    void toggle();
    bool bypassHeld() const { return bypassHeld_; }
    void holdBypass(bool held);
    std::optional<int> solo() const { return solo_; }
    void setSolo(std::optional<int> index);

    // Outputs and layers.
    const EqOutput& inUse() const { return inUse_; }
    const EqProfile& profileFor(const QString& outputId) const;
    const EqOutput& editing() const;
    bool editingAnother() const;
    // The output in use first, then every other known output in the order they became known.
    QList<EqOutput> outputs() const;
    void editOutput(const QString& outputId);
    EqLayer layer() const;
    void setLayer(EqLayer layer);
    const EqProfile& editedProfile() const { return profileFor(editing().id); }
    // The bands of the layer being edited.
    QList<EqBand> editedBands() const;
    bool showsPoints() const { return view_ == EqView::parametric || layer() == EqLayer::correction; }

    // Bands of the edited layer.
    std::optional<int> addBand(const EqBand& band);
    void updateBand(int index, const EqBand& band);
    void removeBand(int index);

    // Graphic equalizer.
    void makeGraphic();
    void setGraphicCount(int count);

    // Presets.
    static const QStringList& builtInPresetNames();
    QList<std::pair<QString, QList<EqBand>>> userPresets() const;
    bool isUserPreset(const QString& name) const { return userPresets_.contains(name); }
    std::optional<QList<EqBand>> presetBands(const QString& name) const;
    bool isModified() const;
    QStringList recentPresets() const;
    void applyPreset(const QString& name);
    void revert();
    void savePreset(const QString& name);
    void renamePreset(const QString& from, const QString& to);
    void deletePreset(const QString& name);
    // Puts a deleted user preset back at its place in the list (the end when the list is now
    // shorter); nothing when a preset of that name exists again.
    void restorePreset(const QString& name, const QList<EqBand>& bands, int place);

    // Corrections.
    QList<EqCorrection> userCorrections() const;
    bool isUserCorrection(const std::optional<EqCorrection>& correction) const;
    bool correctionModified() const;
    void setCorrection(std::optional<EqCorrection> correction);
    // Makes it the correction of that output's profile, as an undoable step of that output, also
    // when another output is edited by now.
    void setCorrectionOf(const QString& outputId, EqCorrection correction);
    void pickCorrection(const QString& name);
    void setCorrectionOn(bool on);
    void saveCorrectionAs(const QString& name);
    void saveCorrection();
    void revertCorrection();
    void deleteCorrection(const QString& name);
    // Puts a deleted user correction back at its place in the list (the end when the list is now
    // shorter); nothing when a correction of that name exists again.
    void restoreCorrection(const EqCorrection& correction, int place);

    // History of the edited output.
    bool canUndo() const;
    bool canRedo() const;
    void undo();
    void redo();

    // Preamp of the edited profile: by hand in 0.5 dB steps within ±12 dB, or Auto.
    double preampDb() const;
    void setPreampDb(double db);
    void setPreampAuto(bool automatic);
    // The preamp the profile plays with on that output: its own when by hand; when Auto, the
    // value now gliding for the profile in use, else the automatic target.
    double preampFor(const EqProfile& profile, const QString& outputId) const;

    // Levelling of the current track and the peaks measured of it. Nothing here is saved.
    static constexpr qint64 glideTickMs = 20;
    // From the player on each of its changes: the current track (none when nothing plays), how
    // far its levelled peak stays below full scale, and its levelling gain.
    void setHeadroom(const std::optional<QString>& trackId, double headroomDb, double levelDb);
    // The track scan measures only while the equalizer is on and the profile in use is on Auto.
    bool scanWanted() const;
    std::optional<EqProfile> scanProfile() const;
    bool hasScanned(const EqProfile& profile) const;
    bool hasEstimated(const EqProfile& profile) const;
    // Results of the track scan, in dBFS; ignored for a track that is not the current one.
    void setScanned(const QString& trackId, const EqProfile& profile, double wholePeakDb, double quickPeakDb,
                    double trackPeakDb);
    void setEstimated(const QString& trackId, const EqProfile& profile, double quickPeakDb);
    const std::optional<QString>& headroomTrack() const { return trackId_; }
    double room() const { return room_; }
    // The levelling cut the sound uses now, and the Auto preamp gliding for the profile in use.
    std::optional<double> levelGlide() const { return levelGlide_; }
    std::optional<double> preampGlide() const { return preampGlide_; }
    bool gliding() const { return glideTimer_->isActive(); }

    // What the sound plays with: none while the equalizer is off.
    std::optional<EqChainRequest> chainRequest() const;
    EqChain chain() const;

Q_SIGNALS:
    void changed();

private:
    using ProfileRef = std::shared_ptr<const EqProfile>;

    struct Step {
        ProfileRef before;
        ProfileRef after;
        EqView view;
        EqLayer layer;
        int countBefore;
        int countAfter;
        std::optional<QString> merge;
        qint64 atUs;
        quint64 serial;
    };

    void load();
    void keepUnreadable(const QString& text, const QString& reason);
    void rememberOutput(const EqOutput& output);
    void outputChanged(const EqOutput& output);

    void changedStep(bool save = true);
    void follow();
    void glideStep();
    bool settled() const;
    double autoFor(const EqProfile& profile, const QString& outputId) const;
    std::optional<double> peakFor(const EqProfile& profile) const;
    const EqProfile& inUseProfile() const { return profileFor(inUse_.id); }
    void scheduleSave();
    void apply();
    void setBands(QList<EqBand> bands, const std::optional<QString>& merge = std::nullopt,
                  std::optional<int> countBefore = std::nullopt);
    void setProfile(EqProfile profile, const std::optional<QString>& merge = std::nullopt,
                    std::optional<int> countBefore = std::nullopt, bool step = true);
    void setProfileOf(const QString& outputId, EqProfile profile, const std::optional<QString>& merge,
                      std::optional<int> countBefore, bool step);
    void recordStep(const QString& outputId, ProfileRef before, ProfileRef after, const std::optional<QString>& merge,
                    int countBefore);
    void travel(bool back);
    void markUsed(const QString& name);
    void clearSoloIfStale();
    ProfileRef storedProfile(const QString& outputId) const;
    static bool same(const ProfileRef& a, const ProfileRef& b);

    Preferences& preferences_;
    EqCapabilities capabilities_;
    EqEngine& engine_;
    QPointer<EqOutputWatcher> watcher_; // owned by the caller, which may let it go first
    ks::Clock& clock_;
    std::unique_ptr<ks::ClockTimer> saveTimer_;
    QMetaObject::Connection watching_;
    std::optional<QString> loadNotice_;

    bool on_ = false;
    InsertionMap<QString, EqOutput> known_;
    QHash<QString, ProfileRef> profiles_;
    InsertionMap<QString, QList<EqBand>> userPresets_;
    InsertionMap<QString, EqCorrection> userCorrections_;
    EqView view_ = EqView::parametric;
    int graphicCount_ = 10;
    int scale_ = 12;
    bool spectrumBefore_ = true;
    bool spectrumAfter_ = true;
    bool playerBarButton_ = true;
    bool poppedOut_ = false;
    bool trayOpen_ = false;
    std::optional<QPointF> windowAt_;
    std::optional<QSizeF> windowGrow_;
    QStringList recent_;
    QStringList pinned_;

    EqOutput inUse_;
    std::optional<QString> editingId_;
    EqLayer wantedLayer_ = EqLayer::preset;
    std::optional<int> solo_;
    bool bypassHeld_ = false;
    QHash<QString, std::vector<Step>> undo_;
    QHash<QString, std::vector<Step>> redo_;
    std::optional<quint64> lastStep_; // the serial of the step later edits may merge into
    quint64 nextSerial_ = 0;

    std::unique_ptr<ks::ClockTimer> glideTimer_;
    std::optional<QString> trackId_;
    double room_ = 0;  // dB below full scale of the levelled track peak, in 0.1 dB steps
    double level_ = 0; // the levelling gain of the track; only a cut counts here
    std::optional<double> levelGlide_;
    std::optional<double> preampGlide_;
    std::optional<double> lastManual_;
    std::optional<double> trackPeak_;      // dBFS of the track without the equalizer
    QHash<QString, double> scanned_;       // whole-track peaks after the equalizer, by curve key
    QHash<QString, double> estimated_;     // quick estimates, by curve key
    std::optional<double> peakNow_;
    double scanOffset_ = 0; // how far the whole-track peak exceeded the quick measure
};

} // namespace app
