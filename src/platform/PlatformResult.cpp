/*
 * Builds failure results and turns them into text. Failure stores the error kind, the system's
 * number and the operation name, and SystemFailure fills that number from the thread's last system
 * error. Describe joins the operation with either the system's text for the number or the kind's
 * own name. SystemErrorText asks the OS for a message and falls back to "error N" when it gets
 * none.
 */
#include "PlatformResult.h"

#include <cerrno>
#include <cstring>
#ifdef _WIN32
#include "Win32Text.h"
#endif

namespace vexo::platform {

TPlatformResult TPlatformResult::Failure(EPlatformError error, const char* operation, int systemCode) {
    TPlatformResult result;
    // A failure must never read as success, so None passed in becomes Failed and Ok() stays false.
    result.fError = error == EPlatformError::None ? EPlatformError::Failed : error;
    result.fSystemCode = systemCode;
    // A null operation becomes the empty literal, so Describe can test its first character without
    // a null check.
    result.fOperation = operation ? operation : "";
    return result;
}

// Reads the last error at the moment of the call, so it belongs directly after the failing system
// call; any call in between may replace errno or GetLastError.
TPlatformResult TPlatformResult::SystemFailure(EPlatformError error, const char* operation) {
#ifdef _WIN32
    return Failure(error, operation, static_cast<int>(::GetLastError()));
#else
    return Failure(error, operation, errno);
#endif
}

const char* PlatformErrorName(EPlatformError error) {
    switch (error) {
    case EPlatformError::None: return "no error";
    case EPlatformError::NoSuchDevice: return "no such device";
    case EPlatformError::InUse: return "in use";
    case EPlatformError::NoPermission: return "no permission";
    case EPlatformError::BaudRate: return "baud rate refused";
    case EPlatformError::Settings: return "line setting refused";
    case EPlatformError::HungUp: return "hung up";
    case EPlatformError::NotOpen: return "not open";
    case EPlatformError::NotSupported: return "not supported";
    case EPlatformError::TimedOut: return "timed out";
    case EPlatformError::Failed: return "failed";
    }
    // Reached only for a value outside the enumerators, such as one cast from a stray integer.
    return "failed";
}

std::string SystemErrorText(int code) {
#ifdef _WIN32
    const std::string text = win32::SystemMessage(static_cast<DWORD>(code));
    return text.empty() ? "error " + std::to_string(code) : text;
#else
    char buffer[256] = {};
    // GNU strerror_r may return a static text instead of filling the buffer.
    const char* text = ::strerror_r(code, buffer, sizeof buffer);
    // A null or empty text falls back to the number alone, as "error 42".
    return text && *text ? text : "error " + std::to_string(code);
#endif
}

std::string TPlatformResult::Describe() const {
    // With operation "read" and code 5 this gives "read: " plus the system's text and " (system
    // error 5)"; with code 0 only the kind's name follows, as "open: in use".
    std::string out = *fOperation ? std::string(fOperation) + ": " : std::string();
    if (fSystemCode != 0)
        out += SystemErrorText(fSystemCode) + " (system error " + std::to_string(fSystemCode) + ")";
    else
        out += PlatformErrorName(fError);
    return out;
}

} // namespace vexo::platform
