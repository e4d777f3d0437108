#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>

namespace app {

// Turns a track a speaker cannot take into a 24-bit stereo WAV file at the given rate.
class CastConverter {
public:
    virtual ~CastConverter() = default;
    // Completes when the WAV file exists; fails with why it could not be made, leaving no file.
    virtual QCoro::Task<void> convert(QUrl source, QString wavPath, int rate) = 0;
};

} // namespace app
