#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace app {

// A source that keeps SRT lyrics files beside its tracks on its server (the KS Server).
class SendsSrt {
public:
    virtual ~SendsSrt() = default;

    // Uploads the SRT text for the track (by its raw id) and gives the name under which the
    // server keeps it, or none when the server takes no such file. Never fails.
    virtual QCoro::Task<std::optional<QString>> sendSrt(QString rawTrackId, QString srtText) = 0;
};

} // namespace app
