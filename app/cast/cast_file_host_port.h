#pragma once

#include "ks_core/cast/cast_load.h"

#include <QCoroTask>
#include <QList>

namespace app {

using ks::CastLoad;

// What a cast session asks of the files it hands its speaker.
class CastFileHostPort {
public:
    virtual ~CastFileHostPort() = default;

    // Publishes the item's track (converted when the speaker cannot take it) and its picture.
    virtual QCoro::Task<CastLoad> prepare(ks::CastItem item) = 0;
    // Whether the speaker has fetched anything so far: at once when it has, else when it does
    // within `timeoutMs` (false when not).
    virtual QCoro::Task<bool> reached(qint64 timeoutMs) = 0;
    // The loads still in use; older published files beyond a few stop being served.
    virtual void keepOnly(const QList<CastLoad>& loads) = 0;
    // Stops serving and deletes the converted files.
    virtual QCoro::Task<void> close() = 0;
};

} // namespace app
