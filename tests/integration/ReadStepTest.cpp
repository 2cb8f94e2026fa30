// The read steps: blocks of at most 768 bytes, the progress bar, and dispatch by status.
#include <gtest/gtest.h>

#include "ConnectionRig.h"

namespace {

// Connects by hand over COM before the trace is set, so the handshake's own identification reads
// never reach Requests; only reads the test starts are recorded.
struct TReadRig {
    TConnectionRig Rig{eMode::COM};
    TForm_Main* Form = nullptr;
    // Every read request the reader received: address and size.
    std::vector<std::string> Requests;

    TReadRig() {
        Form = &Rig.Start();
        EXPECT_TRUE(Rig.ConnectByHand());
        Rig.Sim().SetTrace([this](const std::string& line) {
            // Only trace lines for read requests are kept; each holds the address and the size the
            // checks below look for.
            if (line.find("read data") != std::string::npos) Requests.push_back(line);
        });
    }
};

// With RFIDSize 1000 the step reads 768 bytes at 0x40000, then the remaining 232 at 0x40000 + 768
// = 0x40300, and the progress bar runs from 0 through 768 to 1000.
TEST(ReadStep, BlocksOfAtMost768BytesWithProgressOnlyWhileReadingTheDatabase) {
    TReadRig r;
    TForm_Main& form = *r.Form;
    form.ReadVexoDataHelper->RFIDSize = 1000;
    const std::uint32_t before = r.Rig.Commands(cmdReadData);
    form.ShowStatus(EStatus::ReadingDatabase);
    form.StartReadStep(SpRFID);
    EXPECT_TRUE(form.ProgressBar.Visible);
    EXPECT_EQ(form.ProgressBar.Max, 1000);
    EXPECT_EQ(form.ProgressBar.Position, 0);
    // 50 ms of simulated time is enough for the first block's answer, so a stall here means the
    // block was never sent.
    ASSERT_TRUE(r.Rig.RunUntil([&] { return form.ProgressBar.Position == 768; }, 50));
    EXPECT_TRUE(form.ProgressBar.Visible);
    // Each block restarts the status's time-out.
    EXPECT_EQ(form.Timer_TimeOut.Interval(), 5000);
    // Once the last block is in, the bar is hidden and its position goes back to 0, with all 1000
    // bytes in Buffer and SizeLeft at zero.
    ASSERT_TRUE(r.Rig.RunUntil([&] { return !form.ProgressBar.Visible; }, 50));
    EXPECT_EQ(form.ProgressBar.Position, 0);
    EXPECT_EQ(r.Rig.Commands(cmdReadData), before + 2);
    ASSERT_EQ(r.Requests.size(), 2u);
    EXPECT_NE(r.Requests[0].find("0x40000 768"), std::string::npos) << r.Requests[0];
    EXPECT_NE(r.Requests[1].find("0x40300 232"), std::string::npos) << r.Requests[1];
    EXPECT_EQ(form.ReadVexoDataHelper->Buffer.size(), 1000u);
    EXPECT_EQ(form.ReadVexoDataHelper->SizeLeft, 0);

    // The same read in another status shows no progress.
    form.ShowStatus(EStatus::ReadingIdentification);
    // Only the ReadingDatabase status shows the bar; any other status starts the step with it
    // hidden.
    form.StartReadStep(SpRFID);
    EXPECT_FALSE(form.ProgressBar.Visible);
}

// EEPROMVersion is set to 0 first so that any write to the map by the completed block would show
// in the check below.
TEST(ReadStep, ACompletedIdentificationBlockOutsideItsStatusTriggersNothing) {
    TReadRig r;
    TForm_Main& form = *r.Form;
    form.EEPROMMap->NonVolatileData.EEPROMVersion = 0;
    form.StartReadStep(SpNonVolatileSN);
    r.Rig.Run(20);
    // The 13-byte block fits in one request, and with the status left at Ready no next step is
    // started.
    EXPECT_EQ(r.Requests.size(), 1u);
    EXPECT_EQ(form.ReadVexoDataHelper->Buffer.size(), 13u);
    // Appended, but the map is not touched.
    EXPECT_EQ(form.EEPROMMap->EEPROMVersion(), 0);
    EXPECT_EQ(form.State.Current, EStatus::Ready);
}

// Three start/stop word pairs go in: the result configuration window is 0x2000 to 0x23FF, so its
// size is 0x23FF - 0x2000 + 1 = 0x400, and the result window is 0x3000 to 0x7FFF, so its size is
// 0x5000.
TEST(ReadStep, StoragePointersGoIntoTheMapAndTheResultWindows) {
    TReadRig r;
    TForm_Main& form = *r.Form;
    tByteBuffer startStop;
    std::uint32_t cursor = 0;
    // BufWriteWord advances cursor after each word, so the six words lie back to back in order.
    for (std::uint16_t w : {0x0000, 0x0FFF, 0x2000, 0x23FF, 0x3000, 0x7FFF})
        BufWriteWord(startStop, cursor, w);
    form.EEPROMMap->VolatileData.VexoCfgBits.Data = 0; // no extended memory
    form.StoreStoragePointers(startStop, 1);
    const TEEPROMVolatile& v = form.EEPROMMap->VolatileData;
    EXPECT_EQ(v.StoredTestResultCfgStart, 0x2000);
    EXPECT_EQ(v.StoredTestResultStop, 0x7FFF);
    const TDataRead& d = *form.ReadVexoDataHelper;
    EXPECT_EQ(d.ResultCfgMemStart, 0x2000u);
    EXPECT_EQ(d.ResultCfgMemSize, 0x400u);
    EXPECT_EQ(d.ResultMemStart, 0x3000u);
    EXPECT_EQ(d.ResultMemSize, 0x5000u);
}

} // namespace
