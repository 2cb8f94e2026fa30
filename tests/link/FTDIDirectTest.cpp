/*
 * Tests the FTDIDirect wrapper over the D2XX functions in three settings: a library name that does
 * not load, the fake library whose controls the FakeFtdi fixture reaches, and the class's static
 * text and size helpers. Each fixture test calls updateDeviceList first, because opening by index
 * and the handle bookkeeping in deviceInfoList both work from that list. The fixture's Reset(2)
 * gives two devices, so index 2 is out of range. State shows what the wrapper passed down to the
 * library, and ForceStatus makes a named D2XX function fail so the test can see its status come
 * back.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "FTDI_directDriver.h"
#include "FakeFtdiFixture.h"

using vexo::platform::TDynamicLibrary;

namespace {

using FTDIDirectFake = FakeFtdi;

// LocOf0 is the location ID that the fake reports for its device 0, as deviceInfoList and
// getDeviceInfoDetail show it.
constexpr std::uint32_t LocOf0 = 0x1021, LocOf1 = 0x1031;

} // namespace

// With no library loaded, no call crashes. Status calls give FT_ERR_LIBRARY_NOT_LOADED or
// FT_ERR_FUNCTION_MISSING, and queries that return a value give a neutral one: 0 bytes, or port
// -1.
TEST(FTDIDirectNoLibrary, EveryOperationReportsTheMissingLibrary) {
    FTDIDirect ftdi("libvexo-no-such-ftd2xx.so");
    EXPECT_FALSE(ftdi.isValid());
    EXPECT_EQ(ftdi.updateDeviceList(100), FT_ERR_LIBRARY_NOT_LOADED);
    EXPECT_EQ(ftdi.deviceCount(), 0);
    // h starts non-null so the test can see openEx clear it on failure.
    FT_HANDLE h = reinterpret_cast<FT_HANDLE>(1);
    // The index is checked before the library is asked.
    EXPECT_EQ(ftdi.openEx(0, h, false), FT_ERR_INVALID_DEVICE);
    EXPECT_EQ(h, nullptr);
    // Opening by location has no list index to check first, so the call reaches the missing
    // function.
    EXPECT_EQ(ftdi.openEx(0x1021, h, true), FT_ERR_FUNCTION_MISSING);
    std::uint8_t buffer[4];
    std::uint32_t count = 4;
    EXPECT_EQ(ftdi.read(h, buffer, count), FT_ERR_FUNCTION_MISSING);
    // read sets count to 0 on failure, so a caller never takes the requested size as read.
    EXPECT_EQ(count, 0u);
    count = 4;
    EXPECT_EQ(ftdi.write(h, buffer, count), FT_ERR_FUNCTION_MISSING);
    EXPECT_EQ(ftdi.setBaudrate(h, 9600), FT_ERR_FUNCTION_MISSING);
    EXPECT_EQ(ftdi.setTimeOuts(h, 1, 1), FT_ERR_FUNCTION_MISSING);
    EXPECT_EQ(ftdi.getRxAvailable(h), 0u);
    EXPECT_EQ(ftdi.getTxInQueue(h), 0u);
    EXPECT_EQ(ftdi.getComPortNumber(h), -1);
    tEEPROMData ee;
    EXPECT_EQ(ftdi.readEEPROM(h, ee), FT_ERR_FUNCTION_MISSING);
}

TEST_F(FTDIDirectFake, DeviceListWaitsForTheLibraryWithinItsTimeOut) {
    FTDIDirect ftdi;
    ASSERT_TRUE(ftdi.isValid());
    // Device 1 gets its own ID. Device 0 keeps the fake's 0x04036015, which getDeviceInfoDetail
    // later reports as vendor 0x0403 and product 0x6015.
    SetDeviceInfo(1, 0, 0x04036001);
    // The fake answers FT_DEVICE_LIST_NOT_READY to the next 3 list calls. updateDeviceList retries
    // within its 2000 ms bound, so the list still arrives.
    SetListNotReady(3);
    ASSERT_EQ(ftdi.updateDeviceList(2000), FT_OK);
    ASSERT_EQ(ftdi.deviceCount(), 2);
    const tFT_device_list_info_node& first = ftdi.deviceInfoList[0];
    EXPECT_EQ(first.id, 0x04036015u);
    EXPECT_EQ(first.locId, LocOf0);
    EXPECT_EQ(first.dType, FT_DEVICE_X_SERIES);
    EXPECT_STREQ(first.serial, "FK00001");
    EXPECT_STREQ(first.description, "Fake Vexo Cable");
    EXPECT_EQ(ftdi.deviceInfoList[1].id, 0x04036001u);

    // Not ready for longer than allowed: the status comes back and the list is empty.
    SetListNotReady(1000000);
    EXPECT_EQ(ftdi.updateDeviceList(20), FT_DEVICE_LIST_NOT_READY);
    // A failed update empties the list instead of keeping the previous one, so an open by index
    // cannot hit a stale entry.
    EXPECT_EQ(ftdi.deviceCount(), 0);
    EXPECT_TRUE(ftdi.deviceInfoList.empty());
    SetListNotReady(0);

    // A forced error from FT_GetDeviceInfoList comes back unchanged and also empties the list.
    ForceStatus("FT_GetDeviceInfoList", FT_IO_ERROR);
    EXPECT_EQ(ftdi.updateDeviceList(100), FT_IO_ERROR);
    EXPECT_EQ(ftdi.deviceCount(), 0);
    ForceStatus("FT_GetDeviceInfoList", 0);

    // After Reset(0) the fake has no devices, and an empty list counts as success, not an error.
    Reset(0);
    EXPECT_EQ(ftdi.updateDeviceList(100), FT_OK);
    EXPECT_EQ(ftdi.deviceCount(), 0);
}

TEST_F(FTDIDirectFake, OpensByIndexAndByLocationAndRecordsTheHandle) {
    FTDIDirect ftdi;
    ASSERT_EQ(ftdi.updateDeviceList(100), FT_OK);
    FT_HANDLE h = nullptr;
    // Indexes are checked against deviceInfoList before the library is called: 2 is past the two
    // entries and -1 is negative. State confirms that no open reached the fake.
    EXPECT_EQ(ftdi.openEx(2, h, false), FT_ERR_INVALID_DEVICE);
    EXPECT_EQ(ftdi.openEx(-1, h, false), FT_ERR_INVALID_DEVICE);
    EXPECT_EQ(State(0).opens + State(1).opens, 0u);

    // A successful open stores the handle in that entry, which is how getDevIndexFromHandle maps
    // the handle back to 1.
    ASSERT_EQ(ftdi.openEx(1, h, false), FT_OK);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(State(1).open);
    EXPECT_EQ(ftdi.deviceInfoList[1].ftHandle, h);
    EXPECT_EQ(ftdi.getDevIndexFromHandle(h), 1);
    EXPECT_EQ(ftdi.close(h), FT_OK);

    FT_HANDLE byLoc = nullptr;
    // With the last argument true, the number is a location ID rather than an index.
    ASSERT_EQ(ftdi.openEx(static_cast<std::int32_t>(LocOf0), byLoc, true), FT_OK);
    EXPECT_EQ(ftdi.deviceInfoList[0].ftHandle, byLoc);
    // Opened already: the library's refusal comes back and the entry loses its handle.
    FT_HANDLE again = reinterpret_cast<FT_HANDLE>(1);
    EXPECT_EQ(ftdi.openEx(0, again, false), FT_DEVICE_NOT_OPENED);
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(ftdi.deviceInfoList[0].ftHandle, nullptr);
    // An unknown location comes back as the library's FT_DEVICE_NOT_FOUND.
    EXPECT_EQ(ftdi.openEx(0x9999, again, true), FT_DEVICE_NOT_FOUND);
    // A handle held by no entry gives -1.
    EXPECT_EQ(ftdi.getDevIndexFromHandle(reinterpret_cast<FT_HANDLE>(0x1234)), -1);
}

TEST_F(FTDIDirectFake, ReadTakesOnlyWhatIsQueuedAndWritePassesThrough) {
    FTDIDirect ftdi;
    ASSERT_EQ(ftdi.updateDeviceList(100), FT_OK);
    FT_HANDLE h = nullptr;
    ASSERT_EQ(ftdi.openEx(0, h, false), FT_OK);
    const std::uint8_t in[5] = {1, 2, 3, 4, 5};
    // Inject queues bytes on device 0's receive side. read then takes at most what is queued.
    Inject(0, in, 5);
    EXPECT_EQ(ftdi.getRxAvailable(h), 5u);
    std::uint8_t buffer[16] = {};
    std::uint32_t count = 3;
    EXPECT_EQ(ftdi.read(h, buffer, count), FT_OK);
    EXPECT_EQ(count, 3u);
    count = 16;
    // Asking for 16 bytes with 2 left returns 2 and FT_OK, without waiting and without failing.
    EXPECT_EQ(ftdi.read(h, buffer + 3, count), FT_OK);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(std::memcmp(buffer, in, 5), 0);
    count = 16;
    // An empty queue gives FT_OK with count 0.
    EXPECT_EQ(ftdi.read(h, buffer, count), FT_OK);
    EXPECT_EQ(count, 0u);

    count = 4;
    EXPECT_EQ(ftdi.write(h, in, count), FT_OK);
    EXPECT_EQ(count, 4u);
    // getTxInQueue reports the 4 bytes that the fake holds until TakeAll drains them.
    EXPECT_EQ(ftdi.getTxInQueue(h), 4u);
    EXPECT_EQ(TakeAll(0), (std::vector<std::uint8_t>{1, 2, 3, 4}));
    // The fake now accepts only 2 bytes per write. The short count comes back with FT_OK, so
    // callers must check count.
    SetWriteLimit(0, 2);
    count = 5;
    EXPECT_EQ(ftdi.write(h, in, count), FT_OK);
    EXPECT_EQ(count, 2u);

    // The fake records 0x7F for a purge mask of 0xFF.
    EXPECT_EQ(ftdi.purge(h, 0xFF), FT_OK);
    EXPECT_EQ(State(0).purgeMasks, 0x7Fu);
    // A forced FT_Read error is returned even though a byte is queued.
    ForceStatus("FT_Read", FT_IO_ERROR);
    Inject(0, in, 1);
    count = 1;
    EXPECT_EQ(ftdi.read(h, buffer, count), FT_IO_ERROR);
}

TEST_F(FTDIDirectFake, LineControlCBusAndPortNumberPassThrough) {
    FTDIDirect ftdi;
    ASSERT_EQ(ftdi.updateDeviceList(100), FT_OK);
    FT_HANDLE h = nullptr;
    ASSERT_EQ(ftdi.openEx(0, h, false), FT_OK);
    // Each setter's arguments are read back from State(0) in the asserts below.
    EXPECT_EQ(ftdi.setBaudrate(h, 115200), FT_OK);
    EXPECT_EQ(ftdi.setDataCharacteristics(h, 7, 2, 4), FT_OK);
    EXPECT_EQ(ftdi.setTimeOuts(h, 1000, 500), FT_OK);
    EXPECT_EQ(ftdi.setDTR(h, true), FT_OK);
    EXPECT_EQ(ftdi.setRTS(h, true), FT_OK);
    // The second call wins, so rts ends false.
    EXPECT_EQ(ftdi.setRTS(h, false), FT_OK);
    EXPECT_EQ(ftdi.reset(h), FT_OK);
    // The mask the fake records, 0xF5, is the direction 0x0F moved into the high nibble plus the
    // low nibble of 0x35, with the bit mode set to CBUS bit-bang.
    EXPECT_EQ(ftdi.setCBusOutput(h, 0x0F, 0x35), FT_OK);
    tFakeFtdiState s = State(0);
    EXPECT_EQ(s.baud, 115200u);
    EXPECT_EQ(s.wordLength, 7);
    EXPECT_EQ(s.stopBits, 2);
    EXPECT_EQ(s.parity, 4);
    EXPECT_EQ(s.readTimeOut, 1000u);
    EXPECT_EQ(s.writeTimeOut, 500u);
    EXPECT_TRUE(s.dtr);
    EXPECT_FALSE(s.rts);
    EXPECT_EQ(s.resets, 1u);
    EXPECT_EQ(s.bitMask, 0xF5);
    EXPECT_EQ(s.bitMode, FT_BITMODE_CBUS_BITBANG);
    // The fake reports port 7. A forced failure turns the result into -1.
    EXPECT_EQ(ftdi.getComPortNumber(h), 7);
    ForceStatus("FT_GetComPortNumber", FT_IO_ERROR);
    EXPECT_EQ(ftdi.getComPortNumber(h), -1);
    std::uint32_t listed = 0;
    // 0x80000000 asks only for the count, so the second argument may be null. The fake answers
    // with its device count, 2.
    EXPECT_EQ(ftdi.listDevices(&listed, nullptr, 0x80000000u), FT_OK);
    EXPECT_EQ(listed, 2u);
}

TEST_F(FTDIDirectFake, EEPROMRecordsAndDeviceDetail) {
    FTDIDirect ftdi;
    ASSERT_EQ(ftdi.updateDeviceList(100), FT_OK);
    FT_HANDLE h = nullptr;
    ASSERT_EQ(ftdi.openEx(0, h, false), FT_OK);

    tEEPROMData ee;
    // The read uses EEPROM structure version 5, which the fake records, and copies the library's
    // strings into std::string fields.
    ASSERT_EQ(ftdi.readEEPROM(h, ee), FT_OK);
    EXPECT_EQ(State(0).eeVersion, 5u);
    EXPECT_EQ(ee.manufacturer, "Fake Chips");
    EXPECT_EQ(ee.manufacturerID, "FK");
    EXPECT_EQ(ee.description, "Fake Vexo Cable");
    EXPECT_EQ(ee.serialNumber, "FK00001");
    EXPECT_EQ(ee.programData.VendorId, 0x0403);
    EXPECT_EQ(ee.programData.Manufacturer, nullptr); // no pointer into a finished call's buffers
    // A description longer than 64 characters is written with version 4, and only its first 64
    // characters reach the fake.
    ee.description = "Vexo Cable with a description longer than sixty-four characters, cut there";
    ASSERT_EQ(ftdi.writeEEPROM(h, ee), FT_OK);
    EXPECT_EQ(State(0).eeVersion, 4u);
    EXPECT_EQ(std::string(State(0).programmedDescription), ee.description.substr(0, 64));

    tEEPROMDataX x;
    // The X-series overload reads with the device type and the size that getEEPROMSize gives,
    // which is 56 for this type.
    ASSERT_EQ(ftdi.readEEPROM(h, x), FT_OK);
    EXPECT_EQ(State(0).eepromType, FT_DEVICE_X_SERIES);
    EXPECT_EQ(State(0).eepromSize, 56u);
    EXPECT_EQ(x.serialNumber, "FK00001");
    x.description = "Renamed";
    ASSERT_EQ(ftdi.writeEEPROM(h, x), FT_OK);
    EXPECT_STREQ(State(0).programmedDescription, "Renamed");
    // A handle that is in no entry of deviceInfoList is refused before any library call.
    EXPECT_EQ(ftdi.readEEPROM(reinterpret_cast<FT_HANDLE>(0x1234), x), FT_ERR_INVALID_DEVICE);

    tDeviceInfoDetail detail;
    // The detail comes from the list entry, including the handle that the open stored there.
    ASSERT_EQ(ftdi.getDeviceInfoDetail(0, detail), FT_OK);
    EXPECT_EQ(detail.USBVendor, 0x0403);
    EXPECT_EQ(detail.USBPID, 0x6015);
    EXPECT_EQ(detail.locationID, LocOf0);
    EXPECT_EQ(detail.serial, "FK00001");
    EXPECT_EQ(detail.ftHandle, h);
    // An out-of-range index fails and leaves detail with empty values.
    EXPECT_NE(ftdi.getDeviceInfoDetail(5, detail), FT_OK);
    EXPECT_EQ(detail.USBVendor, 0);
    EXPECT_EQ(detail.serial, "");
}

TEST_F(FTDIDirectFake, MissingSingleFunctionGives510AndTheRestWorks) {
    // The partial library has devices of its own.
    TDynamicLibrary partial;
    ASSERT_TRUE(partial.Load(FAKE_D2XX_PARTIAL));
    // The fixture's controls act on the other library, so this library's reset is called through
    // its own handle.
    reinterpret_cast<tFakeFtdi_Reset>(partial.Symbol("FakeFtdi_Reset"))(2);
    FTDIDirect ftdi(FAKE_D2XX_PARTIAL);
    ASSERT_TRUE(ftdi.isValid());
    ASSERT_EQ(ftdi.updateDeviceList(100), FT_OK);
    FT_HANDLE h = nullptr;
    ASSERT_EQ(ftdi.openEx(1, h, false), FT_OK);
    // Each missing function fails on its own with FT_ERR_FUNCTION_MISSING, while the functions
    // that are present keep working on the same handle.
    EXPECT_EQ(ftdi.setBaudrate(h, 9600), FT_ERR_FUNCTION_MISSING);
    EXPECT_EQ(ftdi.setLatencyTimer(h, 2), FT_ERR_FUNCTION_MISSING);
    EXPECT_EQ(ftdi.setEventNotification(h, FT_EVENT_RXCHAR, nullptr), FT_ERR_FUNCTION_MISSING);
    EXPECT_EQ(ftdi.reset(h), FT_OK);
    EXPECT_EQ(ftdi.close(h), FT_OK);
}

TEST(FTDIDirectText, DeviceTypesEEPROMSizesAndCharacterArrays) {
    const char* names[] = {"FT232BM", "FT232AM", "FT100AX", "unknown", "FT2232C",
                           "FT232R",  "FT2232H", "FT4232H", "FT232H",  "FT X-Series"};
    // getDeviceTypeStr indexes by type value 0 to 9. Any larger value gives an empty string.
    for (std::uint32_t t = 0; t < 10; ++t) EXPECT_EQ(FTDIDirect::getDeviceTypeStr(t), names[t]);
    EXPECT_EQ(FTDIDirect::getDeviceTypeStr(10), "");

    const struct {
        std::uint32_t type, size;
    } sizes[] = {
        {FT_DEVICE_UNKNOWN, 159}, {FT_DEVICE_232R, 32}, {FT_DEVICE_X_SERIES, 56}, {FT_DEVICE_232H, 0}};
    // getEEPROMSize depends only on the device type set in x: for example 159 for an unknown type
    // and 0 for 232H.
    for (auto& c : sizes) {
        tEEPROMDataX x;
        x.setDeviceType(c.type);
        EXPECT_EQ(FTDIDirect::getEEPROMSize(x), c.size) << c.type;
    }

    const char unterminated[4] = {'A', 'B', 'C', 'D'};
    // convertToString stops at the given length when there is no terminator and at a terminator
    // otherwise. It also converts Latin-1 to UTF-8, so 0xE9 becomes 0xC3 0xA9.
    EXPECT_EQ(FTDIDirect::convertToString(unterminated, 4), "ABCD");
    EXPECT_EQ(FTDIDirect::convertToString("AB\0CD", 5), "AB");
    const char latin[] = {'\xE9', 'x', 0};
    EXPECT_EQ(FTDIDirect::convertToString(latin, 3), "\xC3\xA9x"); // é

    char chars[6];
    std::memset(chars, 'Z', sizeof chars);
    // convertToCharBuffer goes the other way: UTF-8 é becomes 0xE9 and the rest of the buffer is
    // zero-filled. Text longer than the buffer is cut with no terminator.
    FTDIDirect::convertToCharBuffer(chars, "Caf\xC3\xA9", 6);
    EXPECT_EQ(std::memcmp(chars, "Caf\xE9\0\0", 6), 0);
    FTDIDirect::convertToCharBuffer(chars, "TooLongText", 6);
    EXPECT_EQ(std::memcmp(chars, "TooLon", 6), 0);
}
