/*
 * Copies at most 15 bytes of the name into a zeroed 16-byte buffer, then names the calling thread;
 * elsewhere it does nothing.
 */
#include "ThreadName.h"

#ifdef __linux__
#include <cstring>
#include <pthread.h>
#endif

namespace vexo::platform {

#ifdef __linux__
void SetCurrentThreadName(const char* name) {
    char shortName[16] = {};
    std::memcpy(shortName, name, ::strnlen(name, sizeof shortName - 1));
    ::pthread_setname_np(::pthread_self(), shortName);
}
#else
void SetCurrentThreadName(const char*) {}
#endif

} // namespace vexo::platform
