// The sky behind everything: one triangle over the whole picture, a colour per view direction.
in vec2 vNdc;
out vec4 fragColor;
uniform vec3 uRight;
uniform vec3 uUp;
uniform vec3 uForward;
uniform vec2 uTan;
uniform vec3 uLightDir;
uniform vec3 uHorizon;
void main() {
  vec3 dir = normalize(uForward + uRight * vNdc.x * uTan.x + uUp * vNdc.y * uTan.y);
  vec3 zenith = vec3(0.22, 0.45, 0.82);
  vec3 below = vec3(0.55, 0.62, 0.66);
  vec3 colour = dir.y >= 0.0 ? mix(uHorizon, zenith, pow(dir.y, 0.55)) : mix(uHorizon, below, min(-dir.y * 4.0, 1.0));
  float sun = max(dot(dir, -uLightDir), 0.0);
  colour += vec3(1.0, 0.9, 0.7) * (pow(sun, 400.0) * 0.9 + pow(sun, 12.0) * 0.12);
  fragColor = vec4(colour, 1.0);
}
