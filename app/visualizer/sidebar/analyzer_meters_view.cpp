/*
 * Connects a SpectrumAnalyzer to QML: settings arrive as a map, are checked against the allowed
 * values, and reach the analyzer as AnalyzerParams. A new player or equalizer rebuilds the
 * analyzer, while new settings go to the running one. Two drawings share that analyzer by plain
 * pointer, so both are detached before it is destroyed. The drawing in this window also lets go of
 * it while the separate window is up.
 */
#include "app/visualizer/sidebar/analyzer_meters_view.h"

#include "app/eq/eq_controller.h"
#include "app/playback/player_service.h"
#include "app/ui/fx/frames/on_screen.h"
#include "app/visualizer/sidebar/sidebar_analyzer_item.h"

#include <algorithm>

namespace app {

namespace {

template <typename E>
E named(const QVariantMap& map, const char* key, E fallback) {
    return enumFromString<E>(map.value(QString::fromLatin1(key)).toString()).value_or(fallback);
}

// Accepts a number only if it is in the list: a "bands" value of 33, a missing key or text that is
// no number all give the fallback.
int oneOf(const QVariantMap& map, const char* key, std::initializer_list<int> allowed, int fallback) {
    bool ok = false;
    const int value = map.value(QString::fromLatin1(key)).toInt(&ok);
    return ok && std::find(allowed.begin(), allowed.end(), value) != allowed.end() ? value : fallback;
}

} // namespace

QVariantMap analyzerParamsMap(const AnalyzerParams& params) {
    return {{QStringLiteral("compact"), params.collapsed},
            {QStringLiteral("scope"), params.scope},
            {QStringLiteral("speed"), toString(params.speed)},
            {QStringLiteral("peaks"), toString(params.peakHold)},
            {QStringLiteral("colors"), toString(params.colors)},
            {QStringLiteral("meter"), toString(params.meter)},
            {QStringLiteral("range"), params.range},
            {QStringLiteral("bands"), params.bands},
            {QStringLiteral("postEq"), params.postEq}};
}

AnalyzerParams analyzerParamsFrom(const QVariantMap& map) {
    const AnalyzerParams defaults;
    AnalyzerParams params;
    params.collapsed = map.value(QStringLiteral("compact"), defaults.collapsed).toBool();
    params.scope = map.value(QStringLiteral("scope"), defaults.scope).toBool();
    params.speed = named(map, "speed", defaults.speed);
    params.peakHold = named(map, "peaks", defaults.peakHold);
    params.colors = named(map, "colors", defaults.colors);
    params.meter = named(map, "meter", defaults.meter);
    params.range = oneOf(map, "range", {24, 36, 48, 60}, defaults.range);
    params.bands = oneOf(map, "bands", {20, 32, 48, 64}, defaults.bands);
    params.postEq = map.value(QStringLiteral("postEq"), defaults.postEq).toBool();
    return params;
}

SpectrumAnalyzerView::SpectrumAnalyzerView(QQuickItem* parent) : LiveWindowPlace(parent) {
    drawing_ = new SpectrumAnalyzerItem(this);
    sight_ = new OnScreen(this);
    sight_->setItem(this);
    // The analyzer may not exist yet when visibility changes, so remake() passes the current state
    // on again.
    connect(sight_, &OnScreen::shownChanged, this, [this] {
        if (analyzer_) analyzer_->setShown(sight_->shown());
    });
    ownDrawing_ = new SpectrumAnalyzerItem(content());
    connect(this, &LiveWindowPlace::upChanged, this, &SpectrumAnalyzerView::placeDrawing);
}

// drawing_ is a child of this item and outlives the members, so it must drop its pointer before
// the analyzer goes.
SpectrumAnalyzerView::~SpectrumAnalyzerView() {
    drawing_->setAnalyzer(nullptr);
    ownDrawing_->setAnalyzer(nullptr);
    analyzer_.reset();
}

void SpectrumAnalyzerView::placeDrawing() {
    // The drawing left here would ask this window for frames nobody sees.
    const bool away = up();
    drawing_->setVisible(!away);
    drawing_->setAnalyzer(away ? nullptr : analyzer_.get());
}

QObject* SpectrumAnalyzerView::player() const { return player_; }
QObject* SpectrumAnalyzerView::equalizer() const { return equalizer_; }

// An object of another type casts to null and counts as no player. The signal comes after
// remake(), so its handlers already find the new analyzer.
void SpectrumAnalyzerView::setPlayer(QObject* player) {
    auto* service = qobject_cast<PlayerService*>(player);
    if (service == player_) return;
    player_ = service;
    remake();
    Q_EMIT playerChanged();
}

void SpectrumAnalyzerView::setEqualizer(QObject* equalizer) {
    auto* eq = qobject_cast<EqController*>(equalizer);
    if (eq == equalizer_) return;
    equalizer_ = eq;
    remake();
    Q_EMIT playerChanged();
}

// Both sides are compared after checking, so a map that differs only in rejected or missing values
// neither touches the analyzer nor emits a signal.
void SpectrumAnalyzerView::setParams(const QVariantMap& map) {
    const AnalyzerParams params = analyzerParamsFrom(map);
    if (analyzerParamsMap(params) == analyzerParamsMap(params_)) return;
    params_ = params;
    if (analyzer_) analyzer_->setParams(params_);
    Q_EMIT paramsChanged();
}

void SpectrumAnalyzerView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    drawing_->setSize(newGeometry.size());
    ownDrawing_->setSize(newGeometry.size());
}

// Detaches, destroys, builds and attaches, in that order. Without a player there is no analyzer,
// and both drawings are left with null.
void SpectrumAnalyzerView::remake() {
    drawing_->setAnalyzer(nullptr);
    ownDrawing_->setAnalyzer(nullptr);
    analyzer_.reset();
    if (player_) {
        analyzer_ = std::make_unique<SpectrumAnalyzer>(*player_, equalizer_, params_);
        // The visibility signal reports changes only, so a new analyzer has to be told the present
        // state.
        analyzer_->setShown(sight_->shown());
    }
    // Keeps the rule of placeDrawing(): no analyzer for this drawing while the other window is up.
    if (!up()) drawing_->setAnalyzer(analyzer_.get());
    ownDrawing_->setAnalyzer(analyzer_.get());
}

} // namespace app
