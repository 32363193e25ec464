// A picture put on screen as it is (the 3D picture stretched over the window, the widgets' layer):
// nothing but the texture, which a software rasteriser draws on its fastest path. Built with
// OVER_LAYER, the widgets' layer (colours weighted by their coverage) is laid over the picture in
// the same pass, as blending it over afterwards would.
in vec4 vColor;
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uTexture;
#ifdef OVER_LAYER
uniform sampler2D uLayer;
#endif
void main() {
  vec4 c = texture(uTexture, vUv);
#ifdef OVER_LAYER
  vec4 ui = texture(uLayer, vUv);
  c = ui + c * (1.0 - ui.a);
#endif
  fragColor = c;
}
