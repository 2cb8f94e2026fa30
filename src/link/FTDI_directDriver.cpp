/*
 * FTDIDirect runs every device call through its D2XX function table, fn. The table is resolved
 * symbol by symbol from a loaded library or, on Linux when the default library will not load,
 * taken from the built-in kernel backend. Each wrapper checks its entry and returns
 * FT_ERR_FUNCTION_MISSING when it is absent. updateDeviceList caches deviceInfoList and
 * fDeviceCount. openEx, getDevIndexFromHandle and the tEEPROMDataX EEPROM calls rely on that
 * cache, so it must be filled first. Texts cross the library boundary through convertToString and
 * convertToCharBuffer.
 */
#include "FTDI_directDriver.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "FTDIKernelBackend.h"
#include "SysfsTty.h"
#include "Tools.h"

using vexo::platform::DevRoot;
using vexo::platform::FTDILibraryName;
using vexo::platform::SysfsRoot;

// The device type lives in the first four bytes of config; memcpy reads it whatever the buffer's
// alignment.
std::uint32_t tEEPROMDataX::deviceType() const {
    std::uint32_t type;
    std::memcpy(&type, config, sizeof type);
    return type;
}

void tEEPROMDataX::setDeviceType(std::uint32_t type) {
    std::memcpy(config, &type, sizeof type);
}

FTDIDirect::FTDIDirect(const std::string& libraryName) {
    // An empty name would load the program itself (dlopen), which has no D2XX functions.
    if (libraryName.empty()) return;
    // Each symbol is looked up on its own and only found ones are assigned, so a library missing
    // some functions still counts as valid and the wrappers check each entry.
    if (handle.Load(libraryName)) {
#define VEXO_D2XX_RESOLVE(name, params)                                                                      \
    if (void* symbol = handle.Symbol(#name)) fn.name = reinterpret_cast<t##name>(symbol);
        VEXO_D2XX_FUNCTIONS(VEXO_D2XX_RESOLVE)
#undef VEXO_D2XX_RESOLVE
        fValid = true;
        return;
    }
#ifdef __linux__
    // The kernel backend replaces only the platform's default library name; a failed load of any
    // other name leaves the object invalid.
    if (libraryName == FTDILibraryName())
        UseBackend(std::make_shared<TFtdiKernelBackend>(SysfsRoot(), DevRoot()));
#endif
}

FTDIDirect::FTDIDirect(std::shared_ptr<TFtdiKernelBackend> backend) {
    UseBackend(std::move(backend));
}

// fBuiltIn keeps the backend alive as long as this object, because the table's lambdas point into
// it. A null backend, or any backend off Linux, leaves the object as it was.
void FTDIDirect::UseBackend(std::shared_ptr<TFtdiKernelBackend> backend) {
#ifdef __linux__
    if (!backend) return;
    fBuiltIn = std::move(backend);
    fn = fBuiltIn->Functions();
    fValid = true;
#else
    (void)backend;
#endif
}

// Retries the count every millisecond while the library answers FT_DEVICE_LIST_NOT_READY, until
// timeOut ms have passed; a timeOut of 0 means one try. On any failure, or with no devices, the
// cached list is emptied and the count is 0.
FT_STATUS FTDIDirect::updateDeviceList(std::uint32_t timeOut) {
    // The comma expression zeroes the count and returns the status in one step.
    if (!isValid()) return fDeviceCount = 0, FT_ERR_LIBRARY_NOT_LOADED;
    if (!fn.FT_CreateDeviceInfoList) return fDeviceCount = 0, FT_ERR_FUNCTION_MISSING;

    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    std::uint32_t count = 0;
    FT_STATUS status;
    for (;;) {
        count = 0;
        status = fn.FT_CreateDeviceInfoList(&count);
        if (status != FT_DEVICE_LIST_NOT_READY) break;
        if (clock::now() - start >= std::chrono::milliseconds(timeOut)) break;
        // The library is still enumerating; no need to spin a core while it does.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    std::int32_t devices = 0;
    if (status == FT_OK && count > 0) {
        if (!fn.FT_GetDeviceInfoList) {
            status = FT_ERR_FUNCTION_MISSING;
        } else {
            // Example: a count of 3 and a library that fills 2 leaves a list of 2 and fDeviceCount
            // 2.
            std::vector<tFT_device_list_info_node> list(count, tFT_device_list_info_node{});
            std::uint32_t filled = count;
            status = fn.FT_GetDeviceInfoList(list.data(), &filled);
            // A count that grew since the list was made cannot be more than we hold.
            list.resize(std::min(filled, count));
            if (status == FT_OK) {
                deviceInfoList = std::move(list);
                devices = static_cast<std::int32_t>(deviceInfoList.size());
            }
        }
    }
    if (status != FT_OK || devices == 0) deviceInfoList.clear();
    fDeviceCount = status == FT_OK ? devices : 0;
    return status;
}

// The index is a position in the cached list, unless indexAsLocID is set, in which case the value
// itself is the location id. Opening is always by location.
FT_STATUS FTDIDirect::openEx(std::int32_t index, FT_HANDLE& ftHandle, bool indexAsLocID) {
    ftHandle = nullptr;
    std::uint32_t locId = static_cast<std::uint32_t>(index);
    if (!indexAsLocID) {
        if (index < 0 || index >= fDeviceCount || static_cast<std::size_t>(index) >= deviceInfoList.size())
            return FT_ERR_INVALID_DEVICE;
        locId = deviceInfoList[static_cast<std::size_t>(index)].locId;
    }
    if (!fn.FT_OpenEx) return FT_ERR_FUNCTION_MISSING;
    const FT_STATUS status = fn.FT_OpenEx(reinterpret_cast<void*>(static_cast<std::uintptr_t>(locId)),
                                          FT_OPEN_BY_LOCATION, &ftHandle);
    if (status != FT_OK) ftHandle = nullptr;
    // The handle, or null on failure, is written into the matching cached node so that
    // getDevIndexFromHandle can find it later.
    for (auto& node : deviceInfoList)
        if (node.locId == locId) {
            node.ftHandle = ftHandle;
            break;
        }
    return status;
}

FT_STATUS FTDIDirect::close(FT_HANDLE ftHandle) {
    return fn.FT_Close ? fn.FT_Close(ftHandle) : FT_ERR_FUNCTION_MISSING;
}

FT_STATUS FTDIDirect::setBaudrate(FT_HANDLE ftHandle, std::uint32_t baudrate) {
    return fn.FT_SetBaudRate ? fn.FT_SetBaudRate(ftHandle, baudrate) : FT_ERR_FUNCTION_MISSING;
}

FT_STATUS FTDIDirect::purge(FT_HANDLE ftHandle, std::uint32_t mask) {
    // Only the low seven bits of mask are passed on.
    return fn.FT_Purge ? fn.FT_Purge(ftHandle, mask & 0x7F) : FT_ERR_FUNCTION_MISSING;
}

FT_STATUS FTDIDirect::setDataCharacteristics(FT_HANDLE ftHandle, std::uint8_t wordLength,
                                             std::uint8_t stopBits, std::uint8_t parity) {
    return fn.FT_SetDataCharacteristics ? fn.FT_SetDataCharacteristics(ftHandle, wordLength, stopBits, parity)
                                        : FT_ERR_FUNCTION_MISSING;
}

// A failed query also reads as 0, so this cannot tell an error from an empty queue; read() passes
// the status on.
std::uint32_t FTDIDirect::getRxAvailable(FT_HANDLE ftHandle) {
    std::uint32_t rx = 0;
    if (!fn.FT_GetQueueStatus || fn.FT_GetQueueStatus(ftHandle, &rx) != FT_OK) return 0;
    return rx;
}

// Reads only what is already queued, at most count bytes. With count 64 and 10 available, FT_Read
// is asked for 10 and count becomes the number received. If the queue query fails, its status is
// returned with count 0.
FT_STATUS FTDIDirect::read(FT_HANDLE ftHandle, std::uint8_t* buffer, std::uint32_t& count) {
    if (!fn.FT_GetQueueStatus || !fn.FT_Read) {
        count = 0;
        return FT_ERR_FUNCTION_MISSING;
    }
    const std::uint32_t wanted = count;
    std::uint32_t available = 0;
    // A failing queue query is the library's news (a device unplugged), not "nothing arrived".
    const FT_STATUS queued = fn.FT_GetQueueStatus(ftHandle, &available);
    count = queued == FT_OK ? std::min(wanted, available) : 0;
    if (queued != FT_OK || count == 0) return queued;
    std::uint32_t got = 0;
    const FT_STATUS status = fn.FT_Read(ftHandle, buffer, count, &got);
    // Capped so that a library reporting more than was asked for cannot push count past the
    // buffer.
    count = std::min(got, count);
    return status;
}

FT_STATUS FTDIDirect::write(FT_HANDLE ftHandle, const std::uint8_t* buffer, std::uint32_t& count) {
    if (!fn.FT_Write) {
        count = 0;
        return FT_ERR_FUNCTION_MISSING;
    }
    const std::uint32_t wanted = count;
    std::uint32_t put = 0;
    // The library's prototype takes a plain pointer; it does not write through it.
    const FT_STATUS status = fn.FT_Write(ftHandle, const_cast<std::uint8_t*>(buffer), wanted, &put);
    count = std::min(put, wanted);
    return status;
}

FT_STATUS FTDIDirect::setDTR(FT_HANDLE ftHandle, bool enable) {
    // enable picks the set entry and its absence picks the clear entry, and only the picked one
    // must exist.
    const auto& line = enable ? fn.FT_SetDtr : fn.FT_ClrDtr;
    return line ? line(ftHandle) : FT_ERR_FUNCTION_MISSING;
}

FT_STATUS FTDIDirect::setRTS(FT_HANDLE ftHandle, bool enable) {
    const auto& line = enable ? fn.FT_SetRts : fn.FT_ClrRts;
    return line ? line(ftHandle) : FT_ERR_FUNCTION_MISSING;
}

FT_STATUS FTDIDirect::reset(FT_HANDLE ftHandle) {
    return fn.FT_ResetDevice ? fn.FT_ResetDevice(ftHandle) : FT_ERR_FUNCTION_MISSING;
}

FT_STATUS FTDIDirect::setTimeOuts(FT_HANDLE ftHandle, std::uint32_t readTimeOut, std::uint32_t writeTimeOut) {
    return fn.FT_SetTimeouts ? fn.FT_SetTimeouts(ftHandle, readTimeOut, writeTimeOut)
                             : FT_ERR_FUNCTION_MISSING;
}

FT_STATUS FTDIDirect::setLatencyTimer(FT_HANDLE ftHandle, std::uint8_t ms) {
    return fn.FT_SetLatencyTimer ? fn.FT_SetLatencyTimer(ftHandle, ms) : FT_ERR_FUNCTION_MISSING;
}

FT_STATUS FTDIDirect::setEventNotification(FT_HANDLE ftHandle, std::uint32_t mask, void* event) {
    return fn.FT_SetEventNotification ? fn.FT_SetEventNotification(ftHandle, mask, event)
                                      : FT_ERR_FUNCTION_MISSING;
}

// A failure gives 0, the same as an empty queue.
std::uint32_t FTDIDirect::getTxInQueue(FT_HANDLE ftHandle) {
    std::uint32_t rx = 0, tx = 0, event = 0;
    if (!fn.FT_GetStatus || fn.FT_GetStatus(ftHandle, &rx, &tx, &event) != FT_OK) return 0;
    return tx;
}

// Gives -1 both on failure and when the library reports no port.
std::int32_t FTDIDirect::getComPortNumber(FT_HANDLE ftHandle) {
    std::int32_t port = -1;
    if (!fn.FT_GetComPortNumber || fn.FT_GetComPortNumber(ftHandle, &port) != FT_OK) return -1;
    return port;
}

FT_STATUS FTDIDirect::setCBusOutput(FT_HANDLE ftHandle, std::uint8_t dataDirection,
                                    std::uint8_t outputValue) {
    if (!fn.FT_SetBitMode) return FT_ERR_FUNCTION_MISSING;
    // The direction goes into the high nibble and the values into the low nibble, and the cast
    // drops anything above. For example, direction 0x13 with value 0x1 builds 0x131 and passes
    // 0x31.
    const auto mask = static_cast<std::uint8_t>((dataDirection << 4) | (outputValue & 0x0F));
    return fn.FT_SetBitMode(ftHandle, mask, FT_BITMODE_CBUS_BITBANG);
}

namespace {

// The record's head as both EEPROM calls expect it, its texts in the caller's buffers.
void PrepareProgramData(tFT_PROGRAM_DATA& record, std::uint32_t version, char* manufacturer,
                        char* manufacturerId, char* description, char* serialNumber) {
    record.Signature1 = 0;
    record.Signature2 = 0xFFFFFFFF;
    record.Version = version;
    record.Manufacturer = manufacturer;
    record.ManufacturerId = manufacturerId;
    record.Description = description;
    record.SerialNumber = serialNumber;
}

// The pointers aim at stack buffers of the calling method, so they are cleared before
// data.programData outlives them.
void ForgetTextBuffers(tFT_PROGRAM_DATA& record) {
    record.Manufacturer = record.ManufacturerId = record.Description = record.SerialNumber = nullptr;
}

} // namespace

// The library writes into these fixed stack buffers. Texts are taken only on FT_OK, each bounded
// by its buffer's size, so a buffer with no 0 is still read no further.
FT_STATUS FTDIDirect::readEEPROM(FT_HANDLE ftHandle, tEEPROMData& data) {
    if (!fn.FT_EE_Read) return FT_ERR_FUNCTION_MISSING;
    char manufacturer[32] = {}, manufacturerId[16] = {}, description[64] = {}, serialNumber[16] = {};
    data.programData = tFT_PROGRAM_DATA{};
    PrepareProgramData(data.programData, 5, manufacturer, manufacturerId, description, serialNumber);
    const FT_STATUS status = fn.FT_EE_Read(ftHandle, &data.programData);
    ForgetTextBuffers(data.programData);
    if (status == FT_OK) {
        data.manufacturer = convertToString(manufacturer, sizeof manufacturer);
        data.manufacturerID = convertToString(manufacturerId, sizeof manufacturerId);
        data.description = convertToString(description, sizeof description);
        data.serialNumber = convertToString(serialNumber, sizeof serialNumber);
    }
    return status;
}

// Each text is cut to its buffer's size before the record points at the buffers.
FT_STATUS FTDIDirect::writeEEPROM(FT_HANDLE ftHandle, tEEPROMData& data) {
    if (!fn.FT_EE_Program) return FT_ERR_FUNCTION_MISSING;
    char manufacturer[32], manufacturerId[16], description[64], serialNumber[16];
    convertToCharBuffer(manufacturer, data.manufacturer, sizeof manufacturer);
    convertToCharBuffer(manufacturerId, data.manufacturerID, sizeof manufacturerId);
    convertToCharBuffer(description, data.description, sizeof description);
    convertToCharBuffer(serialNumber, data.serialNumber, sizeof serialNumber);
    PrepareProgramData(data.programData, 4, manufacturer, manufacturerId, description, serialNumber);
    const FT_STATUS status = fn.FT_EE_Program(ftHandle, &data.programData);
    ForgetTextBuffers(data.programData);
    return status;
}

// The handle must be in the cached list, as openEx after updateDeviceList puts it, or the call
// fails with FT_ERR_INVALID_DEVICE. The cached type goes into config first, because getEEPROMSize
// picks the size from it.
FT_STATUS FTDIDirect::readEEPROM(FT_HANDLE ftHandle, tEEPROMDataX& eepromData) {
    if (!fn.FT_EEPROM_Read) return FT_ERR_FUNCTION_MISSING;
    const std::int32_t index = getDevIndexFromHandle(ftHandle);
    if (index < 0) return FT_ERR_INVALID_DEVICE;
    eepromData.setDeviceType(deviceInfoList[static_cast<std::size_t>(index)].dType);
    // 64-character buffers, one more byte each so a full one still ends in 0.
    char manufacturer[65] = {}, manufacturerId[65] = {}, description[65] = {}, serialNumber[65] = {};
    const FT_STATUS status = fn.FT_EEPROM_Read(ftHandle, eepromData.config, getEEPROMSize(eepromData),
                                               manufacturer, manufacturerId, description, serialNumber);
    if (status == FT_OK) {
        eepromData.manufacturer = convertToString(manufacturer, 64);
        eepromData.manufacturerID = convertToString(manufacturerId, 64);
        eepromData.description = convertToString(description, 64);
        eepromData.serialNumber = convertToString(serialNumber, 64);
    }
    return status;
}

// Each 65-byte buffer starts zeroed and is filled up to 64 bytes, so its last byte stays 0 however
// long the text.
FT_STATUS FTDIDirect::writeEEPROM(FT_HANDLE ftHandle, tEEPROMDataX& eepromData) {
    if (!fn.FT_EEPROM_Program) return FT_ERR_FUNCTION_MISSING;
    const std::int32_t index = getDevIndexFromHandle(ftHandle);
    if (index < 0) return FT_ERR_INVALID_DEVICE;
    eepromData.setDeviceType(deviceInfoList[static_cast<std::size_t>(index)].dType);
    char manufacturer[65] = {}, manufacturerId[65] = {}, description[65] = {}, serialNumber[65] = {};
    convertToCharBuffer(manufacturer, eepromData.manufacturer, 64);
    convertToCharBuffer(manufacturerId, eepromData.manufacturerID, 64);
    convertToCharBuffer(description, eepromData.description, 64);
    convertToCharBuffer(serialNumber, eepromData.serialNumber, 64);
    return fn.FT_EEPROM_Program(ftHandle, eepromData.config, getEEPROMSize(eepromData), manufacturer,
                                manufacturerId, description, serialNumber);
}

// The combined id splits into vendor and product: 0x12345678 gives vendor 0x1234 and product
// 0x5678.
FT_STATUS FTDIDirect::getDeviceInfoDetail(std::int32_t index, tDeviceInfoDetail& deviceInfoDetail) {
    if (!fn.FT_GetDeviceInfoDetail) return FT_ERR_FUNCTION_MISSING;
    std::uint32_t id = 0;
    char serial[65] = {}, description[65] = {};
    deviceInfoDetail = tDeviceInfoDetail{};
    const FT_STATUS status = fn.FT_GetDeviceInfoDetail(
        static_cast<std::uint32_t>(index), &deviceInfoDetail.flags, &deviceInfoDetail.deviceType, &id,
        &deviceInfoDetail.locationID, serial, description, &deviceInfoDetail.ftHandle);
    if (status == FT_OK) {
        deviceInfoDetail.USBVendor = static_cast<std::uint16_t>(id >> 16);
        deviceInfoDetail.USBPID = static_cast<std::uint16_t>(id & 0xFFFF);
        deviceInfoDetail.serial = convertToString(serial, 64);
        deviceInfoDetail.description = convertToString(description, 64);
    }
    return status;
}

// When the function exists this returns FT_OK and does not pass on FT_ListDevices' own status;
// results come back only through arg1 and arg2.
FT_STATUS FTDIDirect::listDevices(void* arg1, void* arg2, std::uint32_t flags) {
    if (!fn.FT_ListDevices) return FT_ERR_FUNCTION_MISSING;
    fn.FT_ListDevices(arg1, arg2, flags);
    return FT_OK;
}

// The table is indexed by type number, so 5 gives "FT232R", and any value from 10 up gives an
// empty string.
std::string FTDIDirect::getDeviceTypeStr(std::uint32_t devType) {
    static const char* const names[] = {"FT232BM", "FT232AM", "FT100AX", "unknown", "FT2232C",
                                        "FT232R",  "FT2232H", "FT4232H", "FT232H",  "FT X-Series"};
    return devType < 10 ? names[devType] : "";
}

// The size depends on the type stored in config, and types not listed give 0.
std::uint32_t FTDIDirect::getEEPROMSize(const tEEPROMDataX& eepromData) {
    switch (eepromData.deviceType()) {
    case FT_DEVICE_UNKNOWN: return 159;
    case FT_DEVICE_232R: return 32;
    case FT_DEVICE_X_SERIES: return 56;
    default: return 0;
    }
}

// Linear search of the cached list; -1 when no node holds the handle.
std::int32_t FTDIDirect::getDevIndexFromHandle(FT_HANDLE ftHandle) const {
    for (std::size_t i = 0; i < deviceInfoList.size(); ++i)
        if (deviceInfoList[i].ftHandle == ftHandle) return static_cast<std::int32_t>(i);
    return -1;
}

// Stops at the first 0 or after maxLength bytes, whichever comes first, so a buffer with no 0 is
// read no further than maxLength.
std::string FTDIDirect::convertToString(const char* chars, std::int32_t maxLength) {
    std::size_t n = 0;
    while (static_cast<std::int32_t>(n) < maxLength && chars[n] != 0) ++n;
    return Latin1ToUtf8(reinterpret_cast<const std::uint8_t*>(chars), n);
}

// Clears maxLength bytes and copies at most maxLength, so "AB" into 4 gives 'A', 'B', 0, 0. A text
// of maxLength or more fills every byte with no 0, which is why CopyText and the 65-byte buffers
// keep one byte outside maxLength. A maxLength of 0 or less changes nothing.
void FTDIDirect::convertToCharBuffer(char* chars, const std::string& str, std::int32_t maxLength) {
    if (maxLength <= 0) return;
    const std::vector<std::uint8_t> bytes = Utf16LowBytes(str);
    const std::size_t n = std::min(bytes.size(), static_cast<std::size_t>(maxLength));
    std::memset(chars, 0, static_cast<std::size_t>(maxLength));
    if (n > 0) std::memcpy(chars, bytes.data(), n);
}
