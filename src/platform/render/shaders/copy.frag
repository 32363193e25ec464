// A picture put on screen as it is (the 3D picture stretched over the window, the widgets' layer):
// nothing but the texture, which a software rasteriser draws on its fastest path.
in vec4 vColor;
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uTexture;
void main() { fragColor = texture(uTexture, vUv); }
