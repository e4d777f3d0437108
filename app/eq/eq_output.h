#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace app {

// What kind of device an audio output is; builtIn only ever comes from stored state.
enum class EqOutputKind { headphones, speakers, builtIn, bluetooth, usb, hdmi, other };

QString toString(EqOutputKind kind); // the stored name
// The kind of this stored name; other for anything else.
EqOutputKind eqOutputKindFromName(const QString& name);

// An audio output device; its id is the key of its equalizer profile.
struct EqOutput {
    QString id;
    QString name;
    EqOutputKind kind = EqOutputKind::other;

    // What stands for the output in use when it cannot be read.
    static EqOutput fallback();

    // None unless the value is an object whose "id" is a text.
    static std::optional<EqOutput> fromJson(const nlohmann::ordered_json& value);
    nlohmann::ordered_json toJson() const;

    bool operator==(const EqOutput&) const = default;
};

// The kind a device's name suggests, by well-known words in it.
EqOutputKind kindFromName(const QString& name);

} // namespace app
