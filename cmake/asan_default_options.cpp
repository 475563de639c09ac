// The AddressSanitizer defaults of every program of a sanitizer build, so
// that a test run straight from ctest (or a program run by hand) behaves as
// scripts/test.sh runs it. ASAN_OPTIONS in the environment still adds to and
// overrides them.
//
// intercept_tls_get_addr=0: the sanitizer runtime of gcc 12 takes a block
// of glibc's dynamic thread-local storage for an old glibc's layout whenever
// the block's address happens to fall at a given offset in its page, reads
// a bogus range from it, and its leak checker's tracer crashes at exit
// ("Tracer caught signal 11") in programs that load modules with
// thread-local data. Where the block falls changes with every module added
// to the modules folder. Leaks are still found without the interception.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
