#version 440
// A picture cut to a rounded rectangle in one pass: the part of its texture that the crop picks,
// faded out over the pixel that the rounded outline crosses, and nothing outside it.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 boxSize;  // the item's size in device pixels
    float radius;  // the corners' radius in device pixels
    vec4 crop;     // the texture's part shown: offset in xy, extent in zw
};
layout(binding = 1) uniform sampler2D source;

void main() {
    vec2 half_size = boxSize * 0.5;
    vec2 corner = abs(qt_TexCoord0 * boxSize - half_size) - (half_size - vec2(radius));
    float outside = length(max(corner, 0.0)) + min(max(corner.x, corner.y), 0.0) - radius;
    float cover = clamp(0.5 - outside, 0.0, 1.0);
    fragColor = texture(source, crop.xy + qt_TexCoord0 * crop.zw) * (cover * qt_Opacity);
}
