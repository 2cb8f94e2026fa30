#pragma once
// The count-only calls tests make of a serial port, and its errors printed by name.
#include <cstdint>
#include <ostream>

#include "PlatformResult.h"
#include "SerialPort.h"

namespace vexo::platform {
inline void PrintTo(EPlatformError error, std::ostream* os) {
    *os << PlatformErrorName(error);
}
} // namespace vexo::platform

// What was read; -1 when the read failed.
inline std::int32_t ReadCount(vexo::platform::ISerialPort& port, std::uint8_t* buffer, std::uint32_t count) {
    std::uint32_t got = 0;
    return port.Read(buffer, count, got) ? static_cast<std::int32_t>(got) : -1;
}

// What was written; -1 when the write failed before anything left.
inline std::int32_t WriteCount(vexo::platform::ISerialPort& port, const std::uint8_t* buffer,
                               std::uint32_t count) {
    std::uint32_t written = 0;
    const bool ok = static_cast<bool>(port.Write(buffer, count, written));
    return ok || written > 0 ? static_cast<std::int32_t>(written) : -1;
}
