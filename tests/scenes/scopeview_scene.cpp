/*
 * Loads the plug-in into a host, makes one view through the app's client and feeds it a synthetic
 * beat, so that a scene has a picture to show. The constructor runs the event loop until the
 * preset is loaded, with the timer already feeding. Later feeds come from that same timer, so they
 * need a running loop too.
 */
#include "tests/scenes/scopeview_scene.h"

#include "tests/support/task_runner.h"

#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>

#include <cmath>
#include <stdexcept>

namespace {

constexpr int turnFrames = 735; // 44.1 kHz at 60 turns a second
const char* presetFile = "/usr/share/projectM/presets/presets_projectM/Aderrasi - Agitator.milk";

} // namespace

ScopeviewScene::ScopeviewScene(QSize size) {
    plugins_ = std::make_unique<host::PluginHost>(messenger_, textures_);
    plugins_->load(QStringLiteral(KS_SCOPEVIEW_PLUGIN));
    view_ = kstest::runTask(app::Scopeview::create(&messenger_, size.width(), size.height()));
    QFile preset(QString::fromUtf8(presetFile));
    if (!preset.open(QIODevice::ReadOnly)) throw std::runtime_error("the projectM preset is not installed");
    const qint64 ticket = kstest::runTask(view_->loadPreset(preset.readAll(), false));
    connect(&feeder_, &QTimer::timeout, this, &ScopeviewScene::feed);
    feeder_.start(16);
    // The wait also ends on an error. A timeout leaves `loaded()` at 0, which differs from the
    // ticket and so throws as well.
    if (!kstest::runUntil([&] { return view_->loaded() != 0 || view_->error(); }, std::chrono::seconds(20)) || view_->loaded() != ticket)
        throw std::runtime_error("the view loaded no preset: " + view_->error().value_or(view_->loadError().value_or(QString())).toStdString());
}

// Feeding stops first, so that no turn reaches a view being disposed. The plug-in goes last, since
// it has to answer the dispose.
ScopeviewScene::~ScopeviewScene() {
    feeder_.stop();
    if (view_) kstest::runTask(view_->dispose());
    view_.reset();
    plugins_.reset();
}

void ScopeviewScene::prepare(QQmlEngine& engine) {
    engine.rootContext()->setContextProperty(QStringLiteral("scopeTextures"), &textures_);
    engine.rootContext()->setContextProperty(QStringLiteral("scopeTextureId"), view_->id());
}

// A low drum every half second over a soft high tone, in stereo.
void ScopeviewScene::feed() {
    QList<float> samples;
    samples.reserve(turnFrames * 2);
    for (int frame = 0; frame < turnFrames; ++frame) {
        // Time comes from the turns counted, not from a clock, so the waves join without a break:
        // turn 30 starts at 30 * 735 / 44100 = 0.5 s, right on a beat.
        const double t = double(turn_ * turnFrames + frame) / 44'100.0;
        const double sinceBeat = std::fmod(t, 0.5);
        const double drum = 0.9 * std::exp(-sinceBeat * 12.0) * std::sin(2 * M_PI * 70.0 * sinceBeat);
        const double tone = 0.15 * std::sin(2 * M_PI * 880.0 * t);
        // The tone has opposite signs left and right, so the two channels differ.
        samples << float(drum + tone) << float(drum - tone);
    }
    ++turn_;
    QCoro::connect(view_->addPcm(std::move(samples)), this, [] {});
}
