#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace aulo {

// What one player's audio output does, published whenever it changes.
struct OutputReport {
    QString playerId;
    QString device;      // libmpv's "current-ao"; "null" when it fell back to no output; empty when gone
    bool exclusive = false;
    bool refused = false;
    bool playing = false;
    std::optional<int> sourceRate;
    std::optional<QString> sourceFormat;
    std::optional<int> outputRate;
    std::optional<QString> outputFormat;
    double volume = 100; // libmpv's volume, 0 to 200
    bool filters = false;

    bool noDevice() const { return device == QLatin1String("null"); }
    QString toString() const;

    // The last report of a player that is gone.
    static OutputReport gone(const QString& playerId);

    bool operator==(const OutputReport&) const = default;
};

// The stream of every player's output reports; start-up makes its publish the bridge's report sink.
class MevikOutputEngine : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    void publish(const aulo::OutputReport& report) { Q_EMIT reported(report); }

Q_SIGNALS:
    void reported(const aulo::OutputReport& report);
};

} // namespace aulo
