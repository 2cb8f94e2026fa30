// Where a measurement's test configuration comes from: the reader (its stored list or
// an RFID tag) or a file on the PC.

#include "FileSystem.h"
#include "Main.h"

namespace fsys = vexo::platform;

namespace {

// Any result other than the two named ones falls to the "no test configuration found" text.
const TLangEntry& ParseErrorText(int result) {
    switch (result) {
    case CfgParseWrongVersion: return LE::ConfigWrongVersionNotLoaded;
    case CfgParseChecksumWrong: return LE::ConfigChecksumWrong;
    default: return LE::NoTestConfigurationFound;
    }
}

} // namespace

void TForm_Main::Menu_TestSourceClick(TMenuItem& Sender) {
    TChangeScope scope(*this);
    struct TSource {
        TMenuItem* Item;
        ETestSource Source;
        const char* Setting;
    };
    const TSource sources[] = {{&Menu_SrcVexo, TSVexo, "Vexo"},
                               {&Menu_SrcLocal, TSLocal, "Local"},
                               {&Menu_SrcSelect, TSSelect, "Select"}};
    for (const TSource& s : sources) {
        // Only the sender's item is checked. A sender outside the table unchecks all three and
        // changes neither the source nor the setting.
        s.Item->Checked = s.Item == &Sender;
        if (s.Item != &Sender) continue;
        CurrentTestSource = s.Source;
        ConfigFile->SetVal("Setup", "TestSource", s.Setting);
    }
}

TForm_Main::ESourceChoice TForm_Main::ChooseTestSource() {
    TChangeScope scope(*this);
    // Only TSSelect, or an unknown value, asks the user. Choice index 1 means file, any other OK
    // choice means reader, and cancelling gives scCancelled.
    switch (CurrentTestSource) {
    case TSVexo: return scReader;
    case TSLocal: return scFile;
    default: break;
    }
    TSelectRequest request;
    request.Caption = Text(LE::SelectSource);
    request.Label = Text(LE::SelectConfigSource);
    request.Choices = {Text(LE::LoadThroughDevice), Text(LE::LoadFromFile)};
    request.Preselected = 0;
    request.OKText = Text(LE::OK);
    request.CancelText = Text(LE::Cancel);
    std::int32_t chosen = 0;
    if (SelectChoice(request, chosen) != EModalResult::OK) return scCancelled;
    return chosen == 1 ? scFile : scReader;
}

bool TForm_Main::LoadConfigFromFile() {
    TChangeScope scope(*this);
    // A user who gives up after a file that would not do gave up because of it.
    std::string refused;
    // Loops until a file parses or the user cancels. Each unreadable or refused file shows its
    // message and reopens the dialog.
    for (;;) {
        std::string fileName;
        if (!ChooseOpenFile(OpenDialog_Cfg, fileName)) {
            // The outcome carries the last refusal with Told set, as its message box was already
            // shown; cancelling without one ends with no text.
            EndWorkflow(EWorkflow::Measure, false, 0, refused, !refused.empty());
            return false;
        }
        const std::string folder = fsys::FolderOf(fileName);
        OpenDialog_Cfg.InitialDir = folder;
        OpenDialog_Cfg.FileName = fsys::NameOf(fileName);
        // The folder is remembered before the read, so even a file that fails reopens the dialog
        // there.
        DefaultDir = folder;
        ConfigFile->SetVal("Setup", "DefaultDir", folder);
        tByteBuffer bytes;
        std::string error;
        if (!fsys::ReadFileBytes(fileName, bytes, error)) {
            refused = Text(LE::FileNotFound) + fileName;
            ShowErrorMessage(refused, "", EStatus::Ready);
            continue;
        }
        TTestConfig config;
        const int result = ParseTestConfig(config, bytes, false);
        if (result == CfgParseOk) {
            // The busy check comes after parsing, so a refused file never ties up the reader.
            if (!CheckDeviceReady(EStatus::Measuring)) {
                EndWorkflow(EWorkflow::Measure, false, 0, Text(LE::VexoBusyWait), true);
                return false;
            }
            WriteTestConfig(config, 0, false);
            return true;
        }
        refused = Text(ParseErrorText(result));
        ShowErrorMessage(refused, "", EStatus::Ready);
    }
}

bool TForm_Main::StartReaderSource() {
    TChangeScope scope(*this);
    // The RFID bit decides: the tag is evaluated directly, or the stored list is read starting at
    // SpVolatilePtAbs.
    const bool rfid = EEPROMMap->VolatileData.VexoCfgBits.RFIDTestCard();
    if (rfid &&
        ShowMessageBox(Text(LE::PlaceDeviceAndTag), "", EMessageStyle::OKCancel) != EModalResult::OK) {
        EndWorkflow(EWorkflow::Measure, false);
        return false;
    }
    if (!CheckDeviceReady(EStatus::Measuring)) {
        EndWorkflow(EWorkflow::Measure, false, 0, Text(LE::VexoBusyWait), true);
        return false;
    }
    if (rfid) {
        TryRFIDAgain = true;
        Vexo->evaluate(true, IsTimerMeasure);
    } else {
        StartReadStep(SpVolatilePtAbs);
    }
    return true;
}

// The block holds entries, each starting with a version byte from 2 to 254 and a size word counted
// from that byte. With sizes 40 and 60, entries start at 0 and 40, and the byte at 100 must fall
// outside that range to end the walk.
void TForm_Main::ChooseStoredConfig(const tByteBuffer& block) {
    TChangeScope scope(*this);
    std::vector<TTestConfig> candidates;
    TConfigListRequest request;
    request.Caption = Text(LE::ListOfConfigurations);
    request.OKText = Text(LE::OK);
    std::uint32_t cursor = 0;
    std::uint8_t version = BufReadByte(block, cursor);
    while (version > 1 && version < 255) {
        // BufReadByte has moved past the version byte, so the entry starts one byte back.
        const std::uint32_t start = cursor - 1;
        const std::uint16_t size = BufReadWord(block, cursor);
        // A size that does not reach past its own header would never move on.
        if (size < 3) break;
        // An entry whose size runs past the block is cut at its end.
        const std::size_t end = std::min<std::size_t>(block.size(), std::size_t{start} + size);
        const tByteBuffer form(block.begin() + start, block.begin() + static_cast<std::ptrdiff_t>(end));
        TTestConfig config;
        // Entries that fail to parse are left out of both lists, so a chosen index points into
        // candidates.
        if (ParseTestConfig(config, form, false) == CfgParseOk) {
            request.Entries.push_back(config.ReadStringData(config.OemSection.PtrTestName) + " - " +
                                      config.ReadStringData(config.OemSection.PtrLotNr));
            candidates.push_back(std::move(config));
        }
        cursor = start + size;
        version = BufReadByte(block, cursor);
    }
    // With no entry offered it returns, leaving the status, the timer and the workflow as they
    // were.
    if (candidates.empty()) return;
    // The reply time-out is stopped while the user chooses, so a slow choice does not trip it.
    StartTimeOut(0);
    std::int32_t chosen = -1;
    if (ChooseFromConfigList(request, chosen) == EModalResult::OK) {
        WriteTestConfig(candidates[static_cast<std::size_t>(chosen)], 0, false);
        // The write reply gets 8500 ms, the same as Measuring's time-out.
        StartTimeOut(8500);
    } else {
        ShowStatus(EStatus::Ready);
        EndWorkflow(EWorkflow::Measure, false);
    }
}
