// The library's Bayer frame drivers and scalar rules, compiled into the test program so that the
// tests can run every instruction set against the scalar rules (the shared library exports
// none of them). One instruction set per file, as in the library.
#include "BayerBilinear.cpp"
#include "BayerAdaptive.cpp"
#include "BayerSimd.cpp"
