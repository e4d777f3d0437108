/*
 * Turns the exclusive-output switch and the players' output reports into a mode, messages to the
 * user and a verdict on whether the sound arrives unchanged. A change of the switch is written to
 * the setting and comes back through its changed signal, which is where it is applied. Each report
 * updates the list that the mode and the verdict are read from, and may start a delayed check that
 * pauses playback if there is still no device.
 */
#include "aulo_mevik/exclusive_output.h"

#include "aulo_mevik/aulo_mevik.h"

namespace aulo {
namespace {

// The %1 in both texts is filled by device(). This one leaves playback running; the other is
// followed by a pause.
const QString sharing = QStringLiteral(
    "Another program is using %1 by itself, so Kestrand is sharing it through Windows for now. It asks again the "
    "next time you press play.");
const QString blocked = QStringLiteral(
    "Another program is using %1 by itself, so Kestrand can\u2019t play through it. Close that program, then press "
    "play.");

} // namespace

QString toString(OutputMode mode) {
    switch (mode) {
    case OutputMode::Off: return QStringLiteral("OutputMode.off");
    case OutputMode::Waiting: return QStringLiteral("OutputMode.waiting");
    case OutputMode::Exclusive: return QStringLiteral("OutputMode.exclusive");
    case OutputMode::Refused: return QStringLiteral("OutputMode.refused");
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can point
    // out an enumerator that was added but not handled.
    return QStringLiteral("OutputMode.off");
}

ExclusiveOutput::ExclusiveOutput(ExclusiveSetting* setting, MevikOutputEngine* engine,
                                 std::function<QString()> deviceName, std::function<void()> pause,
                                 std::function<void(const QString&)> say, ks::Clock& clock, QObject* parent)
    : QObject(parent),
      setting_(setting),
      engine_(engine),
      deviceName_(std::move(deviceName)),
      pause_(std::move(pause)),
      say_(std::move(say)),
      clock_(clock) {
    reportSubscription_ = connect(engine_, &MevikOutputEngine::reported, this, &ExclusiveOutput::onReport);
    settingSubscription_ = connect(setting_, &ExclusiveSetting::changed, this, &ExclusiveOutput::settingsChanged);
    // Applies the stored switch at once. lastApplied_ is still empty, so this first call goes
    // through even when the switch is off.
    settingsChanged();
}

ExclusiveOutput::~ExclusiveOutput() { dispose(); }

bool ExclusiveOutput::on() const { return setting_->exclusiveOutput(); }

void ExclusiveOutput::toggle() { setOn(!on()); }

// Only writes the setting; the effect depends on its changed signal, which leads to
// settingsChanged.
void ExclusiveOutput::setOn(bool value) { setting_->setExclusiveOutput(value); }

void ExclusiveOutput::settingsChanged() {
    const bool value = on();
    if (lastApplied_ == value) return;
    lastApplied_ = value;
    // Forgetting who was told lets the sharing message appear again after the switch is turned off
    // and on.
    told_.clear();
    // The task is not awaited. A QCoro task starts at once, so the value is stored before this
    // returns, while the players may still be changing over when changed() is emitted.
    AuloMevik::setExclusiveOutput(value);
    Q_EMIT changed();
}

void ExclusiveOutput::onReport(const OutputReport& report) {
    auto found = std::find_if(reports_.begin(), reports_.end(),
                              [&](const auto& entry) { return entry.first == report.playerId; });
    // A report stays while its player has a device or is playing; a stopped player without one
    // drops out. Updating in place keeps the order of first reports, and a player that comes back
    // after dropping out goes to the end.
    if (!report.device.isEmpty() || report.playing) {
        if (found == reports_.end())
            reports_.emplace_back(report.playerId, report);
        else
            found->second = report;
    } else if (found != reports_.end()) {
        reports_.erase(found);
    }
    if (on() && report.playing) {
        // Between two outputs the device is empty: only a device that is open is being shared.
        if (report.refused && !report.device.isEmpty() && !report.noDevice() && !told_.contains(report.playerId)) {
            told_.insert(report.playerId);
            say_(sharing.arg(device()));
        }
        // A missing device may be only a passing gap, so it gets 600 ms to appear. One check runs
        // at a time for all players, and later reports do not restart it.
        if (report.noDevice() && !timer_) {
            timer_ = clock_.makeTimer();
            const QString playerId = report.playerId;
            timer_->onTimeout = [this, playerId] { stillBlocked(playerId); };
            timer_->start(waitMs);
        }
    }
    // A report without a refusal makes the message due again: while playing on an open device,
    // refused, refused, accepted, refused gives two messages, not three.
    if (!report.refused) told_.remove(report.playerId);
    Q_EMIT changed();
}

void ExclusiveOutput::stillBlocked(const QString& playerId) {
    // The timer may be the one calling: let it go only after this call.
    auto finished = std::move(timer_);
    if (!on()) return;
    auto found = std::find_if(reports_.begin(), reports_.end(),
                              [&](const auto& entry) { return entry.first == playerId; });
    // Things may have changed during the wait: the player may have dropped out, stopped or got its
    // device, and then nothing is said or paused.
    if (found == reports_.end() || !found->second.playing || !found->second.noDevice()) return;
    say_(blocked.arg(device()));
    pause_();
    (void)finished;
}

QString ExclusiveOutput::device() const {
    // An unset hook and a blank name both fall back to a general wording, so the messages have no
    // gap.
    const QString name = deviceName_ ? deviceName_().trimmed() : QString();
    return name.isEmpty() ? QStringLiteral("your speakers or DAC") : name;
}

std::optional<OutputReport> ExclusiveOutput::now() const {
    if (reports_.empty()) return std::nullopt;
    for (const auto& [id, report] : reports_)
        if (report.playing) return report;
    // With nothing playing, this is the player that joined the list last, not necessarily the one
    // that reported last.
    return reports_.back().second;
}

OutputMode ExclusiveOutput::mode() const {
    if (!on()) return OutputMode::Off;
    const auto report = now();
    if (!report || !report->playing) return OutputMode::Waiting;
    // Refusal is tested first, so a report that carries both flags counts as refused.
    if (report->refused) return OutputMode::Refused;
    if (report->exclusive) return OutputMode::Exclusive;
    return OutputMode::Waiting;
}

std::optional<int> ExclusiveOutput::intBits(const std::optional<QString>& format) {
    if (!format) return std::nullopt;
    QString name = *format;
    // A trailing p marks the planar layout, which has the same sample width: s16p becomes s16 and
    // gives 16. Float formats match no name below and give none.
    if (name.endsWith(QLatin1Char('p'))) name.chop(1);
    if (name == QLatin1String("u8")) return 8;
    if (name == QLatin1String("s16")) return 16;
    if (name == QLatin1String("s24")) return 24;
    if (name == QLatin1String("s32")) return 32;
    if (name == QLatin1String("s64")) return 64;
    return std::nullopt;
}

bool ExclusiveOutput::untouched(const OutputReport& report) {
    const auto in = intBits(report.sourceFormat);
    const auto out = intBits(report.outputFormat);
    // The source rate must be known, since two empty values would compare equal. A wider output
    // loses nothing: 16 bits into 24 pass, 24 into 16 fail.
    return report.exclusive && !report.filters && report.volume == 100 && report.sourceRate &&
           report.sourceRate == report.outputRate && in && out && *out >= *in;
}

bool ExclusiveOutput::bitPerfect() const {
    const auto report = now();
    return report && mode() == OutputMode::Exclusive && untouched(*report);
}

QStringList ExclusiveOutput::whyNotBitPerfect(double userVolume) const {
    const auto report = now();
    if (!report || !report->playing || bitPerfect()) return {};
    if (!on())
        return {QStringLiteral("Windows mixes it with other apps\u2019 sound and can change it. Turn on exclusive mode "
                               "to send it untouched.")};
    // With the switch off or the device shared, one reason stands for all; the details below are
    // gathered only for an exclusive output.
    if (report->refused || !report->exclusive)
        return {QStringLiteral("Another app is using your speakers or DAC, so Windows is mixing the sound.")};
    QStringList reasons;
    const auto in = intBits(report->sourceFormat);
    const auto out = intBits(report->outputFormat);
    if (report->sourceFormat && !in)
        reasons << QStringLiteral("This song is a compressed file, like an MP3, so there\u2019s no exact original to send.");
    if (report->filters) reasons << QStringLiteral("The equalizer is changing the sound.");
    // A user volume of 1.0 rules out the user's own control as the cause: a reported volume of 80
    // is put down to leveling at 1.0, and to the volume at 0.8.
    if (report->volume != 100)
        reasons << (userVolume >= 1.0 ? QStringLiteral("Leveling is turning this song up or down.")
                                      : QStringLiteral("The volume isn\u2019t all the way up."));
    if (report->sourceRate && report->outputRate && *report->sourceRate != *report->outputRate)
        reasons << QStringLiteral("Your speakers or DAC can\u2019t play this song\u2019s sample rate, so it\u2019s converted.");
    if (in && out && *out < *in)
        reasons << QStringLiteral("Your speakers or DAC can\u2019t take this song\u2019s bit depth, so it\u2019s cut down.");
    // Covers what no test above names: a 16-bit source sent to a float output, at equal rates and
    // volume 100, is not untouched yet gives no other reason.
    if (reasons.isEmpty()) reasons << QStringLiteral("The sound is converted on its way to your speakers or DAC.");
    return reasons;
}

QList<OutputReport> ExclusiveOutput::reports() const {
    QList<OutputReport> out;
    for (const auto& [id, report] : reports_) out << report;
    return out;
}

void ExclusiveOutput::dispose() {
    // The destructor calls this too, so a second run must do nothing. Dropping the timer cancels a
    // pending check, whose callback uses this object.
    if (disposed_) return;
    disposed_ = true;
    timer_.reset();
    disconnect(reportSubscription_);
    disconnect(settingSubscription_);
}

} // namespace aulo
