// A stand-in plug-in for the loader's tests, built in several flavours:
// TEST_PLUGIN_VERSION names the version it claims (none: it exports none),
// TEST_PLUGIN_MISSING_SYMBOL makes it need a function nothing provides.
#include <cstdlib>

#ifdef TEST_PLUGIN_VERSION
extern "C" __attribute__((visibility("default"))) const char* velta_plugin_version()
{
    return TEST_PLUGIN_VERSION;
}
#endif

#ifdef TEST_PLUGIN_MISSING_SYMBOL
extern "C" void velta_function_that_is_nowhere();
#endif

extern "C" __attribute__((visibility("default"))) void velta_plugin_init()
{
#ifdef TEST_PLUGIN_MISSING_SYMBOL
    velta_function_that_is_nowhere();
#endif
    // Counts its runs where the test can read them.
    const char* runs = std::getenv("VELTA_TEST_PLUGIN_RUNS");
    const int count = runs ? std::atoi(runs) : 0;
    const char digits[] = "0123456789";
    const char value[2] = {digits[(count + 1) % 10], '\0'};
    setenv("VELTA_TEST_PLUGIN_RUNS", value, 1);
}
