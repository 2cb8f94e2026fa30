#pragma once
// vexo-cli's answers to the window's questions: every message is printed to
// standard error as the box would show it, and questions are answered by the
// command's options through a policy.
#include <functional>
#include <ostream>
#include <string>

#include "Dialogs.h"
#include "FileNotifier.h"

class TCliDialogs : public IDialogs, public TFileNotifier {
public:
    explicit TCliDialogs(std::ostream& err) : fErr(err) {}

    // Answers a message box; unset: the first button (OK, Yes or Accept).
    std::function<EModalResult(const TMessageBoxRequest&)> AnswerMessage;
    // The file a save or open dialog answers with; empty: the dialog is cancelled.
    // An open dialog takes it once.
    std::string FileAnswer;
    // Index answered by a selection or the configuration list; -1 cancels.
    std::int32_t ChoiceAnswer = -1;
    // A message of the window's that it did not show in a box, printed as a box would show it.
    void Tell(const std::string& text) { Print("", text); }

    EModalResult MessageBox(const TMessageBoxRequest& request) override;
    void SystemMessage(const std::string& text, const std::string& caption) override;
    EModalResult Select(const TSelectRequest& request, std::int32_t& chosen) override;
    EModalResult InputQuery(const TQueryRequest& request, std::string& text) override;
    bool OpenFile(const TFileDialogState& dialog, std::string& fileName) override;
    bool SaveFile(const TFileDialogState& dialog, std::string& fileName) override;
    EModalResult ConfigList(const TConfigListRequest& request, std::int32_t& chosen) override;
    void ShowEvaluationInfo(const std::string& text) override;
    void HideEvaluationInfo() override {}
    void ShowVersion(const TVersionInfo& info) override;
    void ShowSystemMessage(const std::string& text, const std::string& caption) override {
        SystemMessage(text, caption);
    }

private:
    void Print(const std::string& caption, const std::string& text);
    std::ostream& fErr;
    std::string fLastPrompt;
};
