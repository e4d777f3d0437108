/*
 * Gives tests a cast target whose id, name and host are fixed when it is made, while its kind,
 * maker and brand are public fields. Opening it runs the opener passed in, so that a test decides
 * which speaker the code under test gets.
 */
#pragma once

#include "app/cast/cast_controller.h"
#include "ks_core/cast/cast_target.h"
#include "tests/app/cast/scripted_speaker.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace kstest {

// A speaker found by a test's finder; it opens the scripted speaker the test gives it. Its kind,
// maker and brand are the test's to set.
class FakeTarget final : public ks::CastTarget {
public:
    FakeTarget(QString id, QString name, QString host, std::function<std::unique_ptr<ks::CastSpeaker>()> opener = {})
        : id_(std::move(id)), name_(std::move(name)), host_(std::move(host)), opener_(std::move(opener)) {}
    QString id() const override { return id_; }
    QString name() const override { return name_; }
    QString host() const override { return host_; }
    int port() const override { return 1400; }
    ks::SpeakerKind kind() const override { return kindIs; }
    QString maker() const override { return makerIs; }
    std::optional<QString> brand() const override { return brandIs; }
    ks::CastAbility ability() const override {
        return {QStringLiteral("audio/flac"), QStringLiteral("audio/mpeg"), QStringLiteral("audio/wav"), 48000, 24};
    }
    // The opener is checked first, since calling an empty std::function throws. The speaker made
    // in its place runs on real time, so a test with a fake clock has to pass an opener.
    std::unique_ptr<ks::CastSpeaker> open() const override {
        return opener_ ? opener_() : std::make_unique<ScriptedSpeaker>(ks::Clock::system());
    }
    nlohmann::ordered_json toJson() const override {
        return {{"type", "test"}, {"id", id_.toStdString()}, {"host", host_.toStdString()}};
    }

    ks::SpeakerKind kindIs = ks::SpeakerKind::speaker;
    QString makerIs = QStringLiteral("Test");
    std::optional<QString> brandIs;

private:
    QString id_, name_, host_;
    std::function<std::unique_ptr<ks::CastSpeaker>()> opener_;
};

// Kind, maker and brand cannot be set through the handle returned here. A test that needs other
// values makes a FakeTarget itself.
inline app::CastController::Target target(const QString& id, const QString& name, const QString& host) {
    return std::make_shared<FakeTarget>(id, name, host);
}

} // namespace kstest
