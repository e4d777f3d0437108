#version 440
// The artwork backdrop: a slowly moving blend of up to five colours across an angle, with a
// little grain, mixed over the background colour by the strength.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float boxWidth;     // 0
    float boxHeight;    // 1
    float time;         // 2
    float angle;        // 3, radians
    float warp;         // 4, how far the bands bend
    float zoom;         // 5, scale of the bends
    float grain;        // 6, grain amount
    float softness;     // 7, width of the blend between neighbouring colours
    float strength;     // 8
    float backR;        // 9
    float backG;        // 10
    float backB;        // 11
    float colourCount;  // 12
    float c0r; float c0g; float c0b;  // 13-15
    float c1r; float c1g; float c1b;  // 16-18
    float c2r; float c2g; float c2b;  // 19-21
    float c3r; float c3g; float c3b;  // 22-24
    float c4r; float c4g; float c4b;  // 25-27
};

vec3 colourAt(float i) {
    if (i < 0.5) return vec3(c0r, c0g, c0b);
    if (i < 1.5) return vec3(c1r, c1g, c1b);
    if (i < 2.5) return vec3(c2r, c2g, c2b);
    if (i < 3.5) return vec3(c3r, c3g, c3b);
    return vec3(c4r, c4g, c4b);
}

vec3 ramp(float x) {
    float n = clamp(colourCount, 2.0, 5.0);
    float f = clamp(x, 0.0, 1.0) * (n - 1.0);
    float i = min(floor(f), n - 2.0);
    float edge = clamp(softness, 0.01, 0.5);
    float k = smoothstep(0.5 - edge, 0.5 + edge, f - i);
    return mix(colourAt(i), colourAt(i + 1.0), k);
}

float hash(vec2 p) {
    p = fract(p * vec2(123.34, 456.21));
    p += dot(p, p + 45.32);
    return fract(p.x * p.y);
}

void main() {
    vec2 uv = qt_TexCoord0;
    float aspect = boxWidth / max(boxHeight, 1.0);
    vec2 p = (uv - 0.5) * vec2(aspect, 1.0);
    float z = max(zoom, 0.05);
    p += warp * 0.18 * vec2(sin(p.y * 3.1 / z + time * 0.7), cos(p.x * 2.3 / z - time * 0.6));
    p += warp * 0.06 * vec2(sin(p.x * 5.7 / z - time * 0.9), sin(p.y * 4.9 / z + time * 0.5));
    vec2 dir = vec2(cos(angle), sin(angle));
    float reach = 0.5 * (abs(dir.x) * aspect + abs(dir.y));
    float x = dot(p, dir) / max(2.0 * reach, 0.001) + 0.5 + 0.08 * sin(time * 0.31);
    vec3 colour = ramp(x);
    colour += grain * (hash(uv * vec2(boxWidth, boxHeight) + floor(time * 24.0)) - 0.5);
    vec3 back = vec3(backR, backG, backB);
    fragColor = vec4(mix(back, colour, clamp(strength, 0.0, 1.0)), 1.0) * qt_Opacity;
}
