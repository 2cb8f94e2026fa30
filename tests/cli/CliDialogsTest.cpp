/*
 * TCliDialogs answers the window's dialog calls without a user. Messages and system messages are
 * written to the error stream it was given, caption line first, and questions are answered by
 * policy. By default a message box returns its first button. The AnswerMessage, ChoiceAnswer and
 * FileAnswer fields replace the answers for message boxes, list choices and file saves. An
 * evaluation prompt equal to the one before it is not printed again.
 */
#include "CliDialogs.h"

#include <gtest/gtest.h>

#include <sstream>

#include "StatePrinters.h"

namespace {

TEST(CliDialogs, MessagesGoToStandardErrorCaptionFirst) {
    std::ostringstream err;
    TCliDialogs d(err);
    // The "\r\n" inside the text comes out as a single newline.
    EXPECT_EQ(d.MessageBox({"Waiting for device: time out.\r\nThe connection has been closed.",
                            "Vexo has been disconnected!", EMessageStyle::OK, "OK", "", "", ""}),
              EModalResult::OK);
    d.SystemMessage("Could not open file /x/DRConfigRO.ini", "File Error");
    EXPECT_EQ(err.str(),
              "Vexo has been disconnected!\nWaiting for device: time out.\nThe connection has been "
              "closed.\nFile Error\nCould not open file /x/DRConfigRO.ini\n");
}

TEST(CliDialogs, QuestionsAnsweredByPolicy) {
    std::ostringstream err;
    TCliDialogs d(err);
    EXPECT_EQ(d.MessageBox({"Save?", "", EMessageStyle::YesNoCancel, "", "", "", ""}),
              EModalResult::Yes); // the first button by default
    // A style value outside the named ones gets None.
    EXPECT_EQ(d.MessageBox({"?", "", EMessageStyle{5}, "", "", "", ""}),
              EModalResult::None); // a style no box has
    d.AnswerMessage = [](const TMessageBoxRequest& r) {
        return r.Style == EMessageStyle::YesNo ? EModalResult::No : EModalResult::OK;
    };
    EXPECT_EQ(d.MessageBox({"Combine?", "", EMessageStyle::YesNo, "", "", "", ""}), EModalResult::No);

    std::int32_t chosen = 7;
    // With no ChoiceAnswer set, or one past the end such as 2 of two items, the choice is Cancel.
    // Index 1 returns OK and writes 1 to chosen.
    EXPECT_EQ(d.ConfigList({"List", "OK", {"a - 1", "b - 2"}}, chosen), EModalResult::Cancel);
    d.ChoiceAnswer = 1;
    EXPECT_EQ(d.ConfigList({"List", "OK", {"a - 1", "b - 2"}}, chosen), EModalResult::OK);
    EXPECT_EQ(chosen, 1);
    d.ChoiceAnswer = 2;
    EXPECT_EQ(d.ConfigList({"List", "OK", {"a - 1", "b - 2"}}, chosen), EModalResult::Cancel);

    std::string file;
    EXPECT_FALSE(d.SaveFile({}, file));
    d.FileAnswer = "/tmp/r.tsv";
    EXPECT_TRUE(d.SaveFile({}, file));
    EXPECT_EQ(file, "/tmp/r.tsv");
}

TEST(CliDialogs, EachPromptPrintedOnce) {
    std::ostringstream err;
    TCliDialogs d(err);
    d.ShowEvaluationInfo("Place the white card");
    d.ShowEvaluationInfo("Place the white card");
    d.ShowEvaluationInfo("Evaluation running");
    EXPECT_EQ(err.str(), "Place the white card\nEvaluation running\n");
}

} // namespace
