/*
 * Loads a DLL with LoadLibraryA and looks up exports with GetProcAddress. The module handle is
 * kept as void*, so the shared header needs no Windows types.
 */
#ifdef _WIN32
#include <windows.h>

#include "DynamicLibrary.h"

namespace vexo::platform {

bool TDynamicLibrary::Load(const std::string& name) {
    // Free first, so a second Load releases the library loaded before instead of keeping it
    // loaded.
    Free();
    fHandle = reinterpret_cast<void*>(::LoadLibraryA(name.c_str()));
    if (!fHandle) {
        // The system error number goes into the text, since Windows gives no message text here.
        fLoadError = "cannot load " + name + " (error " + std::to_string(::GetLastError()) + ")";
        return false;
    }
    fLoadError.clear();
    return true;
}

void TDynamicLibrary::Free() {
    if (fHandle) ::FreeLibrary(reinterpret_cast<HMODULE>(fHandle));
    fHandle = nullptr;
}

void* TDynamicLibrary::Symbol(const char* name) const {
    return fHandle ? reinterpret_cast<void*>(::GetProcAddress(reinterpret_cast<HMODULE>(fHandle), name))
                   : nullptr;
}

const char* FTDILibraryName() {
    return "FTD2XX.dll";
}

} // namespace vexo::platform
#endif
