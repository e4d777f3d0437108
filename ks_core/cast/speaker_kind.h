#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace ks {

// What sort of device a speaker is: it chooses the icon and raises the sample-rate limit of
// receivers. Stored by name.
enum class SpeakerKind { speaker, soundbar, amp, receiver, tv };

QString toString(SpeakerKind kind);
std::optional<SpeakerKind> speakerKindFromString(QStringView name);

// The transport state a speaker reports.
enum class CastState { playing, paused, loading, stopped };

QString toString(CastState state);

} // namespace ks
