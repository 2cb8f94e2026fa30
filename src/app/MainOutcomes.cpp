// The end of each piece of work on the reader, reported to the front end beside the window's
// own message boxes.
#include <utility>

#include "Main.h"

void TForm_Main::BeginWorkflow(EWorkflow workflow) {
    // Only a clock set still waiting for its answer can be overtaken; it has not been done.
    if (fWorkflow) RaiseOutcome({*std::exchange(fWorkflow, std::nullopt), false, 0, {}, false, 0});
    fWorkflow = workflow;
}

void TForm_Main::EndWorkflow(EWorkflow workflow, bool done, std::int32_t code, const std::string& text,
                             bool told, std::size_t entries) {
    if (fWorkflow != workflow) return;
    fWorkflow.reset();
    RaiseOutcome({workflow, done, code, text, told, entries});
}

void TForm_Main::FailWorkflow(std::int32_t code, const std::string& text, bool told) {
    if (fWorkflow) EndWorkflow(*fWorkflow, false, code, text, told);
}

void TForm_Main::RaiseOutcome(const TWorkflowOutcome& outcome) {
    // The window going away ends nothing a front end still waits for.
    if (fDestroyed || !fEnv.OnOutcome) return;
    fEnv.OnOutcome(outcome);
}

void TForm_Main::LoseConnection(std::int32_t code, const std::string& text, bool told) {
    fCloseReason = {code, text, told};
    Disconnect(nullptr, false);
}
