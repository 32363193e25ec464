// The lit shapes and the ground: sunlight with its shadow, a sky-coloured ambient, fog far off.
// Built three ways: plain, with GROUND (the squares of the ground far below) and with GLOW (a
// shape that gives light and is not lit), so that no pixel pays for what it does not show.
in vec3 vNormal;
in vec3 vWorld;
in vec4 vLight;
out vec4 fragColor;
uniform sampler2DShadow uShadow;
uniform int uShadows;
uniform vec4 uColor;
uniform vec3 uEye;
uniform vec3 uLightDir;
uniform vec3 uHorizon;
void main() {
  vec3 base = uColor.rgb;
#ifdef GROUND
  // Squares that fade out with distance, before they get small enough to shimmer.
  float cell = mod(floor(vWorld.x / 6.0) + floor(vWorld.z / 6.0), 2.0);
  float fade = clamp(1.0 - length(vWorld.xz - uEye.xz) / 160.0, 0.0, 1.0);
  base *= mix(0.96, mix(0.88, 1.04, cell), fade);
#endif
#ifdef GLOW
  vec3 colour = base;
#else
  vec3 n = normalize(vNormal);
  if (dot(n, uEye - vWorld) < 0.0) n = -n;
  float diffuse = max(dot(n, -uLightDir), 0.0);
  if (uShadows == 1 && diffuse > 0.0) {
    vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
    if (p.x > 0.0 && p.x < 1.0 && p.y > 0.0 && p.y < 1.0 && p.z < 1.0)
      diffuse *= texture(uShadow, vec3(p.xy, p.z - 0.002 - 0.004 * (1.0 - diffuse)));
  }
  vec3 ambient = mix(vec3(0.30, 0.27, 0.25), vec3(0.48, 0.53, 0.62), 0.5 + 0.5 * n.y);
  vec3 colour = base * (ambient + vec3(1.0, 0.96, 0.88) * diffuse * 0.72);
#endif
  float fog = clamp((length(vWorld - uEye) - 140.0) / 420.0, 0.0, 1.0);
  fragColor = vec4(mix(colour, uHorizon, fog), uColor.a);
}
