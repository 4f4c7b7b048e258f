// A loadable module that is no server: none of the server entry points.
extern "C" __attribute__((visibility("default"))) int PasUnServeur(void) { return 0; }
