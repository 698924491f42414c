// A library whose load does not end until the test lets it: the dynamic
// loader keeps its lock meanwhile, as it does while a large library loads.
// VELTA_TEST_SLOW_LOAD names two pipe ends, "<tell> <wait>": a byte goes to
// the first once the load is under way, and the load ends when a byte comes
// from the second.
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

__attribute__((constructor)) static void holdTheLoad()
{
    const char* ends = std::getenv("VELTA_TEST_SLOW_LOAD");
    int tell = -1;
    int wait = -1;
    if (!ends || std::sscanf(ends, "%d %d", &tell, &wait) != 2)
        return;
    char byte = 1;
    if (write(tell, &byte, 1) == 1)
        (void)!read(wait, &byte, 1);
}
