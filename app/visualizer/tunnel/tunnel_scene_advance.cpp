// The scene's frame: clock, levels, speed, path, rolls, camera and the ring grid's pull towards
// the beats; then the junctions are planned ahead of the view.

#include "app/visualizer/tunnel/tunnel_scene.h"

#include <cmath>

namespace app {

using namespace tunnel;

// Later steps read what earlier ones have just set: the clock gives the music time, the levels and
// speed move the distance, and the distance places the path, camera and rings. Moving a step up or
// down makes it use last frame's values.
void TunnelScene::advance(std::optional<double> position, bool reduceMotion, double dt) {
    ++frame_;
    // 1. and 2. The scene clock follows the play position while synced.
    time += dt;
    const double c0 = clock;
    if (!position || reduceMotion) {
        synced = false;
        // With nothing playing the flight drifts on at 0.35 of real time, or 0.15 with reduced
        // motion. Clearing synced makes the next playing frame anchor the offset afresh.
        clock += dt * (reduceMotion ? 0.15 : 0.35);
    } else if (synced) {
        const double err = *position + clockOffset - clock;
        if (std::abs(err) > 0.4) {
            // A jump of more than 0.4 s counts as a seek. The offset takes up the whole jump and
            // the clock stands still for this frame, so the music time leaps while the camera does
            // not.
            clockOffset = clock - *position;
        } else {
            clock += dt;
            // Small drift is corrected by changing the clock's pace. With an error of at most 0.4
            // the step stays between 0.8 and 1.2 of dt, so the clock never runs backwards. The
            // error is taken before dt is added, so a clock in step shows about one frame, 0.017 s
            // at 60 frames a second, which the 0.02 threshold ignores.
            if (std::abs(err) > 0.02) clock += err * std::min(0.5 * dt, 1.0);
        }
    } else {
        clockOffset = clock - *position;
        synced = true;
    }
    const bool s = synced;

    // 3. Music times.
    const double t = clock - clockOffset;
    // Uses the new offset for the old clock, so after a seek or a fresh sync t0 equals t and tests
    // for t > t0 fail for that frame.
    const double t0 = c0 - clockOffset;
    const FeaturesTimeline* features = timeline.get();
    const bool reading = features && s && features->covers(t);

    // 4. Presence around the music time.
    double presenceTarget = 0.6;
    if (reading) {
        // Averages 21 steps of 0.05 s, leaving out those beyond the track. At t = 12.34 the centre
        // is step 247 and the mean runs from 11.85 to 12.85 s. Whole step numbers let neighbouring
        // frames share cache entries.
        const int n = int(std::round(t / 0.05));
        double sum = 0;
        int count = 0;
        for (int i = -10; i <= 10; ++i) {
            if (!features->covers((n + i) * 0.05)) continue;
            sum += presenceOn(timeline, n + i);
            ++count;
        }
        if (count > 0) presenceTarget = sum / count;
    }
    presenceLevel = easeAt(presenceLevel, presenceTarget, presenceTarget > presenceLevel ? 2 : 1, dt);

    // 5. Rails follow how full every part of the spectrum is.
    double railsTarget = 0.3;
    if (reading) {
        double energy = 0, level = 0;
        int count = 0;
        for (int j = -2; j <= 2; ++j) {
            const double u = t + 0.125 * j;
            if (!features->covers(u)) continue;
            const TrackFeatures& f = *features->features;
            const auto meanOf = [&f, u](int from, int to) {
                double sum = 0;
                for (int b = from; b <= to; ++b) sum += f.band(b, u);
                return sum / (to - from + 1);
            };
            // The weakest of the low, middle and high groups counts, so one empty part of the
            // spectrum holds the rails down however loud the others are.
            energy += std::min({meanOf(0, 3), meanOf(4, 10), meanOf(11, 15)});
            level += f.level(u);
            ++count;
        }
        if (count > 0) railsTarget = eased((energy / count - 0.3) / 0.22) * eased((level / count - 0.45) / 0.25);
    }
    railsLevel = easeAt(railsLevel, railsTarget, railsTarget > railsLevel ? 3.5 : 2, dt);

    // 6. to 9.
    pulseStep(s, dt, t);
    rainbowStep(s, dt, t, t0);
    hush = 1 - eased((presenceLevel - 0.15) / 0.6);
    // The limit shrinks as speed grows, which at a steady speed drops a solid 8.8 units of path
    // behind the camera: 0.4 s at speed 22, 0.2 s at 44.
    std::erase_if(solids, [this](const TunnelSolid& solid) { return solid.sceneTime - clock < -0.4 * 22 / speed; });

    // 10. Speed locked to the tempo.
    const TempoGrid* grid = features ? features->grid() : nullptr;
    const double bpm = grid && grid->strength >= 0.2 && s && !reduceMotion ? grid->bpm : 120;
    speed = easeAt(speed, syncSpeed(speedSetting, bpm), 0.8, dt);

    // 11. Look levels.
    fastLevel = easeAt(fastLevel, speedSetting >= 4 && !reduceMotion ? 1 : 0, 2, dt);
    speedTier = easeAt(speedTier, reduceMotion ? 0 : (speedSetting >= 5 ? 2 : (speedSetting == 4 ? 1 : 0)), 2, dt);
    slowLevel = easeAt(slowLevel, speedSetting <= 2 ? 1 : 0, 2, dt);
    fastestLevel = easeAt(fastestLevel, speedSetting >= 5 && !reduceMotion ? 1 : 0, 2, dt);

    // 12. The distance moves with the scene clock.
    path.scale = std::clamp(speed / 14, 1.0, 6.0);
    // Moves by the clock's own step instead of dt, so drift corrections reach the path too and a
    // seek leaves the camera where it is.
    distance += speed * (clock - c0);
    path.trim(distance, WormholeCamera::reach(path.scale));

    // 13. Rolls, wound back to a whole turn while they are off.
    const double r = reduceMotion ? 0 : dt;
    roll.advance(r);
    rollBlend += ((rollOn ? 1 : 0) - rollBlend) * std::min(1.6 * dt, 1.0);
    if (rollBlend > 0.999) rollBlend = 1;
    rollAngle += roll.rate * r * rollBlend;
    // Pulls the angle to the nearest whole turn, which looks the same as no roll. An angle of 7
    // goes to 6.28, not all the way back to 0. The pull grows as rollBlend fades, and the snap to
    // 1 above switches it off fully.
    if (rollBlend < 1)
        rollAngle += (2 * pi * std::round(rollAngle / (2 * pi)) - rollAngle) * std::min(1.2 * dt, 1.0) * (1 - rollBlend);

    // 14. The path's own twist, faded out while rolls are off.
    if (rollOn && !rollWasOn && twistBlend == 0)
        path.untwistFrom += 2 * pi * std::round((path.twistedAt(distance) - path.untwistFrom) / (2 * pi));
    // Set after the test above, so the whole-turn shift happens just on the frame rolls come back
    // from a full fade. With untwistFrom at 1 and a twist of 20 it adds three turns and gives
    // 19.85, within half a turn of the twist.
    rollWasOn = rollOn;
    twistBlend += ((rollOn ? 1 : 0) - twistBlend) * std::min(0.8 * dt, 1.0);
    if (twistBlend > 0.999) twistBlend = 1;
    // The comparisons with exactly 0 and 1 rely on these snaps, since the blend otherwise creeps
    // towards its target.
    if (twistBlend < 0.001) twistBlend = 0;
    // Follows the twist at the camera while the blend is full, so once rolls go off it holds the
    // value from just before the switch.
    if (twistBlend == 1) path.untwistFrom = path.twistedAt(distance);
    path.untwist = 1 - eased(twistBlend);

    // 15. Room of the quiet passages.
    const double roomTarget = s && !reduceMotion ? roomAt(t) : 0;
    room += (roomTarget - room) * std::min(2 * dt, 1.0);

    // 16. The narrowest passage of the next two seconds.
    double narrowest = std::numeric_limits<double>::infinity();
    // Samples every 2 units over two seconds of flight: at speed 22, 23 points from 0 to 44 ahead.
    for (int k = 0; 2.0 * k <= 2 * speed; ++k) narrowest = std::min(narrowest, inner(distance + 2.0 * k, t));

    // 17. How far the camera may sway and take its racing line.
    const double swayWanted = reduceMotion ? 0 : std::min(0.62 * narrowest, 2.6);
    // Both caps are reached at the same inner width, about 4.19.
    const double lineWanted = reduceMotion ? 0 : std::min(0.85 * narrowest, 3.562);
    // Room shrinks at twice the rate it grows, so the camera draws in ahead of a narrow stretch.
    swayRoom = easeAt(swayRoom, swayWanted, swayWanted >= swayRoom ? 1 : 2, dt);
    lineRoom = easeAt(lineRoom, lineWanted, lineWanted >= lineRoom ? 1 : 2, dt);
    const double sway = swayRoom > 0.01 && !reduceMotion ? swayRoom : 0;

    // 18. Sway.
    if (!reduceMotion) swayTime += dt * std::clamp(speed / 22, 0.25, 2.0);
    const double swayClock = swayTime;
    const double swayA = 0.6 * std::sin(0.11 * swayClock + 1.1) + 0.4 * std::sin(0.27 * swayClock + 4);
    const double swayB = 0.6 * std::sin(0.09 * swayClock + 2.3) + 0.4 * std::sin(0.23 * swayClock + 0.2);

    // 19. Pointer.
    sincePointer += dt;
    const double weightWanted = !reduceMotion && sincePointer < 3 ? 1 : 0;
    pointerWeight = easeAt(pointerWeight, weightWanted, weightWanted > pointerWeight ? 1 / 0.12 : 1 / 1.5, dt);
    steerX = easeAt(steerX, pointerX, 1 / 0.1, dt);
    steerY = easeAt(steerY, pointerY, 1 / 0.1, dt);

    // 20. Camera.
    camera.follow(path, distance, speed, dt, rollAngle, sway > 0 ? lineRoom : 0, sway, pointerWeight, steerX, steerY,
                  0.9 * inner(distance, t), swayA, swayB);

    // 21. The ring grid slides so that a ring passes the camera on every beat.
    if (grid && grid->locked() && s && !reduceMotion) {
        // Finds where the camera will be at the next beat and moves the ring nearest to that spot,
        // with a time constant of 6 s. With a gap of 5.5, p = 0.5 and ringPhase = 5, k is -1 and
        // the pull is 1 forward over the wrap instead of 4.5 back.
        const size_t i = beatAfter(grid->beats, t);
        if (i < grid->beats.size()) {
            const double g = ringGap();
            const double p = positiveMod(distance + speed * (grid->beats[i] - t), g);
            const double k = std::round((p - ringPhase) / g);
            ringPhase = positiveMod(ringPhase + (p - ringPhase - k * g) * (1 - std::exp(-dt / 6)), g);
        }
    }

    // 22. and 23.
    junctionsStep();
    layout();
    layoutStars();
    layoutStreaks();
    Q_EMIT changed();
}

double TunnelScene::inner(double x, double t) {
    const double w = timeline && synced ? widthAt(t + std::max(0.0, x - distance) / std::max(speed, 1.0)) : 1.625;
    // The cosine turns the corner radius into the distance to the middle of a flat side: half the
    // radius for 3 sides, 0.87 for 6.
    return radiusAt(x) * w * std::cos(pi / std::max(3.0, sidesAt(x)));
}

// ---- Junctions ----

void TunnelScene::junctionsStep() {
    std::erase_if(junctions, [this](const TunnelJunction& junction) {
        if (!(junction.at + 60 < distance)) return false;
        return std::all_of(junction.arms.begin(), junction.arms.end(),
                           [this](const auto& arm) { return flownPast(*arm); });
    });
    // A pass leaves nextJunction at least 543.6 ahead, so this runs at most once a frame.
    while (nextJunction <= distance + 263.6) {
        const double at = std::max(nextJunction, distance + 243.6);
        const double u = junctionRandom.nextDouble();
        std::optional<TunnelJunction> made;
        if (u < 0.4) made = makeFork(junctionRandom, at);
        if (!made) made = makeJoin(junctionRandom, at);
        const double g = junctionRandom.nextDouble();
        double base = made ? made->at : nextJunction;
        base = std::max(base, distance + 243.6);
        // Spacing is 18 to 36 s of flight but at least 300 units; at speed 22 that is 396 to 792.
        // It counts from the built junction, as a fork may sit up to 165 units beyond the
        // requested place.
        nextJunction = base + std::max(300.0, speed * (18 + 18 * g));
        if (made) junctions.push_back(std::move(*made));
    }
}

bool TunnelScene::flownPast(const TunnelArm& arm) const {
    // One near point that is not well behind the camera keeps the arm; testing every fourth point
    // is enough for that and cheaper.
    for (size_t i = 0; i < arm.points.size(); i += 4) {
        const Vec3 d = arm.points[i] - camera.position;
        if (d.dot(camera.forward) > -30 && d.length() < 123.6) return false;
    }
    return true;
}

std::optional<TunnelJunction> TunnelScene::makeFork(SeededRandom& random, double x) {
    std::optional<double> chosen;
    Vec3 bend;
    for (int i = 0; i < 12; ++i) {
        const double c = x + 15.0 * i;
        // Passes over sites where the path twists by more than 0.35 between 10 units before and 80
        // after. The first site left is the fallback, and the first one that also bends by 6 or
        // more wins.
        if (std::abs(path.twistedAt(c + 80) - path.twistedAt(c - 10)) > 0.35) continue;
        const PathFrame f = path.frameAt(c);
        Vec3 o = path.frameAt(c + 70).position - f.position;
        o = o - f.forward * o.dot(f.forward);
        const bool bent = o.length() >= 6;
        if (!chosen || bent) {
            chosen = c;
            bend = o;
        }
        if (bent) break;
    }
    if (!chosen) return std::nullopt;
    const double c = *chosen;
    const PathFrame f = path.frameAt(c);
    const double sideways = bend.length();
    // Drawn even when the bend decides the direction, so the later draws keep their place in the
    // random stream.
    const double u1 = random.nextDouble();
    const Vec3 direction =
        sideways > 2 ? (bend * -1.0).unit() : f.right * std::cos(2 * pi * u1) + f.up * std::sin(2 * pi * u1);
    const double u2 = random.nextDouble();
    double turn = sideways >= 6 ? 0.45 + 0.2 * u2 : 0.6 + 0.25 * u2;
    const double u3 = random.nextDouble();
    const double u4 = random.nextDouble();
    const CourseNear near(path, c - 200, c + 360);
    // Retries widen the turn by 0.25 each and draw nothing new.
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::optional<TunnelArm> arm = TunnelArm::fork(near, direction, c, turn, 130 + 40 * u4, 40 + 15 * u3);
        turn += 0.25;
        if (arm) return TunnelJunction{c, {std::make_shared<TunnelArm>(std::move(*arm))}};
    }
    return std::nullopt;
}

std::optional<TunnelJunction> TunnelScene::makeJoin(SeededRandom& random, double x) {
    const CourseNear near(path, x - 200, x + 360);
    for (int attempt = 0; attempt < 10; ++attempt) {
        // Named values fix the order of the draws, which C++ leaves open between function
        // arguments; moving them into the call could change the tunnel for a seed.
        const double tilt = 0.6 + 2 * random.nextDouble();
        const double around = 2 * pi * random.nextDouble();
        const double width = 0.6 + 0.3 * random.nextDouble();
        const double length = 110 + 50 * random.nextDouble();
        const double bendRate = 0.005 * random.nextDouble();
        const double bendRoll = 2 * pi * random.nextDouble();
        const double sign = random.nextInt(2) == 1 ? -1 : 1;
        const double hue = sign * (40 + 60 * random.nextDouble());
        const double origin = x + 20000 + 40000 * random.nextDouble();
        const double second = random.nextDouble();
        std::optional<TunnelArm> arm =
            TunnelArm::join(near, x, tilt, bendRate, bendRoll, hue, length, around, origin, width);
        if (!arm) continue;
        TunnelJunction junction{x, {std::make_shared<TunnelArm>(std::move(*arm))}};
        // Three joins in ten try a second arm from the opposite side; if it cannot be built, the
        // junction keeps the first alone.
        if (second < 0.3) {
            std::optional<TunnelArm> mirror =
                TunnelArm::join(near, x, pi - tilt, bendRate, pi - bendRoll, hue, length, around + pi, origin, width);
            if (mirror) junction.arms.push_back(std::make_shared<TunnelArm>(std::move(*mirror)));
        }
        return junction;
    }
    return std::nullopt;
}

} // namespace app
