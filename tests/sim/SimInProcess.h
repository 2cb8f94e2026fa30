/*
 * Connects a tSimClient to a TSimDevice through a TSimSerialPort, so a test can drive a simulated
 * reader inside its own process. The client's writes and reads go through the port. Its idle step
 * advances the device clock by one unit, so RunFor and RunUntil count simulated time rather than
 * wall time.
 */
#pragma once
// A simulated reader opened in process through its serial port, on a manual clock.
#include <memory>

#include "PortCalls.h"
#include "SimClient.h"
#include "SimSerialPort.h"

struct tInProcessReader {
    explicit tInProcessReader(const TSimScenario& scenario,
                              TDateTime clockStart = EncodeDateTime(2026, 5, 20, 10, 0, 0))
        : Device(std::make_shared<TSimDevice>(scenario, clockStart)), Port(Device, "sim"),
          Client(
              [this](const tByteBuffer& b) {
                  WriteCount(Port, b.data(), static_cast<std::uint32_t>(b.size()));
              },
              [this]() {
                  tByteBuffer b(4096);
                  std::int32_t n = ReadCount(Port, b.data(), static_cast<std::uint32_t>(b.size()));
                  b.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
                  return b;
              },
              [this]() { Device->Advance(1); }) {
        Port.Open("sim");
    }
    ReaderSimulator& Sim() {
        return *Device->With([](ReaderSimulator& s) { return &s; });
    }

    // Declared before Port and Client because members are initialised in declaration order, and
    // Port's initialiser needs Device to exist.
    std::shared_ptr<TSimDevice> Device;
    TSimSerialPort Port;
    tSimClient Client;
};
