/*
 * Wraps a ReaderSimulator (fSim) behind fLock so a serial-port front end can write command bytes
 * and read replies while simulated time moves on. Time advances either from the background clock
 * thread started by StartRealTime, or lazily inside Read and Available after
 * FollowRealTimeOnAccess. The simulator calls Observe for each command it handles, so a cue armed
 * by VanishOn can make Write stop feeding bytes and mark the device vanished until Reconnect.
 * Listeners hear of new output only after fLock is released, under the separate fListenerLock.
 * Claim and Release give one port exclusive use.
 */
#include "SimDevice.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ThreadName.h"

using vexo::platform::SetCurrentThreadName;

TSimDevice::TSimDevice(const TSimScenario& scenario, TDateTime clockStart) : fSim(scenario, clockStart) {
    // Tracing is on only when VEXO_TRACE is exactly "1".
    if (SimTraceFromEnvironment()) SimTraceToStderr(fSim);
    fSim.SetCommandObserver(
        [this](std::uint8_t code, const tByteBuffer& payload) { Observe(code, payload); });
}

TSimDevice::~TSimDevice() {
    Stop();
}

void TSimDevice::StartRealTime() {
    // The exchange makes a second call a no-op while the clock thread is already running.
    if (fRunning.exchange(true)) return;
    fThread = std::thread([this]() {
        SetCurrentThreadName("vexo-sim-clock");
        auto last = std::chrono::steady_clock::now();
        // Keeps the sub-millisecond remainder so sleep overshoot is not lost: 2.4 ms elapsed
        // advances 2 ms and carries 400 µs; a following 1.7 ms makes 2100 µs, which advances 2 ms
        // and carries 100 µs.
        std::uint64_t carriedUs = 0;
        while (fRunning) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            auto now = std::chrono::steady_clock::now();
            carriedUs += static_cast<std::uint64_t>(
                std::chrono::duration_cast<std::chrono::microseconds>(now - last).count());
            last = now;
            std::uint32_t ms = static_cast<std::uint32_t>(carriedUs / 1000);
            carriedUs %= 1000;
            // Advance takes fLock itself, so the thread never holds the lock while it sleeps.
            if (ms) Advance(ms);
        }
    });
}

void TSimDevice::FollowRealTimeOnAccess() {
    std::lock_guard<std::mutex> lock(fLock);
    fOnAccess = true;
    fLastAccess = std::chrono::steady_clock::now();
}

// Runs with fLock already held by Read or Available, and fCarriedUs keeps the remainder between
// calls.
void TSimDevice::CatchUp() {
    if (!fOnAccess) return;
    const auto now = std::chrono::steady_clock::now();
    fCarriedUs += static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(now - fLastAccess).count());
    fLastAccess = now;
    // In steps no longer than the thread's after a busy moment.
    while (fCarriedUs >= 1000) {
        // A 25 ms backlog is applied as steps of 10, 10 and 5 ms. This calls fSim.Advance
        // directly, so there is no listener notification and no second lock.
        const auto ms = static_cast<std::uint32_t>(std::min<std::uint64_t>(fCarriedUs / 1000, 10));
        fSim.Advance(ms);
        fCarriedUs -= ms * std::uint64_t{1000};
    }
}

void TSimDevice::Stop() {
    fRunning = false;
    // The joinable check lets Stop, and so the destructor, run when no thread was ever started.
    if (fThread.joinable()) fThread.join();
}

void TSimDevice::Advance(std::uint32_t ms) {
    bool pending;
    {
        std::lock_guard<std::mutex> lock(fLock);
        const std::size_t before = fSim.Available();
        fSim.Advance(ms);
        // Output counts as pending only if it grew and the device is not vanished. The listener
        // runs after the lock is released, so a listener that calls Read does not block on fLock
        // held by this thread.
        pending = !fVanished && fSim.Available() > before;
    }
    NotifyOutput(pending);
}

void TSimDevice::SetOutputListener(std::function<void()> listener) {
    std::lock_guard<std::mutex> lock(fListenerLock);
    fListener = std::move(listener);
}

void TSimDevice::NotifyOutput(bool pending) {
    if (!pending) return;
    std::lock_guard<std::mutex> lock(fListenerLock);
    if (fListener) fListener();
}

namespace {
// A negative code asks for the total over all commands.
std::uint32_t CountOf(const ReaderSimulator& sim, int code) {
    return code < 0 ? sim.CommandCount() : sim.CommandCount(static_cast<std::uint8_t>(code));
}
} // namespace

// Under fLock, from inside the simulator.
void TSimDevice::Observe(std::uint8_t code, const tByteBuffer& payload) {
    // Returns early when no cue is armed, or when the cue is limited to one code and this command
    // has another.
    if (fCueLeft == 0 || (fCueCode >= 0 && code != fCueCode)) return;
    if (fCueAddress >= 0) {
        // Reads and writes carry flags, then the 32-bit little-endian address.
        if (payload.size() < 5) return;
        // The top byte is widened to unsigned before shifting so it cannot land in int's sign bit.
        // For example, bytes 0x10 0x20 0x00 0x00 give address 0x2010.
        const std::uint32_t address =
            payload[1] | payload[2] << 8 | payload[3] << 16 | static_cast<std::uint32_t>(payload[4]) << 24;
        if (address != fCueAddress) return;
    }
    // The nth matching command sets fCueHit, which Write checks after each byte.
    if (--fCueLeft == 0) fCueHit = true;
}

void TSimDevice::Write(const std::uint8_t* bytes, std::size_t count) {
    bool pending = false;
    {
        std::lock_guard<std::mutex> lock(fLock);
        // Writes to a vanished device are dropped without error.
        if (fVanished) return;
        const std::size_t before = fSim.Available();
        if (fCueLeft == 0) {
            fSim.Receive(bytes, count);
        } else {
            // Byte by byte, so that what follows the cue's command never reaches the reader.
            for (std::size_t i = 0; i < count; ++i) {
                fSim.Receive(bytes + i, 1);
                if (fCueHit) {
                    fCueHit = false;
                    fVanished = true;
                    // Replies the triggering command produced are discarded, and the early return
                    // skips the notification, so the remaining bytes are lost.
                    fSim.PurgeOutput();
                    return;
                }
            }
        }
        pending = fSim.Available() > before;
    }
    NotifyOutput(pending);
}

std::size_t TSimDevice::Read(std::uint8_t* buffer, std::size_t max) {
    std::lock_guard<std::mutex> lock(fLock);
    CatchUp();
    // While vanished, reads return 0 and drop any output produced in the meantime, for example by
    // time advancing.
    if (fVanished) {
        fSim.PurgeOutput();
        return 0;
    }
    return fSim.TakeOutput(buffer, max);
}

std::size_t TSimDevice::Available() {
    std::lock_guard<std::mutex> lock(fLock);
    CatchUp();
    if (fVanished) {
        fSim.PurgeOutput();
        return 0;
    }
    return fSim.Available();
}

void TSimDevice::VanishOn(int code, std::uint32_t nth, std::int64_t address) {
    std::lock_guard<std::mutex> lock(fLock);
    fCueCode = code;
    fCueAddress = address;
    // A negative address matches any address, and nth 0 is treated as 1.
    fCueLeft = std::max<std::uint32_t>(nth, 1);
    fCueHit = false;
}

void TSimDevice::Vanish() {
    std::lock_guard<std::mutex> lock(fLock);
    // Disarms any pending cue so it cannot fire after a later Reconnect.
    fCueLeft = 0;
    fVanished = true;
    fSim.PurgeOutput();
}

bool TSimDevice::Vanished() {
    std::lock_guard<std::mutex> lock(fLock);
    return fVanished;
}

void TSimDevice::Reconnect() {
    std::lock_guard<std::mutex> lock(fLock);
    // Does not re-arm a cue. It also clears output queued before the vanish.
    fVanished = false;
    fSim.PurgeOutput();
}

std::uint32_t TSimDevice::CommandCount(int code) {
    std::lock_guard<std::mutex> lock(fLock);
    return CountOf(fSim, code);
}

void TSimDevice::PurgeOutput() {
    std::lock_guard<std::mutex> lock(fLock);
    fSim.PurgeOutput();
}

bool TSimDevice::SwitchedOn() {
    std::lock_guard<std::mutex> lock(fLock);
    return fSim.SwitchedOn();
}

bool TSimDevice::Claim() {
    // Returns true only for the first caller until Release.
    return !fClaimed.exchange(true);
}
void TSimDevice::Release() {
    fClaimed = false;
}

bool SimTraceFromEnvironment() {
    const char* v = std::getenv("VEXO_TRACE");
    return v && std::strcmp(v, "1") == 0;
}

void SimTraceToStderr(ReaderSimulator& sim) {
    sim.SetTrace([](const std::string& line) { std::fprintf(stderr, "vexo-sim %s\n", line.c_str()); });
}
