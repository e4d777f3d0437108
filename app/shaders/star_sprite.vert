#version 440
// The genre map's star sprites: a quad per star, the sprite picture tinted by the star's colour.
layout(location = 0) in vec4 vertexCoord;
layout(location = 1) in vec2 vertexUv;
layout(location = 2) in vec4 vertexColor;
layout(location = 0) out vec2 uv;
layout(location = 1) out vec4 color;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
};
void main() {
    gl_Position = qt_Matrix * vertexCoord;
    uv = vertexUv;
    color = vertexColor * qt_Opacity;
}
