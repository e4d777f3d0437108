/*
 * Checks that speakers and their abilities come back from JSON as they were written, and which
 * gaps in the text reading accepts or refuses. The tests go from the inside out: an ability alone,
 * then a UPnP target that carries one, then the whole text with its lists of targets. Each
 * compares objects or their fields as well as dumped text, so key names, key order and the use of
 * null are fixed too. Everything happens in memory.
 */
#include "app/cast/remembered_speakers.h"

#include "ks_core/cast/google_cast_target.h"
#include "ks_core/cast/sonos_group.h"
#include "ks_core/cast/upnp_renderer.h"
#include "ks_core/models/json_format_error.h"

#include <gtest/gtest.h>

namespace {

// Without services the rendering and connections addresses stay empty and so do their types. In
// JSON the addresses then become null and the types "".
ks::UpnpTarget renderer(bool withServices) {
    ks::UpnpDescription description;
    description.id = QStringLiteral("uuid:1");
    description.name = QStringLiteral("Study");
    description.maker = QStringLiteral("Acme");
    description.model = QStringLiteral("R1");
    description.transport = QUrl(QStringLiteral("http://192.168.1.8:49152/avt"));
    description.transportType = QStringLiteral("urn:schemas-upnp-org:service:AVTransport:1");
    if (withServices) {
        description.rendering = QUrl(QStringLiteral("http://192.168.1.8:49152/rc"));
        description.renderingType = QStringLiteral("urn:schemas-upnp-org:service:RenderingControl:1");
        description.connections = QUrl(QStringLiteral("http://192.168.1.8:49152/cm"));
        description.connectionsType = QStringLiteral("urn:schemas-upnp-org:service:ConnectionManager:1");
    }
    return ks::UpnpTarget(description, QUrl(QStringLiteral("http://192.168.1.8:49152/d.xml")),
                          ks::CastAbility{std::nullopt, QStringLiteral("audio/mpeg"), QStringLiteral("audio/wav"), 48000, 16});
}

} // namespace

TEST(CastAbility, DefaultsForMissingLimitsAndNullTypes) {
    // The absent mp3 and the null wav both read as no type. The absent limits become 48000 and 24,
    // and writing puts out all five keys, so a short input comes back longer.
    const ks::CastAbility read = ks::CastAbility::fromJson(nlohmann::json::parse(R"({"flac":"audio/flac","wav":null})"));
    EXPECT_EQ(read, (ks::CastAbility{QStringLiteral("audio/flac"), std::nullopt, std::nullopt, 48000, 24}));
    EXPECT_EQ(read.toJson().dump(), R"({"flac":"audio/flac","mp3":null,"wav":null,"maxRate":48000,"maxBits":24})");
}

TEST(UpnpTargetJson, RoundTripsWithAndWithoutOptionalServices) {
    for (const bool withServices : {true, false}) {
        const ks::UpnpTarget written = renderer(withServices);
        const std::string text = written.toJson().dump();
        const ks::UpnpTarget read = ks::UpnpTarget::fromJson(nlohmann::json::parse(text));
        EXPECT_EQ(read.description(), written.description());
        EXPECT_EQ(read.location(), written.location());
        EXPECT_EQ(read.ability(), written.ability());
        // The JSON has no key for the port: 49152 has to come out of an address.
        EXPECT_EQ(read.port(), 49152);
        // Comparing the text again also catches a changed key order, which comparing fields would
        // miss.
        EXPECT_EQ(read.toJson().dump(), text);
    }
    EXPECT_EQ(renderer(false).toJson().dump(),
              R"({"type":"upnp","location":"http://192.168.1.8:49152/d.xml","ability":{"flac":null,"mp3":"audio/mpeg",)"
              R"("wav":"audio/wav","maxRate":48000,"maxBits":16},"id":"uuid:1","name":"Study","maker":"Acme","model":"R1",)"
              R"("transport":"http://192.168.1.8:49152/avt","transportType":"urn:schemas-upnp-org:service:AVTransport:1",)"
              R"("rendering":null,"renderingType":"","connections":null,"connectionsType":""})");
    // An optional service may be null or left out altogether. The erasures add up, but since the
    // first one is accepted, the exception after the second is due to the missing transport.
    nlohmann::json missing = nlohmann::json::parse(renderer(false).toJson().dump());
    missing.erase("rendering");
    EXPECT_NO_THROW(ks::UpnpTarget::fromJson(missing));
    missing.erase("transport");
    EXPECT_THROW(ks::UpnpTarget::fromJson(missing), ks::JsonFormatError);
}

TEST(RememberedSpeakers, WritesThreeListsAndReadsEachObjectByItsType) {
    app::RememberedSpeakers speakers;
    speakers.sonos.append(std::make_shared<ks::SonosGroup>(QStringLiteral("RINCON_K"), QStringLiteral("Kitchen"),
                                                           QStringLiteral("192.168.1.30"), QStringList{QStringLiteral("Kitchen")}));
    speakers.cast.append(std::make_shared<ks::GoogleCastTarget>(QStringLiteral("abc"), QStringLiteral("Den"),
                                                                QStringLiteral("Nest"), QStringLiteral("192.168.1.9"), 8009));
    speakers.upnp.append(std::make_shared<ks::UpnpTarget>(renderer(false)));
    const QString text = speakers.toJsonText();

    const app::RememberedSpeakers read = app::RememberedSpeakers::fromJsonText(text);
    ASSERT_EQ(read.sonos.size(), 1);
    ASSERT_EQ(read.cast.size(), 1);
    ASSERT_EQ(read.upnp.size(), 1);
    EXPECT_EQ(read.toJsonText(), text);
    EXPECT_EQ(read.sonos[0]->brand(), QStringLiteral("sonos"));
    EXPECT_EQ(read.cast[0]->maker(), QStringLiteral("Google Cast"));

    nlohmann::json lists = nlohmann::json::parse(text.toStdString());
    // The unknown type goes in front of the valid entries to show that it is skipped and does not
    // end the list. Den and Attic remain, so Attic has index 1.
    lists[1].insert(lists[1].begin(), nlohmann::json{{"type", "airplay"}, {"id", "x"}});
    lists[1].push_back(nlohmann::json{{"type", "cast"}, {"id", "b"}, {"name", "Attic"}, {"model", ""},
                                      {"host", "192.168.1.10"}, {"port", 8010}});
    // A fourth list is passed over, even though its content is a string and not an object.
    lists.push_back(nlohmann::json::array({"ignored"}));
    const app::RememberedSpeakers mixed = app::RememberedSpeakers::fromJsonText(QString::fromStdString(lists.dump()));
    ASSERT_EQ(mixed.cast.size(), 2);
    EXPECT_EQ(mixed.cast[1]->name(), QStringLiteral("Attic"));
    EXPECT_EQ(mixed.cast[1]->port(), 8010);

    // Unlike an unknown type, an unknown kind in a Sonos entry is an error, and it fails the whole
    // text instead of dropping one speaker.
    lists[0][0]["kind"] = "subwoofer";
    EXPECT_THROW(app::RememberedSpeakers::fromJsonText(QString::fromStdString(lists.dump())), ks::JsonFormatError);
    // The outermost value must be an array; an empty object does not count as an empty set of
    // speakers.
    EXPECT_THROW(app::RememberedSpeakers::fromJsonText(QStringLiteral("{}")), ks::JsonFormatError);
}
