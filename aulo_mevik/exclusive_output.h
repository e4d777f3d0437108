#pragma once

#include "aulo_mevik/output_report.h"
#include "ks_core/base/clock.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace aulo {

enum class OutputMode { Off, Waiting, Exclusive, Refused };
QString toString(OutputMode mode); // "OutputMode.off", ...

// The switch "output.exclusive" as the exclusive output reads and writes it; the settings store
// stands behind it.
class ExclusiveSetting : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool exclusiveOutput() const = 0;
    virtual void setExclusiveOutput(bool on) = 0; // stores it and emits changed

Q_SIGNALS:
    void changed();
};

// Follows the exclusive-output switch, collects every player's output reports, tells the user
// when another program holds the device, pauses when the device cannot be opened at all, and
// judges whether the sound reaches the device untouched.
class ExclusiveOutput : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 waitMs = 600; // the delay of the still-blocked check

    ExclusiveOutput(ExclusiveSetting* setting, MevikOutputEngine* engine, std::function<QString()> deviceName,
                    std::function<void()> pause, std::function<void(const QString&)> say,
                    ks::Clock& clock = ks::Clock::system(), QObject* parent = nullptr);
    ~ExclusiveOutput() override;

    void toggle();
    void setOn(bool on);

    // The report that matters: the first playing one, else the last; none without reports.
    std::optional<OutputReport> now() const;
    OutputMode mode() const;
    bool bitPerfect() const;
    // The reasons, possibly none, why the sound is not sent untouched; `userVolume` is the user's
    // volume of the player (1.0 all the way up).
    QStringList whyNotBitPerfect(double userVolume = 1.0) const;

    static bool untouched(const OutputReport& report);
    static std::optional<int> intBits(const std::optional<QString>& format);

    QList<OutputReport> reports() const;

    void dispose();

Q_SIGNALS:
    void changed();

private:
    void settingsChanged();
    void onReport(const OutputReport& report);
    void stillBlocked(const QString& playerId);
    QString device() const;
    bool on() const;

    ExclusiveSetting* setting_;
    MevikOutputEngine* engine_;
    std::function<QString()> deviceName_;
    std::function<void()> pause_;
    std::function<void(const QString&)> say_;
    ks::Clock& clock_;
    QMetaObject::Connection reportSubscription_;
    QMetaObject::Connection settingSubscription_;
    std::optional<bool> lastApplied_;
    std::vector<std::pair<QString, OutputReport>> reports_; // in order of each player's first report
    QSet<QString> told_;
    std::unique_ptr<ks::ClockTimer> timer_;
    bool disposed_ = false;
};

} // namespace aulo
