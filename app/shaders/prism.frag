#version 440
// The about panel's backdrop: a glowing prism turned by a rotation matrix, lit in three reds.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float boxWidth;   // 0
    float boxHeight;  // 1
    float r0; float r1; float r2;  // 2-4, first column of the rotation
    float r3; float r4; float r5;  // 5-7, second column
    float r6; float r7; float r8;  // 8-10, third column
    float intensity;  // 11
    float glow;       // 12, strength of the halo
    float size;       // 13, half height of the prism
    float edge;       // 14, sharpness of the edges' light
    float bevel;      // 15, rounding of the edges
    float depth;      // 16, distance of the camera
    float pixel;      // 17, one pixel in scene units
    float contrast;   // 18
    float red0r; float red0g; float red0b;  // 19-21
    float red1r; float red1g; float red1b;  // 22-24
    float red2r; float red2g; float red2b;  // 25-27
};

float prism(vec3 p) {
    vec3 q = abs(p);
    float h = size;
    float body = max(q.z - h * 0.9, max(q.x * 0.866025 + p.y * 0.5, -p.y) - h * 0.5);
    return body - bevel * 0.05;
}

void main() {
    vec2 uv = (qt_TexCoord0 - 0.5) * vec2(boxWidth / max(boxHeight, 1.0), 1.0) * 2.0;
    mat3 turn = mat3(r0, r1, r2, r3, r4, r5, r6, r7, r8);
    vec3 eye = vec3(0.0, 0.0, -depth);
    vec3 ray = normalize(vec3(uv, 1.6));
    float travelled = 0.0;
    float halo = 0.0;
    float shine = 0.0;
    for (int i = 0; i < 40; ++i) {
        vec3 p = turn * (eye + ray * travelled);
        float d = prism(p);
        halo += glow * 0.02 / (0.02 + d * d * 8.0);
        if (d < pixel * 2.0) {
            shine = 1.0;
            break;
        }
        travelled += max(d * 0.8, pixel);
        if (travelled > depth * 2.5) break;
    }
    float edgeLight = pow(clamp(halo * 0.05, 0.0, 1.0), max(edge, 0.05));
    vec3 deep = vec3(red0r, red0g, red0b);
    vec3 mid = vec3(red1r, red1g, red1b);
    vec3 light = vec3(red2r, red2g, red2b);
    vec3 colour = mix(deep, mid, clamp(halo * 0.04, 0.0, 1.0)) * edgeLight;
    colour += light * shine * 0.35;
    colour = pow(clamp(colour * intensity, 0.0, 1.0), vec3(contrast));
    // The light alone covers the page: where there is none, the page's own colour shows.
    float cover = max(colour.r, max(colour.g, colour.b));
    fragColor = vec4(colour, cover) * qt_Opacity;
}
