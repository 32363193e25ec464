// Widgets: coloured shapes and text pictures in window pixels.
in vec4 vColor;
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uTexture;
uniform int uTextured;
void main() {
  vec4 c = vColor;
  if (uTextured == 1) c *= texture(uTexture, vUv);
  fragColor = c;
}
