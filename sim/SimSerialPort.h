#pragma once
// The simulated reader as a serial port the link's COM backend opens in process.
#include <memory>
#include <string>

#include "SerialPort.h"
#include "SimDevice.h"

class TSimSerialPort : public vexo::platform::ISerialPort {
public:
    // device: the name Open accepts (empty: any name).
    TSimSerialPort(std::shared_ptr<TSimDevice> reader, std::string device = {});
    ~TSimSerialPort() override;

    using TPlatformResult = vexo::platform::TPlatformResult;
    TPlatformResult Open(const std::string& device) override;
    TPlatformResult Close() override;
    bool IsOpen() const override { return fOpen; }
    TPlatformResult ApplySettings(const vexo::platform::TSerialLineSettings& settings) override;
    TPlatformResult GetQueueStatus(vexo::platform::TSerialQueueStatus& status) override;
    TPlatformResult Read(std::uint8_t* buffer, std::uint32_t count, std::uint32_t& got) override;
    TPlatformResult Write(const std::uint8_t* buffer, std::uint32_t count, std::uint32_t& written) override;
    TPlatformResult Purge(std::uint32_t flags) override;
    TPlatformResult SetDTR(bool on) override;
    TPlatformResult SetRTS(bool on) override;
    TPlatformResult GetModemStatus(std::uint32_t& status) override;

    const vexo::platform::TSerialLineSettings& Settings() const { return fSettings; }
    bool DTR() const { return fDTR; }
    bool RTS() const { return fRTS; }

private:
    std::shared_ptr<TSimDevice> fReader;
    std::string fDevice;
    bool fOpen = false;
    vexo::platform::TSerialLineSettings fSettings;
    bool fDTR = false, fRTS = false;
};

// Ports for the link's port factory, all onto the same reader.
vexo::platform::TSerialPortFactory SimSerialPortFactory(std::shared_ptr<TSimDevice> reader,
                                                        std::string device = {});
