#pragma once

#include "ks_core/cast/cast_ability.h"
#include "ks_core/cast/cast_speaker.h"
#include "ks_core/cast/speaker_kind.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

namespace ks {

// What discovery knows of one speaker without talking to it. Two targets are the same speaker
// when their ids are equal. Immutable.
class CastTarget {
public:
    virtual ~CastTarget() = default;

    virtual QString id() const = 0;
    virtual QString name() const = 0;
    // The speaker's address and a TCP port on it that accepts connections.
    virtual QString host() const = 0;
    virtual int port() const = 0;
    virtual SpeakerKind kind() const = 0;
    // Shown beside the name when there is no brand mark.
    virtual QString maker() const = 0;
    virtual std::optional<QString> brand() const = 0;
    virtual CastAbility ability() const = 0;

    // A new speaker object; connects on its first operation.
    virtual std::unique_ptr<CastSpeaker> open() const = 0;
    virtual nlohmann::ordered_json toJson() const = 0;
};

} // namespace ks
