// The sky behind everything: a grid over the whole picture whose corners carry the sky's colour
// in their direction, worked out once a frame by the renderer; the pixels only blend them.
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec4 aColor;
out vec4 vColor;
void main() {
  vColor = aColor;
  gl_Position = vec4(aPos, 0.9999, 1.0);
}
