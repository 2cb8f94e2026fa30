/*
 * Holds the parts of the serial layer that differ only in naming: a system port pinned to one
 * device, and the mapping between COM port numbers or names and the device paths and display names
 * of the current OS.
 */
#include "SerialPort.h"
#include "SysfsTty.h"

#include <cctype>
#include <utility>

namespace vexo::platform {

namespace {

class TFixedDevicePort final : public TForwardingSerialPort {
public:
    explicit TFixedDevicePort(std::string device)
        : TForwardingSerialPort(CreateSystemSerialPort()), fDevice(std::move(device)) {}
    // The device asked for is ignored; every Open goes to the one given at construction.
    TPlatformResult Open(const std::string&) override { return fInner->Open(fDevice); }

private:
    std::string fDevice;
};

} // namespace

std::unique_ptr<ISerialPort> CreateSystemSerialPortAt(std::string device) {
    return std::make_unique<TFixedDevicePort>(std::move(device));
}

std::string ComPortDevicePath(std::int32_t number) {
#ifdef _WIN32
    return "\\\\.\\COM" + std::to_string(number);
#else
    return "/dev/rfcomm" + std::to_string(number);
#endif
}

std::string ComPortDevicePath(const std::string& name) {
    // Dot entries and names holding a path separator are refused, so the result stays directly
    // under the device root.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos)
        return {};
#ifdef _WIN32
    return "\\\\.\\" + name;
#else
    return DevRoot() + "/" + name;
#endif
}

std::string ComPortDisplayName(std::int32_t number) {
#ifdef _WIN32
    return "COM" + std::to_string(number);
#else
    return "rfcomm" + std::to_string(number);
#endif
}

std::int32_t ComPortNumberFromName(const std::string& name) {
    std::size_t i = 0;
    while (i < name.size() && std::isalpha(static_cast<unsigned char>(name[i]))) ++i;
    // Leading letters are skipped and a digit must follow them: "COM" and "COMx" give -1, and
    // "COM7x" fails in the loop below.
    if (i == name.size() || !std::isdigit(static_cast<unsigned char>(name[i]))) return -1;
    std::int64_t value = 0;
    for (; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return -1;
        value = value * 10 + (name[i] - '0');
        // The 64-bit sum is checked after each digit, so "COM99999999999" returns -1 instead of
        // wrapping.
        if (value > INT32_MAX) return -1;
    }
    return static_cast<std::int32_t>(value);
}

} // namespace vexo::platform
