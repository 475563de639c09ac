// Compiled into every libFuzzer target: fuzzing runs with assertions and the
// standard library's checks on (the same flags build the libraries the
// target links), or the faults they catch pass unseen.
#ifdef NDEBUG
#error "fuzz targets are built with assertions on, but NDEBUG is defined"
#endif
#ifndef _GLIBCXX_ASSERTIONS
#error "fuzz targets are built with the standard library's checks on (_GLIBCXX_ASSERTIONS)"
#endif
