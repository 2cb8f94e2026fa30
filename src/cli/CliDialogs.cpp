/*
 * Answers the dialog interface for the command line instead of a user. Every caption, message and
 * prompt goes to the error stream, with the box's CR LF breaks turned into newlines. Questions are
 * answered from the public fields: AnswerMessage for message boxes, ChoiceAnswer for selections
 * and FileAnswer for file dialogs. Text queries are always cancelled.
 */
#include "CliDialogs.h"

namespace {
// The box shows CR LF line breaks as lines; so does the terminal.
std::string Lines(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            // A lone CR also ends a line, and CR LF gives one newline, so "a\r\nb\rc" prints as
            // three lines.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += '\n';
        } else {
            out += text[i];
        }
    }
    return out;
}
} // namespace

void TCliDialogs::Print(const std::string& caption, const std::string& text) {
    if (!caption.empty()) fErr << Lines(caption) << '\n';
    fErr << Lines(text) << '\n';
    // Flushed so each message is out before the command goes on.
    fErr.flush();
}

EModalResult TCliDialogs::MessageBox(const TMessageBoxRequest& request) {
    Print(request.Caption, request.Message);
    // An unknown style is answered None, and the policy is never asked.
    if (!IsKnownMessageStyle(request.Style)) return EModalResult::None;
    if (AnswerMessage) return AnswerMessage(request);
    // Maps a press of OK, with the check box unchecked, through the same MessageBoxResult the
    // window's buttons use.
    return MessageBoxResult(request.Style, EMsgButton::OK, false);
}

void TCliDialogs::SystemMessage(const std::string& text, const std::string& caption) {
    Print(caption, text);
}

EModalResult TCliDialogs::Select(const TSelectRequest& request, std::int32_t& chosen) {
    // With three choices only 0 to 2 are taken; the default -1, or 3, cancels.
    if (ChoiceAnswer < 0 || ChoiceAnswer >= static_cast<std::int32_t>(request.Choices.size()))
        return EModalResult::Cancel;
    chosen = ChoiceAnswer;
    return EModalResult::OK;
}

EModalResult TCliDialogs::InputQuery(const TQueryRequest&, std::string&) {
    return EModalResult::Cancel;
}

bool TCliDialogs::OpenFile(const TFileDialogState&, std::string& fileName) {
    // Answered once: a file that does not do is asked for again, and then the command gives up.
    if (FileAnswer.empty()) return false;
    fileName = FileAnswer;
    FileAnswer.clear();
    return true;
}

bool TCliDialogs::SaveFile(const TFileDialogState&, std::string& fileName) {
    // Unlike OpenFile, the answer is kept, so every save dialog gets the same file.
    if (FileAnswer.empty()) return false;
    fileName = FileAnswer;
    return true;
}

EModalResult TCliDialogs::ConfigList(const TConfigListRequest& request, std::int32_t& chosen) {
    if (ChoiceAnswer < 0 || ChoiceAnswer >= static_cast<std::int32_t>(request.Entries.size()))
        return EModalResult::Cancel;
    chosen = ChoiceAnswer;
    return EModalResult::OK;
}

void TCliDialogs::ShowEvaluationInfo(const std::string& text) {
    // The reader's prompts come one after another; each is printed once.
    if (text == fLastPrompt) return;
    // HideEvaluationInfo does nothing, so the same prompt shown again after a hide is still not
    // reprinted.
    fLastPrompt = text;
    Print("", text);
}

void TCliDialogs::ShowVersion(const TVersionInfo& info) {
    Print(info.ProgName, info.Version);
}
