/*
 * Keeps one process-wide notifier for file messages, which prints "caption: text" on standard
 * error until another is set, and builds the text shown when a save fails.
 */
#include "FileNotifier.h"

#include <cstdio>

namespace {

class TStdErrNotifier : public TFileNotifier {
public:
    void ShowSystemMessage(const std::string& text, const std::string& caption) override {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    }
};

TStdErrNotifier StdErrNotifier;
TFileNotifier* Current = &StdErrNotifier;

} // namespace

TFileNotifier& DefaultFileNotifier() {
    return *Current;
}

void SetDefaultFileNotifier(TFileNotifier* notifier) {
    Current = notifier ? notifier : &StdErrNotifier;
}

std::string SaveFailedText(const std::string& path, const std::string& reason) {
    return "Could not save file " + path + " (" + reason + "); the file on disk is unchanged.";
}
