// The lit shapes and the ground: sunlight with its shadow, a sky-coloured ambient, fog far off.
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
out vec3 vNormal;
out vec3 vWorld;
out vec4 vLight;
void main() {
  vec4 world = uModel * vec4(aPos, 1.0);
  vWorld = world.xyz;
  vLight = uLightViewProj * world;
  vNormal = transpose(inverse(mat3(uModel))) * aNormal;
  gl_Position = uViewProj * world;
}
