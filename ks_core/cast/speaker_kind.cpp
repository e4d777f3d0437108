/*
 * Gives each speaker kind and transport state its text name through one constant table per enum;
 * kinds can also be read back from text.
 */
#include "ks_core/cast/speaker_kind.h"

#include "ks_core/models/enum_names.h"

namespace ks {
namespace {

// The row count is part of the type, so adding an enumerator means changing both.
constexpr EnumNameTable<SpeakerKind, 5> kindNames{{
    {SpeakerKind::speaker, "speaker"},
    {SpeakerKind::soundbar, "soundbar"},
    {SpeakerKind::amp, "amp"},
    {SpeakerKind::receiver, "receiver"},
    {SpeakerKind::tv, "tv"},
}};

constexpr EnumNameTable<CastState, 4> stateNames{{
    {CastState::playing, "playing"},
    {CastState::paused, "paused"},
    {CastState::loading, "loading"},
    {CastState::stopped, "stopped"},
}};

} // namespace

QString toString(SpeakerKind kind) { return nameIn(kindNames, kind); }

std::optional<SpeakerKind> speakerKindFromString(QStringView name) { return valueIn(kindNames, name); }

QString toString(CastState state) { return nameIn(stateNames, state); }

} // namespace ks
