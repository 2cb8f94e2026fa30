/*
 * Loads a shared library with dlopen, resolving all its symbols at load time and keeping them out
 * of the global namespace; Free or a new Load closes it.
 */
#ifndef _WIN32
#include <dlfcn.h>

#include "DynamicLibrary.h"

namespace vexo::platform {

bool TDynamicLibrary::Load(const std::string& name) {
    Free();
    fHandle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!fHandle) {
        const char* why = ::dlerror();
        // dlerror can return null when no error is pending, so a fallback text with the name is
        // used then.
        fLoadError = why ? why : "cannot load " + name;
        return false;
    }
    fLoadError.clear();
    return true;
}

void TDynamicLibrary::Free() {
    if (fHandle) ::dlclose(fHandle);
    fHandle = nullptr;
}

void* TDynamicLibrary::Symbol(const char* name) const {
    return fHandle ? ::dlsym(fHandle, name) : nullptr;
}

const char* FTDILibraryName() {
    return "libftd2xx.so";
}

} // namespace vexo::platform
#endif
