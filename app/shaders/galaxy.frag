#version 440
// The genre map's backdrop: layers of stars in four colours over the background colour; the
// warp energy streaks them outwards, the intro value fades them in and the strength scales all.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float boxWidth;    // 0
    float boxHeight;   // 1
    float time;        // 2
    float focalX;      // 3, where the warp streams from, off the centre
    float focalY;      // 4
    float density;     // 5, share of cells that hold a star
    float glow;        // 6, halo around each star
    float starSize;    // 7, core size of a star
    float drift;       // 8, speed the sky drifts at
    float warpMix;     // 9, how much the stars streak
    float hueShift;    // 10, how far star colours vary
    float depth;       // 11, how far the layers reach
    float energy;      // 12
    float reveal;      // 13
    float strength;    // 14
    float spin;        // 15, turn of the sky
    float layers;      // 16
    float s0r; float s0g; float s0b;  // 17-19
    float s1r; float s1g; float s1b;  // 20-22
    float s2r; float s2g; float s2b;  // 23-25
    float s3r; float s3g; float s3b;  // 26-28
    float backR; float backG; float backB;  // 29-31
};

float hash(vec2 p) {
    p = fract(p * vec2(233.34, 851.73));
    p += dot(p, p + 23.45);
    return fract(p.x * p.y);
}

vec3 starColour(float h) {
    if (h < 0.25) return vec3(s0r, s0g, s0b);
    if (h < 0.5) return vec3(s1r, s1g, s1b);
    if (h < 0.75) return vec3(s2r, s2g, s2b);
    return vec3(s3r, s3g, s3b);
}

void main() {
    float aspect = boxWidth / max(boxHeight, 1.0);
    vec2 p = (qt_TexCoord0 - 0.5) * vec2(aspect, 1.0) - vec2(focalX, focalY);
    float c = cos(spin * time);
    float s = sin(spin * time);
    p = mat2(c, -s, s, c) * p;
    vec3 sky = vec3(0.0);
    int count = int(clamp(layers, 1.0, 4.0));
    for (int layer = 0; layer < 4; ++layer) {
        if (layer >= count) break;
        float f = (float(layer) + 1.0) / float(count);
        float scale = mix(depth * 6.0, depth * 1.5, f);
        // Streaks: the warp stretches each star along the line from the focal point.
        float r = length(p);
        vec2 radial = r > 0.0001 ? p / r : vec2(1.0, 0.0);
        vec2 q = p * scale + vec2(time * drift * (1.0 + f) * 10.0, 0.0);
        vec2 cell = floor(q);
        vec2 local = fract(q) - 0.5;
        float h = hash(cell + float(layer) * 17.0);
        if (h > density) continue;
        vec2 at = (vec2(hash(cell + 3.1), hash(cell + 7.7)) - 0.5) * 0.7;
        vec2 d = local - at;
        float along = dot(d, radial);
        float across = dot(d, vec2(-radial.y, radial.x));
        float stretch = 1.0 + warpMix * 12.0 * (0.3 + r);
        float dist = length(vec2(along / stretch, across));
        float twinkle = 0.75 + 0.25 * sin(time * (1.0 + h * 3.0) + h * 40.0);
        float core = starSize * 60.0 / (dist * dist * scale * scale + starSize * 60.0 * 0.02);
        float halo = glow / (dist + glow);
        // A star's light fades out in a circle that ends inside its own cell, before the nearest
        // cell edge: cut off at the cell's square instead, its halo showed the grid of cells.
        float reach = 0.5 - max(abs(at.x), abs(at.y));
        float edge = 1.0 - smoothstep(0.2 * reach, reach, length(d));
        float light = (core * 0.02 + halo * 0.3) * twinkle * f * edge;
        vec3 tint = starColour(fract(h * 13.7 + hueShift * float(layer)));
        sky += tint * light * (1.0 + energy * 0.6);
    }
    float intro = clamp(reveal, 0.0, 1.0);
    vec3 back = vec3(backR, backG, backB);
    vec3 colour = clamp(back + sky * intro, 0.0, 1.0);
    fragColor = vec4(colour, 1.0) * clamp(strength, 0.0, 1.0) * qt_Opacity;
}
