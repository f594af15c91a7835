/*
 * On glibc, limits malloc to one arena; elsewhere does nothing.
 */
#include "ProcessMemory.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

void ShareOneMemoryArena()
{
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, 1);
#endif
}
