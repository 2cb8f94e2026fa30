// Loading and saving the measurement list.
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "FileNotifier.h"
#include "FileSystem.h"
#include "Main.h"
#include "TextEncoding.h"
#include "paths.h"

namespace fsys = vexo::platform;

void TForm_Main::RememberResultFile(const std::string& path) {
    const std::string folder = fsys::FolderOf(path);
    const std::string name = fsys::NameOf(path);
    for (TFileDialogState* d : {&SaveDialog_Results, &OpenDialog_Results}) {
        d->InitialDir = folder;
        d->FileName = name;
    }
    DefaultDir = folder;
    LastUsedFile = name;
    ConfigFile->SetVal("Setup", "DefaultDir", folder);
    ConfigFile->SetVal("Setup", "LastUsedFile", name);
}

void TForm_Main::LoadMeasureFile(const std::string& fileName) {
    TChangeScope scope(*this);
    if (!fsys::FileExists(fileName)) {
        ShowMessageBox(Text(LE::FileNotFound) + fileName, "", EMessageStyle::OK);
        return;
    }
    if (!fsys::CanOpenExclusive(fileName)) {
        ShowMessageBox(Text(LE::FileInUse), "", EMessageStyle::OK);
        return;
    }
    if (!MeasureList.empty()) ClearMeasureList();

    // The error box ends in "Ready"; a window without a reader stays "disconnected".
    const EStatus after = State.Current == EStatus::Disconnected ? EStatus::Disconnected : EStatus::Ready;
    // A clinic's tracking file grows for years, to a hundred thousand lines and more: its lines
    // are parsed where they lie in the decoded text, never copied one by one.
    std::string text;
    std::string error;
    const bool read = ReadTextFile(fileName, text, error);
    std::string_view rest = text, header;
    if (!read || DetectTSVStyle(TakeLine(rest, header) ? header : std::string_view()) != SaveTSVStyle) {
        ShowErrorMessage(Text(LE::FileReadError), Text(LE::IncompatibleFile), after);
        return;
    }
    // The first entry of every Test ID is kept; the set looks at the kept entries' own IDs.
    std::unordered_set<std::string_view> ids;
    for (std::string_view line; TakeLine(rest, line);) {
        auto entry = std::make_unique<TMeasureSet>();
        if (!ParseTSVLine(line, *entry, SaveTSVStyle)) {
            ShowErrorMessage(Text(LE::FileReadError), Text(LE::IncompatibleFile), after);
            break;
        }
        if (ids.insert(entry->TestID).second) MeasureList.push_back(std::move(entry));
    }
    RefreshMeasureList();
    RememberResultFile(fileName);
}

void TForm_Main::Menu_LoadFileClick() {
    TChangeScope scope(*this);
    SelectMeasurement(-1);
    if (!MeasureList.empty()) {
        const EModalResult answer =
            ShowMessageBox(Text(LE::SaveBeforeOpening), "", EMessageStyle::YesNoCancel);
        if (answer == EModalResult::Cancel || answer == EModalResult::None) return;
        if (answer == EModalResult::Yes) SaveMeasureFile(STAsk);
    }
    std::string fileName;
    if (ChooseOpenFile(OpenDialog_Results, fileName)) LoadMeasureFile(fileName);
}

void TForm_Main::Menu_SaveFileClick() {
    SaveMeasureFile(STAsk);
}

void TForm_Main::Button_SaveClick() {
    SaveMeasureFile(STAsk);
}

bool TForm_Main::FileBusyRetry(ESaveTarget target, const std::string& message) {
    const std::string text = message.empty() ? Text(LE::FileInUse) : message;
    if (target == STAsk) {
        ShowMessageBox(text, "", EMessageStyle::OK);
        return true;
    }
    // An automatic target that stays locked would ask for ever: the user may give up.
    return ShowMessageBox(text, "", EMessageStyle::OKCancel) == EModalResult::OK;
}

void TForm_Main::SaveMeasureFile(ESaveTarget target) {
    TChangeScope scope(*this);
    // The entries' lines and where each Test ID is first found, made once for every attempt.
    std::vector<std::string> entryLines;
    entryLines.reserve(MeasureList.size());
    std::unordered_map<std::string, std::size_t> firstOfID;
    for (std::size_t i = 0; i < MeasureList.size(); ++i) {
        entryLines.push_back(BuildTSVLine(*MeasureList[i], SaveTSVStyle));
        firstOfID.emplace(MeasureList[i]->TestID, i);
    }
    const std::string header = BuildTSVHeader(SaveTSVStyle, *LanguageFile);
    // The last message shown: a save given up after it ended with it.
    std::string refused;
    const auto ended = [&](bool done) {
        RaiseOutcome(
            {EWorkflow::SaveFile, done, 0, done ? std::string() : refused, !done && !refused.empty(), 0});
    };

    for (;;) {
        std::string path;
        if (target == STAsk) {
            if (!ChooseSaveFile(SaveDialog_Results, path)) return ended(false);
            RememberResultFile(path);
        } else if (target == STLastFile) {
            path = JoinPath(SaveDialog_Results.InitialDir, SaveDialog_Results.FileName);
        } else {
            path = TrackMeasurementFile;
        }

        const bool exists = fsys::FileExists(path);
        if (exists && !fsys::CanOpenExclusive(path)) {
            refused = Text(LE::FileInUse);
            if (FileBusyRetry(target)) continue;
            return ended(false);
        }
        bool merge = exists;
        if (exists && target == STAsk) {
            const EModalResult answer =
                ShowMessageBox(Text(LE::AddToSelectedFile), "", EMessageStyle::YesNoCancel);
            if (answer != EModalResult::Yes && answer != EModalResult::No) return ended(false);
            merge = answer == EModalResult::Yes;
        }

        std::vector<std::string> lines;
        if (merge) {
            std::string error;
            if (!ReadTextFileLines(path, lines, error)) {
                refused = Text(LE::FileInUse);
                if (FileBusyRetry(target)) continue;
                return ended(false);
            }
            const ETSVVersion style = DetectTSVStyle(lines.empty() ? std::string() : lines[0]);
            if (style != SaveTSVStyle && style != TSVEmpty) {
                refused = Text(LE::IncompatibleSaveFormat);
                ShowMessageBox(refused, Text(LE::IncompatibleFile), EMessageStyle::OK);
                if (target == STAsk) continue;
                return ended(false);
            }
            if (lines.empty())
                lines.push_back(header);
            else
                lines[0] = header;
            // Lines of entries in the list are written anew; all others stay as they are.
            for (std::size_t i = 1; i < lines.size(); ++i) {
                TMeasureSet scratch;
                if (!ParseTSVLine(lines[i], scratch, SaveTSVStyle)) continue;
                const auto found = firstOfID.find(scratch.TestID);
                if (found != firstOfID.end()) lines[i] = entryLines[found->second];
            }
        } else {
            lines.push_back(header);
        }

        std::unordered_set<std::string> present(lines.begin() + 1, lines.end());
        for (const std::string& line : entryLines)
            if (present.insert(line).second) lines.push_back(line);

        std::string error;
        if (WriteTextFileLines(path, lines, error)) return ended(true);
        // The old file is still whole: say why, and let the user make room, free the file or give up.
        refused = SaveFailedText(path, error);
        if (!FileBusyRetry(target, refused)) return ended(false);
    }
}
