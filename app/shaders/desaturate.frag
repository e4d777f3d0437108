#version 440
// Greys its source by the Rec. 709 luma weights: saturation 1 keeps the colours, 0 is grey.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float saturation;
};
layout(binding = 1) uniform sampler2D source;

void main() {
    vec4 colour = texture(source, qt_TexCoord0);
    float luma = dot(colour.rgb, vec3(0.2126, 0.7152, 0.0722));
    fragColor = vec4(mix(vec3(luma), colour.rgb, saturation), colour.a) * qt_Opacity;
}
