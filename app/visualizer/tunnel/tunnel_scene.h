#pragma once

#include "app/visualizer/tunnel/junction.h"
#include "app/visualizer/tunnel/seeded_random.h"
#include "app/visualizer/analysis/track_features.h"
#include "app/visualizer/tunnel/tunnel_patterns.h"
#include "app/visualizer/tunnel/vec3.h"
#include "app/visualizer/tunnel/wormhole.h"
#include "app/visualizer/tunnel/wormhole_camera.h"

#include <QObject>

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

namespace app {

// One track's analysis as the tunnel reads it. The scene's caches are keyed on this object, so a
// new timeline, even over the same features, starts them afresh.
struct FeaturesTimeline {
    std::shared_ptr<const TrackFeatures> features;

    bool covers(double t) const { return features && features->covers(t); }
    // The strongest detected beat after `from` up to and including `to`; 0 without one.
    double beat(double from, double to) const;
    // The tempo grid, or null without a tempo estimate.
    const TempoGrid* grid() const { return features && features->tempo ? &*features->tempo : nullptr; }
};

// One ring of one frame: a ring of the tunnel's grid or of a junction arm.
struct TunnelRing {
    std::int64_t index = 0;
    std::shared_ptr<TunnelArm> arm; // arm rings only
    double along = 0;
    double strength = 1;
    std::vector<std::shared_ptr<TunnelArm>> arms; // the arms whose overlap holds a tunnel ring
    bool half = false;
    double depth = 0;
    Vec3 centre;
    Vec3 right;
    Vec3 up;
    double radius = 0;
    double rotation = 0;
    double sides = 0;
    double weight = 1;
    double hue = 0;
    double fog = 0;
};

// A floating speck inside the tunnel, fixed for the scene's life.
struct TunnelParticle {
    double angle = 0;
    double radius = 0; // fraction of the tunnel radius
    double depth = 0;  // fraction of the view depth
    int kind = 0;
    double twinkle = 0;
    double size = 0;
};

// A pulse of light travelling towards the camera along the rings or a rail.
struct TravelPulse {
    double position = 0; // path distance
    int rail = 0;
    double strength = 0;
    double glow = 1;
    bool head = false; // the lead ring of a beat
};

// A comet of coloured light in a rainbow passage, flying from the view's far end to the camera.
struct RainbowBar {
    double head = 0;
    double launch = 0;
    double angle = 0;
    double speed = 0;
    double radial = 0;
    double length = 0;
    double hue = 0;
    double width = 0;
    double twist = 0;
    double wobble = 0;
    double wobblePhase = 0;
};

// A line of light outside the tunnel at the angle of a rail.
struct TunnelStreak {
    std::int64_t segment = 0;
    int index = 0;
    std::vector<Vec3> points;
    double width = 1;
    double hueShift = 0;
};

// A floating solid: nothing in the scene adds one, the painter draws what the list holds.
struct TunnelSolid {
    int kind = 0;
    double sceneTime = 0; // on the scale of `clock`: when the camera passes it
    double birth = 0;     // on the scale of `time`
    double angle = 0;
    double radial = 0;
    double size = 0;
    double spin = 0;
    double hue = 0;
};

// A quiet passage of the track: where the low end empties, until it fills again.
struct QuietPassage {
    double start = 0;
    double end = std::numeric_limits<double>::infinity();
    bool flagged = false;
};

// The whole state of one flight through the tunnel, advanced once a frame from the play position,
// the track's features and its tempo grid, and read by the painter. Deterministic for its seed:
// every random choice comes from four seeded streams or from the pattern hash. UI thread only.
class TunnelScene final : public QObject, public TunnelPatterns {
    Q_OBJECT

public:
    static constexpr double minusInfinity = -std::numeric_limits<double>::infinity();
    // The presence cache is pruned once it passes `presenceCap` entries, at most once a frame,
    // down to the steps within ±40 s of the play position.
    static constexpr size_t presenceCap = 3000;
    static constexpr int presenceKeep = 800;
    static constexpr int starRoom = 1900;

    TunnelScene(std::int64_t seed, double start);
    // A scene of a seed and a start distance drawn from the system's randomness.
    static std::unique_ptr<TunnelScene> fresh();

    // Speed-dependent spacing.
    int setting() const { return std::clamp(speedSetting, 0, 5); }
    double beatLength() const;
    double ringGap() const { return std::min(beatLength(), 5.5); }
    double behind() const { return std::max(std::min(0.5 * speed, 12.0), ringGap() + 1); }
    static double syncSpeed(int setting, double bpm);

    PathFrame frameAtTau(double tau) { return path.frameAt(distance + (tau - clock) * speed); }
    PathFrame frameAhead(double t) { return path.frameAt(distance + t * speed); }

    // The music's width of the tunnel.
    static double presence(const FeaturesTimeline& timeline, double t);
    double presenceOn(const std::shared_ptr<const FeaturesTimeline>& timeline, int k);
    std::optional<double> presenceAround(const std::shared_ptr<const FeaturesTimeline>& timeline, double t);
    void findQuiet(const std::shared_ptr<const FeaturesTimeline>& timeline, double t);
    double roomAt(double t);
    double widthAt(double t);

    double tubeRadius(double s);
    double radiusAtZ(double z) const;
    std::vector<std::shared_ptr<TunnelArm>> armsAt(double s) const;
    double armRadius(const TunnelArm& arm, double x);
    void layout();

    // Containment and cuts: negative inside the wall, 0 on it, positive outside.
    double outsideTunnel(const Vec3& p, double s);
    double outsideArm(const TunnelArm& arm, const Vec3& p, double s);
    bool cutAt(const std::vector<std::shared_ptr<TunnelArm>>& arms, const Vec3& centre, const Vec3& right,
               const Vec3& up, int n, double s, double radius, double sides, double rotation, std::span<double> out);
    bool cutRing(const TunnelRing& ring, int n, std::span<double> out);
    double wallOpen(double s) const;

    // One frame: `position` is the track time (none when nothing plays), dt the frame time.
    void advance(std::optional<double> position, bool reduceMotion, double dt);
    void reset() { synced = false; }
    void pointer(double x, double y);

    // Junctions.
    void junctionsStep();
    std::optional<TunnelJunction> makeFork(SeededRandom& random, double at);
    std::optional<TunnelJunction> makeJoin(SeededRandom& random, double at);
    bool flownPast(const TunnelArm& arm) const;

    // Beat pulses.
    static std::vector<double> ringPulseOffsets(std::int64_t index);
    static std::vector<std::pair<double, int>> railPulseOffsets(std::int64_t index);
    static double pulseGlow(std::int64_t a, std::int64_t b);
    static int pickRail(std::int64_t a, std::int64_t b, double x);
    static double lowBand(const FeaturesTimeline& timeline, double t);
    static double volumeAt(const FeaturesTimeline& timeline, double x);
    static size_t beatAfter(const std::vector<double>& times, double x);

    // Rainbow passages.
    static double rainbowSpeedFor(std::int64_t k);
    static bool dropAt(const FeaturesTimeline& timeline, double x);

    // Stars and streaks.
    static int starColour(std::int64_t x, double at);
    static std::pair<int, int> stretchColours(std::int64_t stretch);
    static int streakPointCount(double length);
    std::vector<TunnelStreak> makeStreaks(std::int64_t block);
    void layoutStars();
    void layoutStreaks();

    const std::int64_t seed;
    int speedSetting = 3;
    double speed = 22;
    double ringPhase = 0;
    double swayTime = 0;
    double beatFlash = 0;
    double pulseTime = 0;
    double volume = 0;
    double pointerWeight = 0;
    double pointerX = 0;
    double pointerY = 0;
    double sincePointer = 99;
    double steerX = 0;
    double steerY = 0;
    double swayRoom = 0;
    double lineRoom = 0;
    std::vector<QuietPassage> quiets;
    std::shared_ptr<const FeaturesTimeline> quietsOf;
    std::int64_t quietStep = 0;
    bool inQuiet = false;
    std::unordered_map<int, double> presenceCache;
    std::shared_ptr<const FeaturesTimeline> presenceOf;
    std::vector<TunnelJunction> junctions;
    double nextJunction = 0;
    SeededRandom junctionRandom;
    std::vector<TunnelRing> armRings;
    std::vector<double> ringRadii;
    std::int64_t firstRing = 0;
    double laidGap = 1;
    double laidPhase = 0;
    double clock = 0;
    double time = 0;
    WormholePath path;
    WormholeCamera camera;
    double distance = 0;
    int starCount = 0;
    std::vector<double> starPositions = std::vector<double>(size_t(starRoom) * 3, 0.0);
    std::vector<double> starAttributes = std::vector<double>(size_t(starRoom) * 4, 0.0);
    std::vector<TunnelStreak> streaks;
    std::int64_t beats = 0;
    std::vector<TravelPulse> ringPulses;
    std::vector<TravelPulse> railPulses;
    double rainbow = 0;
    double rainbowFrom = minusInfinity;
    double rainbowUntil = minusInfinity;
    double lastRainbow = minusInfinity;
    std::shared_ptr<const FeaturesTimeline> rainbowOf;
    std::vector<RainbowBar> rainbowBars;
    std::map<std::int64_t, std::vector<TunnelStreak>> streakCache;
    double fastLevel = 0;
    double speedTier = 0;
    double fastestLevel = 0;
    double slowLevel = 0;
    double rollAngle = 0;
    CameraRoll roll;
    bool rollOn = true;
    double rollBlend = 1;
    double twistBlend = 1;
    bool rollWasOn = true;
    double room = 0;
    double presenceLevel = 0.6;
    double hush = 0.2;
    double railsLevel = 0.3;
    std::vector<TunnelSolid> solids;
    double inkHue = 200;
    double inkSaturation = 0.85;
    double detail = 1;
    std::vector<TunnelRing> rings;
    std::vector<TunnelParticle> particles;
    bool synced = false;
    double clockOffset = 0;
    std::shared_ptr<const FeaturesTimeline> timeline;

    // How often the presence cache was pruned, for the checks of its bound.
    int presencePrunes = 0;

Q_SIGNALS:
    void changed();

private:
    double musicTime() const { return clock - clockOffset; }
    void layoutArms();
    void armRing(const TunnelJunction& junction, const std::shared_ptr<TunnelArm>& arm, std::int64_t k,
                 std::optional<double> depth, bool half, double along);
    TunnelRing gridRing(std::int64_t i, double d, bool half);
    double inner(double x, double t);
    void prunePresence();

    void pulseStep(bool synced, double dt, double t);
    void sendPulses(bool synced, bool beat, double dt, double t, double t0);
    void sendTrain(std::int64_t i, std::int64_t j, int count, double strength);
    void rainbowStep(bool synced, double dt, double t, double t0);
    void sendBar(std::int64_t k);
    static RainbowBar bar(int a, int b, int c, double at, double angle, double speed);

    std::int64_t frame_ = 0;
    std::int64_t prunedFrame_ = -1;
};

} // namespace app
