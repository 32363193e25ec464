// The sky behind everything: the colours the grid's corners carry, blended.
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
