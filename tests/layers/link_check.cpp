// The one source of each layer's link check (CMakeLists.txt): the layer
// itself comes whole from its static library.
