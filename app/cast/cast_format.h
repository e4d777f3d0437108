#pragma once

#include "ks_core/cast/cast_ability.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace app {

// What the first bytes of a track file show. An unrecognised file has no MIME type and no head.
struct CastFormat {
    std::optional<QString> mime; // "audio/mpeg", "audio/flac" or none
    std::optional<int> sampleRate;
    std::optional<int> bits;
    std::optional<int> channels;
    qint64 headBytes = 0; // bytes in front of the first audio frame (an ID3 tag, FLAC's metadata)

    // Whether the speaker takes the file unchanged.
    bool playsOn(const ks::CastAbility& ability) const;

    bool operator==(const CastFormat&) const = default;
};

// Up to `count` bytes of the file from `offset`, or none when they cannot be read.
using CastHeadRead = std::function<QCoro::Task<std::optional<QByteArray>>(qint64 offset, qint64 count)>;

// Sniffs the format from 42 bytes and, for FLAC, the 4-byte header of each metadata block.
QCoro::Task<CastFormat> castFormatOf(CastHeadRead read);

} // namespace app
