#version 440
layout(location = 0) in vec2 uv;
layout(location = 1) in vec4 color;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
};
layout(binding = 1) uniform sampler2D sprite;
void main() {
    // Added onto what lies below (one plus one): the colour is premultiplied by the star's alpha.
    fragColor = color * texture(sprite, uv).a;
}
