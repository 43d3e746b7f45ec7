// The library's Bayer SSE4.1 row kernels, compiled into the test program so that the
// tests can run every instruction set against the scalar rules (the shared library exports
// none of them). One instruction set per file, as in the library.
#include "BayerBilinearSse41.cpp"
#include "BayerAdaptiveSse41.cpp"
