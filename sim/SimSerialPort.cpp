/*
 * Adapts a shared TSimDevice to the platform ISerialPort interface so serial-port code can drive
 * the simulator in process. Open claims the device, so at most one open port per device at a time,
 * and Close releases it. Every other operation returns NotOpen before Open. Reads, writes, queue
 * status and receive purges pass through to the device. Line settings, DTR and RTS are only
 * stored, and modem status always reports CTS and DSR on. SimSerialPortFactory hands out new ports
 * that share one device.
 */
#include "SimSerialPort.h"

using vexo::platform::EPlatformError;
using vexo::platform::SERIAL_ERR_HANGUP;
using vexo::platform::SERIAL_MS_CTS_ON;
using vexo::platform::SERIAL_MS_DSR_ON;
using vexo::platform::SERIAL_PURGE_RXABORT;
using vexo::platform::SERIAL_PURGE_RXCLEAR;
using vexo::platform::TPlatformResult;
using vexo::platform::TSerialLineSettings;
using vexo::platform::TSerialPortFactory;
using vexo::platform::TSerialQueueStatus;

TSimSerialPort::TSimSerialPort(std::shared_ptr<TSimDevice> reader, std::string device)
    : fReader(std::move(reader)), fDevice(std::move(device)) {}

TSimSerialPort::~TSimSerialPort() {
    Close();
}

namespace {

TPlatformResult NotOpen(const char* operation) {
    return TPlatformResult::Failure(EPlatformError::NotOpen, operation);
}

} // namespace

TPlatformResult TSimSerialPort::Open(const std::string& device) {
    if (fOpen) return TPlatformResult::Failure(EPlatformError::InUse, "open");
    // An empty fDevice accepts any name; otherwise the name must match exactly.
    if (!fReader || (!fDevice.empty() && device != fDevice))
        return TPlatformResult::Failure(EPlatformError::NoSuchDevice, "open");
    // Fails with InUse while another port onto the same reader is open.
    if (!fReader->Claim()) return TPlatformResult::Failure(EPlatformError::InUse, "open");
    fOpen = true;
    return {};
}

TPlatformResult TSimSerialPort::Close() {
    // Closing a closed port returns NotOpen, which the destructor ignores.
    if (!fOpen) return NotOpen("close");
    fOpen = false;
    fReader->Release();
    return {};
}

TPlatformResult TSimSerialPort::ApplySettings(const TSerialLineSettings& settings) {
    if (!fOpen) return NotOpen("settings");
    fSettings = settings;
    // Applying settings resets RTS on and DTR off, whatever SetDTR or SetRTS set before.
    fRTS = true;
    fDTR = false;
    return {};
}

TPlatformResult TSimSerialPort::GetQueueStatus(TSerialQueueStatus& status) {
    // Cleared first so a closed port reports zeros.
    status = {};
    if (!fOpen) return NotOpen("queue status");
    // A reader that has switched itself off looks like a port whose other end went away.
    if (!fReader->SwitchedOn()) status.Errors = SERIAL_ERR_HANGUP;
    // Available may advance simulated time, and it reports 0 while the device is vanished.
    status.InQueue = static_cast<std::uint32_t>(fReader->Available());
    return {};
}

TPlatformResult TSimSerialPort::Read(std::uint8_t* buffer, std::uint32_t count, std::uint32_t& got) {
    got = 0;
    if (!fOpen) return NotOpen("read");
    got = static_cast<std::uint32_t>(fReader->Read(buffer, count));
    return {};
}

TPlatformResult TSimSerialPort::Write(const std::uint8_t* buffer, std::uint32_t count,
                                      std::uint32_t& written) {
    written = 0;
    if (!fOpen) return NotOpen("write");
    fReader->Write(buffer, count);
    // Reports every byte as written, even when the device drops them because it is vanished or a
    // cue fired.
    written = count;
    return {};
}

TPlatformResult TSimSerialPort::Purge(std::uint32_t flags) {
    if (!fOpen) return NotOpen("purge");
    // Only receive-side flags have an effect, since writes reach the device at once and nothing
    // waits to be sent.
    if (flags & (SERIAL_PURGE_RXCLEAR | SERIAL_PURGE_RXABORT)) fReader->PurgeOutput();
    return {};
}

TPlatformResult TSimSerialPort::SetDTR(bool on) {
    if (!fOpen) return NotOpen("DTR");
    fDTR = on;
    return {};
}

TPlatformResult TSimSerialPort::SetRTS(bool on) {
    if (!fOpen) return NotOpen("RTS");
    fRTS = on;
    return {};
}

TPlatformResult TSimSerialPort::GetModemStatus(std::uint32_t& status) {
    status = 0;
    if (!fOpen) return NotOpen("modem status");
    status = SERIAL_MS_CTS_ON | SERIAL_MS_DSR_ON;
    return {};
}

TSerialPortFactory SimSerialPortFactory(std::shared_ptr<TSimDevice> reader, std::string device) {
    // Each call makes a new port that shares the reader and the name filter.
    return [reader, device]() { return std::make_unique<TSimSerialPort>(reader, device); };
}
