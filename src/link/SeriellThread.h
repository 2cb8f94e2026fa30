#pragma once
// The byte transport to the reader: a worker thread that moves bytes between one port
// (a COM port, or an FTDI device through D2XX) and two ring buffers. Its cycle starts when
// the port has input, or 5 ms after the last one while anything runs on the cycle's clock;
// a port that cannot be waited on is polled every 5 ms.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ByteSink.h"
#include "ExtTypes.h"
#include "FTDI_directDriver.h"
#include "FastRingBufferByte.h"
#include "LinkWaiter.h"
#include "SerialPort.h"
#include "SyncInvoker.h"

enum tStopBits : std::uint8_t { FT_STOP_BITS_1 = 0, FT_STOP_BITS_1_5 = 1, FT_STOP_BITS_2 = 2 };
enum tParity : std::uint8_t {
    FT_PARITY_NONE = 0,
    FT_PARITY_ODD = 1,
    FT_PARITY_EVEN = 2,
    FT_PARITY_MARK = 3,
    FT_PARITY_SPACE = 4
};
enum TSeriellError : std::uint8_t { Err_NotAllSend = 0, Err_Unknown = 1, Err_PortNotOpen = 2 };
enum eBusState : std::uint8_t { bsACTIVE = 0, bsRELEASE = 1, bsIDLE = 2 };

// LastError of a COM port that failed: Windows system error numbers, the same on every OS
// (ComErrorCode makes them from what the platform reports).
constexpr std::uint32_t SERIAL_ERROR_NO_SUCH_DEVICE = 2;
constexpr std::uint32_t SERIAL_ERROR_IN_USE = 5;
// The user may not open the device (Linux: not in the device's group, no udev rule). Windows
// reports a port in use as "access denied"; this is the code of a privilege not held.
constexpr std::uint32_t SERIAL_ERROR_NO_PERMISSION = 1314;
// Any other failure whose own number would read as one of ours, or has none.
constexpr std::uint32_t SERIAL_ERROR_DEVICE_FAILURE = 31;
// The driver refused the baud rate.
constexpr std::uint32_t SERIAL_ERROR_BAUD_RATE = 87;
constexpr std::uint32_t SERIAL_ERROR_SETTINGS = 13;

// LastError of an FTDI operation asked for while no FTDI device is open.
constexpr std::uint32_t SERIELL_ERR_NO_FTDI_PORT = 0x8080;
// LastError of OpenPortPath in FTDI mode, where a device path means nothing.
constexpr std::uint32_t SERIELL_ERR_PATH_IN_FTDI_MODE = 1;

// A USB device as the device list shows it, its texts already made strings.
struct TUsbDevice {
    std::int32_t Index = -1; // in the library's list, what opening by index takes
    std::uint32_t Id = 0;    // vendor id in the high word, product id in the low
    std::uint32_t LocId = 0;
    bool Opened = false; // by this or another program
    std::string Serial;
    std::string Description;
};
TUsbDevice UsbDevice(const tFT_device_list_info_node& node, std::int32_t index = -1);

class TSeriellThread : public tByteSink {
public:
    using TReceiveEvent = std::function<void(TSeriellThread* Sender)>;
    using TReceiveBufferFull = std::function<void(TSeriellThread* Sender)>;
    using TErrorEvent = std::function<void(TSeriellThread* Sender, TSeriellError Error)>;
    // One line for each failure of the port or the D2XX library, with what the system said.
    using TTraceEvent = std::function<void(const std::string& line)>;

    static constexpr std::int32_t DefaultBufferSize = 0x80000;
    static constexpr std::uint32_t MaxTransfer = 16384;
    static constexpr int CycleMs = 5;
    // The lowest latency timer the D2XX guide gives for the USB bridge.
    static constexpr std::uint8_t DefaultLatencyTimer = 2;
    static constexpr int DefaultIdleWaitMs = 100;

    // portFactory makes the COM ports (default: the system's); ftdiLibrary is the D2XX
    // library loaded by name.
    explicit TSeriellThread(bool CreateSuspended, std::int32_t BufferSize = DefaultBufferSize,
                            vexo::platform::TSerialPortFactory portFactory = {},
                            const std::string& ftdiLibrary = vexo::platform::FTDILibraryName());
    ~TSeriellThread() override;
    TSeriellThread(const TSeriellThread&) = delete;
    TSeriellThread& operator=(const TSeriellThread&) = delete;

    // Starts the cycle of a thread created suspended.
    void Start();

    bool OpenPort(std::int32_t portID, std::int32_t Baud, bool portIDAsLocID = false);
    // A serial device by its path (COM mode only).
    bool OpenPortPath(const std::string& device, std::int32_t Baud);
    bool ClosePort();
    void clear();

    bool GetByte(std::uint8_t& B);
    bool ReadByte(std::uint8_t& B);
    bool read(tByteBuffer& rdBuffer, std::int32_t maxRead);
    // Received bytes waiting, as a 16-bit count (65535 stands for that many or more).
    std::uint16_t RxCount() const;
    std::int32_t txCount() const;

    bool SendByte(std::uint8_t B) override;
    bool Send(const tByteBuffer& buffer);
    bool Send(const std::string& Str);
    bool SendBuffer() override;
    bool ReadSeriell();

    void Set_DTR(bool OnOff);
    void SET_RTS(bool OnOff);
    void GetStatus();

    std::uint32_t GetErrorCode() const { return LastError; }
    std::string GetErrorMessage() const;
    std::string GetErrorMessage(std::uint32_t ErrorCode) const;
    // The text that belongs to an error code.
    static std::string ErrorText(std::uint32_t code);
    // The error of a port the user may not open (COM or FTDI mode).
    static bool IsPermissionError(std::uint32_t code);
    // The code LastError holds for a COM port's failure: the one place the platform's results
    // become the codes the user sees.
    static std::uint32_t ComErrorCode(const vexo::platform::TPlatformResult& result);
    std::string getParityString() const;
    std::string getStopBitsString() const;

    std::uint32_t readFTDIEEPROM(tEEPROMData& eepromData);
    std::uint32_t writeFTDIEEPROM(tEEPROMData& eepromData);
    std::uint32_t readFTDIEEPROM(tEEPROMDataX& eepromData);
    std::uint32_t writeFTDIEEPROM(tEEPROMDataX& eepromData);
    std::uint32_t setCBusOutput(std::uint8_t dataDirection, std::uint8_t outputValue);
    std::int32_t getComPortNumber();

    bool ftdiMode() const { return fFTDIMode; }
    void setFtdiMode(bool value);
    tFT_device_list_info_node ftdiCurrentDevice() const;
    // The USB devices, through the D2XX library or the built-in backend: owners see them
    // only through these, never through the wrapper's own list.
    bool usbDevicesAvailable() const { return ftdi.isValid(); }
    bool usbBuiltInBackend() const { return ftdi.builtInBackend() != nullptr; }
    // Reads the list again, waiting up to readyMs for devices still settling; FT_OK or
    // the library's status, the list then left empty.
    FT_STATUS refreshUsbDevices(std::uint32_t readyMs, std::vector<TUsbDevice>& devices);
    bool isOpen() const { return Open; }
    eBusState busState() const { return fBusState; }
    bool RTS() const { return fRTS; }
    bool DTR() const { return fDTR; }
    TSeriellError lastSeriellError() const { return serError; }

    // Synchronised events go through it; unset, they run on the calling thread. It must
    // outlive this object, whose destruction abandons it so the link thread never waits
    // on a UI thread that is busy destroying the link.
    void SetSyncInvoker(ISyncInvoker* invoker) { fInvoker = invoker; }

    // Line settings for the next open.
    std::int32_t countOfBits = 8;
    tStopBits stopBits = FT_STOP_BITS_1;
    tParity parity = FT_PARITY_NONE;
    // FTDI mode: the bridge's latency timer in ms, set at each open where the library can.
    std::uint8_t latencyTimer = DefaultLatencyTimer;
    bool syncEvents = true;
    // The longest wait for input while nothing runs on the cycle's clock (ports that tell
    // when input arrives only).
    std::atomic<int> idleWaitMs{DefaultIdleWaitMs};

    TReceiveEvent OnReceive;
    TReceiveBufferFull OnRxBufferFull;
    TErrorEvent OnError;
    // Failures as they happen, delivered like the other events; a failure that repeats
    // cycle after cycle is told once.
    TTraceEvent OnTrace;

    bool CTS = false, DSR = false, RI = false, RLSD = false;
    std::int32_t RealBaud = 0;
    std::int32_t RealPort = 0;

    FTDIDirect ftdi;

private:
    void Execute();
    // Until the next cycle is due; noInput: the last wake-ups for input brought nothing (a
    // hung-up descriptor stays readable), so sleep one cycle instead. One empty wake-up is
    // common and no sign of that: the D2XX event is set again for bytes the link has already
    // read while it was busy, and sleeping then would miss the next packet by up to a cycle.
    static constexpr int MaxEmptyWakes = 2;
    vexo::platform::ELinkWait WaitForWork(bool noInput);
    // A COM port wakes us for every byte or few at low rates, and each reception is a call into
    // the window's thread: bytes still streaming in are gathered first, in naps of four
    // byte-times (50 us to 1 ms), until the line goes quiet, for at most a cycle. An answer's
    // last byte waits a nap or two.
    void GatherInput(vexo::platform::ISerialPort& port, std::int32_t baud);
    static constexpr std::int64_t GatherNapBytes = 4;
    static constexpr std::int64_t MinGatherNapUs = 50;
    static constexpr std::int64_t MaxGatherNapUs = 1000;
    static constexpr std::uint32_t MaxGatherBytes = 1024;
    // Bytes were queued for sending: a waiting link thread takes them on its next cycle.
    void TxQueued();
    bool OpenCom(const std::string& device);
    void TraceFailure(const std::string& what);
    // A new connection: a failure the last one had is told again when it comes back.
    void ForgetTracedFailure();
    void applySettings();
    // applySettings on a port just opened; on an error the port is closed again, the error kept.
    bool ApplySettingsOrClose();
    // Writes what is still queued and waits, bounded, until the port has sent it; false when
    // something could not leave.
    bool DrainTransmit();
    void purgeTransmit();
    void purgeReceive();
    void holdBus(std::int32_t ms);
    void RaiseSynchronized(const std::function<void()>& event);
    bool HasPort() const { return fFtHandle != nullptr || fComPort != nullptr; }

    // The open port: an FTDI handle or a COM port object. Removed only while both
    // criticalRx and criticalTx are held, so no transfer is using it then.
    FT_HANDLE fFtHandle = nullptr;
    // Shared with the link thread's wait, which runs outside the locks.
    std::shared_ptr<vexo::platform::ISerialPort> fComPort;
    vexo::platform::TSerialPortFactory fPortFactory;

    TFastRingBufferByte RxPuffer;
    TFastRingBufferByte TxPuffer;
    std::atomic<bool> Ende{false};
    std::atomic<bool> Open{false};
    std::int32_t BaudRate = 0;
    std::atomic<std::uint32_t> LastError{0};
    tByteBuffer txTmpBuffer;
    tByteBuffer rxTmpBuffer;
    bool fFTDIMode = false;
    std::int32_t fFTDICurrentIdx = 0;
    bool fFTDIOpendByLocID = false;
    std::mutex criticalTx;
    std::mutex criticalRx;
    std::atomic<TSeriellError> serError{Err_NotAllSend};
    std::atomic<eBusState> fBusState{bsIDLE};
    std::atomic<std::int32_t> fBusHoldBusyTime{0};
    bool fRTS = false, fDTR = false;

    vexo::platform::TLinkWaiter fWaiter;
    // Held by the link thread while it waits on its port. A wait on a descriptor keeps the
    // device open (and its exclusive lock held) past close(), so ClosePort takes it first,
    // and fHoldWaits keeps the thread from starting another wait meanwhile.
    std::mutex fWaitLock;
    std::atomic<bool> fHoldWaits{false};
    // The D2XX library sets fWaiter's event when bytes arrive.
    std::atomic<bool> fD2XXEvent{false};
    std::atomic<bool> fTxWakePending{false};
    std::atomic<std::uint64_t> fBytesReceived{0};
    // Line errors the gathering of input saw, for the next read (under criticalRx).
    std::uint32_t fGatherErrors = 0;
    std::mutex fTraceLock;
    std::string fLastTrace;

    std::atomic<ISyncInvoker*> fInvoker{nullptr};
    std::thread fThread;
};
