#pragma once
// How every fallible call of the serial side of this layer reports: what went wrong in terms
// the link can act on, and what the system said (its error number and text), so no failure
// loses its errno on the way up. The link maps it to the codes the user sees, in one place.
#include <cstdint>
#include <string>

namespace vexo::platform {

enum class EPlatformError : std::uint8_t {
    None,
    NoSuchDevice,
    InUse,
    NoPermission,
    BaudRate, // the driver refused the rate
    Settings, // the driver refused another line setting
    HungUp,   // the other end has gone away
    NotOpen,
    NotSupported, // the device has no such thing (a pseudo-terminal's modem lines)
    TimedOut,
    Failed, // any other failure; SystemCode says which
};

class TPlatformResult {
public:
    TPlatformResult() = default; // success
    // operation is kept by pointer: a string literal ("open", "read").
    static TPlatformResult Failure(EPlatformError error, const char* operation, int systemCode = 0);
    // The calling thread's last system error (errno, or GetLastError on Windows).
    static TPlatformResult SystemFailure(EPlatformError error, const char* operation);

    bool Ok() const { return fError == EPlatformError::None; }
    explicit operator bool() const { return Ok(); }
    EPlatformError Error() const { return fError; }
    // errno, or the Windows error number; 0 when this layer decided on its own.
    int SystemCode() const { return fSystemCode; }
    const char* Operation() const { return fOperation; }
    // "read: Input/output error (system error 5)", for traces and messages.
    std::string Describe() const;

private:
    EPlatformError fError = EPlatformError::None;
    int fSystemCode = 0;
    const char* fOperation = "";
};

// The system's own text for an error number of SystemCode().
std::string SystemErrorText(int code);
const char* PlatformErrorName(EPlatformError error);

} // namespace vexo::platform
