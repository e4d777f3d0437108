/*
 * Converts the three speaker lists to JSON text and back. Writing asks each target for its own
 * JSON; reading picks the class by the object's "type" and lets that class parse the object. The
 * lists have no names in the text, so both directions depend on the same order: sonos, cast, upnp.
 */
#include "app/cast/remembered_speakers.h"

#include "ks_core/cast/google_cast_target.h"
#include "ks_core/cast/sonos_group.h"
#include "ks_core/cast/upnp_renderer.h"
#include "ks_core/models/json_format_error.h"

#include <nlohmann/json.hpp>

#include <array>

namespace app {
namespace {

nlohmann::ordered_json arrayOf(const RememberedSpeakers::Targets& targets) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const std::shared_ptr<const ks::CastTarget>& target : targets) array.push_back(target->toJson());
    return array;
}

// Null means that the object is skipped. An error thrown by one of the fromJson readers is not
// caught here and ends the whole read.
std::shared_ptr<const ks::CastTarget> targetOf(const nlohmann::json& object) {
    if (!object.is_object()) return nullptr;
    const auto type = object.find("type");
    if (type == object.end() || !type->is_string()) return nullptr;
    const std::string name = type->get<std::string>();
    if (name == "sonos") return std::make_shared<ks::SonosGroup>(ks::SonosGroup::fromJson(object));
    if (name == "cast") return std::make_shared<ks::GoogleCastTarget>(ks::GoogleCastTarget::fromJson(object));
    if (name == "upnp") return std::make_shared<ks::UpnpTarget>(ks::UpnpTarget::fromJson(object));
    return nullptr;
}

} // namespace

QString RememberedSpeakers::toJsonText() const {
    nlohmann::ordered_json lists = nlohmann::ordered_json::array({arrayOf(sonos), arrayOf(cast), arrayOf(upnp)});
    return QString::fromStdString(lists.dump());
}

RememberedSpeakers RememberedSpeakers::fromJsonText(const QString& text) {
    RememberedSpeakers speakers;
    readInto(text, speakers);
    return speakers;
}

void RememberedSpeakers::readInto(const QString& text, RememberedSpeakers& into) {
    // With exceptions off, broken text gives a discarded value, which is no array and so fails the
    // next test.
    const nlohmann::json document = nlohmann::json::parse(text.toStdString(), nullptr, false);
    if (!document.is_array())
        throw ks::JsonFormatError(QStringLiteral("The remembered speakers are not a list of lists."));
    const std::array<Targets*, 3> lists{&into.sonos, &into.cast, &into.upnp};
    // A document with fewer than three arrays leaves the remaining lists of `into` as they were.
    for (std::size_t index = 0; index < lists.size() && index < document.size(); ++index) {
        const nlohmann::json& array = document[index];
        if (!array.is_array())
            throw ks::JsonFormatError(QStringLiteral("The remembered speakers are not a list of lists."));
        // Filled apart and assigned when complete: if the second array fails, sonos is already
        // replaced while cast and upnp keep their old content.
        Targets read;
        for (const nlohmann::json& object : array)
            if (std::shared_ptr<const ks::CastTarget> target = targetOf(object)) read.append(target);
        *lists[index] = read;
    }
}

} // namespace app
