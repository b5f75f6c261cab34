// Sanitizer settings of the test programs in the sanitizer build (compiled
// in, so that a test run by hand behaves as under ctest).
//
// Several tests ask for more memory than any machine has, to see that a
// shortage leaves nothing behind: the allocator hands back null for them
// as it would without the sanitizer. Every report ends the program.
extern "C" const char *__asan_default_options()
{
    return "allocator_may_return_null=1:detect_leaks=1:abort_on_error=0";
}

extern "C" const char *__ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
