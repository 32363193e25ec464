// The sun's depth of each shape, for the shadow map.
void main() {}
