/*
 * Tests the dialog logic as pure functions, with no window shown. MessageBoxResult turns a style,
 * the button pressed and the check box into a modal result, and MessageBoxTexts gives each
 * button's text entry. SetMessageLayout, SetSelCntLayout, SetQueryLayout, ConfigListLayout and
 * CentreOn each return rectangles in pixels. QueryKeyResult decides what a key does in the query
 * dialog.
 */
#include "DialogLogic.h"

#include <gtest/gtest.h>

#include "StatePrinters.h"

namespace {

TEST(MessageBox, ResultsOfEveryStyleAndButton) {
    using S = EMessageStyle;
    // One row per case: what MessageBoxResult must give for this style, button and check box
    // state.
    struct {
        EMessageStyle style;
        EMsgButton button;
        bool ticked;
        EModalResult result;
    } cases[] = {
        {S::OK, EMsgButton::OK, false, EModalResult::OK},
        {S::OKCancel, EMsgButton::OK, false, EModalResult::OK},
        {S::OKCancel, EMsgButton::Cancel, false, EModalResult::Cancel},
        {S::YesNoCancel, EMsgButton::OK, false, EModalResult::Yes},
        {S::YesNoCancel, EMsgButton::Cancel, false, EModalResult::No},
        {S::YesNoCancel, EMsgButton::Aux, false, EModalResult::Cancel},
        {S::YesNo, EMsgButton::OK, false, EModalResult::Yes},
        {S::YesNo, EMsgButton::Cancel, false, EModalResult::No},
        {S::AcceptDecline, EMsgButton::OK, false, EModalResult::Yes},
        {S::AcceptDecline, EMsgButton::OK, true, EModalResult::YesToAll},
        {S::AcceptDecline, EMsgButton::Cancel, false, EModalResult::Close},
        {S::AcceptDecline, EMsgButton::Cancel, true, EModalResult::Close},
        {S::OK, EMsgButton::Cancel, false, EModalResult::None},
        {S::YesNo, EMsgButton::Aux, false, EModalResult::None},
        {S{2}, EMsgButton::OK, false, EModalResult::None},
        {S{5}, EMsgButton::OK, false, EModalResult::None},
    };
    // The message names the failing row, since a table loop alone does not.
    for (const auto& tc : cases)
        EXPECT_EQ(MessageBoxResult(tc.style, tc.button, tc.ticked), tc.result)
            << "style " << int(tc.style) << " button " << int(tc.button) << " ticked " << tc.ticked;
    // Styles 2 and 5 lie between named styles, and -1 and 7 lie outside them. All four count as
    // unknown, and the table above expects None for them.
    for (std::int32_t style : {-1, 2, 5, 7}) EXPECT_FALSE(IsKnownMessageStyle(S{style})) << style;
}

TEST(MessageBox, ButtonTexts) {
    // Text entry 15 serves both as the Aux button of YesNoCancel and as the Cancel button of
    // OKCancel.
    EXPECT_EQ(MessageBoxTexts(EMessageStyle::YesNoCancel).OK->ID, 645u);
    EXPECT_EQ(MessageBoxTexts(EMessageStyle::YesNoCancel).Cancel->ID, 646u);
    EXPECT_EQ(MessageBoxTexts(EMessageStyle::YesNoCancel).Aux->ID, 15u);
    EXPECT_EQ(MessageBoxTexts(EMessageStyle::AcceptDecline).CheckBox->ID, 270u);
    EXPECT_EQ(MessageBoxTexts(EMessageStyle::OKCancel).Cancel->ID, 15u);
    // A button the style does not show has no text, and an unknown style has none at all.
    EXPECT_EQ(MessageBoxTexts(EMessageStyle::OK).Cancel, nullptr);
    EXPECT_EQ(MessageBoxTexts(EMessageStyle{5}).OK, nullptr);
}

TEST(MessageBox, LayoutOKCentresOneButton) {
    auto l = SetMessageLayout(EMessageStyle::OK, 120, 25, 16, 13, 1280);
    EXPECT_EQ(l.Width, 360);
    EXPECT_EQ(l.OK.Left, 120);
    EXPECT_FALSE(l.CancelVisible);
    EXPECT_FALSE(l.AuxVisible);
    // The buttons sit 20 below the label, which starts at 16 and is 13 high.
    EXPECT_EQ(l.OK.Top, 16 + 13 + 20);
    EXPECT_EQ(l.Height, 13 + 25 + 80);
    // At a width of 360 the label starts at 16 and is 320 wide, which leaves 40 beside it.
    EXPECT_EQ(l.Label, (TRect{16, 16, 320, 13}));
}

TEST(MessageBox, LayoutYesNoCancelPutsCancelInTheMiddle) {
    auto l = SetMessageLayout(EMessageStyle::YesNoCancel, 120, 25, 16, 13, 1280);
    EXPECT_EQ(l.Width, 480);
    EXPECT_EQ(l.Cancel.Left, 180); // centred: (480 - 120) / 2
    // Buttons are 5 apart: Yes ends 5 before No at 180, so it starts at 180 − 120 − 5 = 55.
    EXPECT_EQ(l.OK.Left, 240 - 180 - 5);
    EXPECT_LT(l.OK.Right(), l.Cancel.Left); // Yes to the left of No
    EXPECT_EQ(l.Aux.Left, 300 + 5);
    EXPECT_TRUE(l.AuxVisible);
}

TEST(MessageBox, TallerMessageMovesButtonsDown) {
    auto one = SetMessageLayout(EMessageStyle::OKCancel, 120, 25, 16, 13, 1280);
    auto three = SetMessageLayout(EMessageStyle::OKCancel, 120, 25, 16, 39, 1280);
    // Every extra pixel of label height adds one to the dialog: 39 − 13 = 26.
    EXPECT_EQ(three.Height - one.Height, 26);
    EXPECT_EQ(three.OK.Top, three.Label.Bottom() + 20);
    EXPECT_EQ(three.Cancel.Left, 185);
    // OK is at 55 and ends at 175, which is 10 before Cancel at 185.
    EXPECT_EQ(three.OK.Left, 180 - 120 - 5);
}

TEST(MessageBox, LayoutAcceptDeclineHasTheCheckBox) {
    auto l = SetMessageLayout(EMessageStyle::AcceptDecline, 120, 25, 16, 13, 1280);
    EXPECT_EQ(l.Width, 960);
    EXPECT_TRUE(l.CheckBoxVisible);
    EXPECT_EQ(l.CheckBox.Top, 49);
    // The check box takes the row where the buttons were (16 + 13 + 20 = 49), and the buttons move
    // down by its 25 plus a gap of 10.
    EXPECT_EQ(l.OK.Top, 49 + 25 + 10);
    EXPECT_EQ(l.Cancel.Top, l.OK.Top);
    EXPECT_EQ(l.CheckBox.Left, l.OK.Left);
    EXPECT_EQ(l.CheckBox.Width, 250);
    EXPECT_EQ(l.Height, 13 + 25 + 80 + 25 + 10);
}

TEST(Dialogs, CentreOnOwner) {
    // Centred in the owner's 874 × 624: (874 − 360) / 2 = 257 and (624 − 118) / 2 = 253.
    EXPECT_EQ(CentreOn({100, 50, 874, 624}, 360, 118), (TRect{100 + 257, 50 + 253, 360, 118}));
}

TEST(Dialogs, SelectLayout) {
    TSelectMetrics m;
    m.LabelTextWidth = 700; // wraps onto three lines at client width 346
    auto l = SetSelCntLayout(3, m);
    EXPECT_EQ(l.Width, 360);
    EXPECT_EQ(l.Label.Height, 3 * 13);
    // The radio group has three items, each 13 plus 7 high.
    EXPECT_EQ(l.RadioGroup.Height, 3 * (13 + 7));
    EXPECT_EQ(l.ClientHeight, 39 + 60 + 25 + 34);
    EXPECT_EQ(l.OK.Top, l.RadioGroup.Bottom() + 10);
    EXPECT_EQ(l.Cancel.Left, 360 - 120 - 7);
}

TEST(Dialogs, QueryLayoutAndKeys) {
    auto l = SetQueryLayout(120, 25, 16, 13, 21);
    EXPECT_EQ(l.Edit, (TRect{50, 49, 260, 21}));
    EXPECT_EQ(l.OK.Top, 90);
    EXPECT_EQ(l.Height, 13 + 21 + 25 + 100);
    // Enter does nothing while the edit is empty, and Escape cancels whatever is typed.
    EXPECT_EQ(QueryKeyResult(EQueryKey::Enter, ""), EModalResult::None);
    EXPECT_EQ(QueryKeyResult(EQueryKey::Enter, "x"), EModalResult::OK);
    EXPECT_EQ(QueryKeyResult(EQueryKey::Escape, "x"), EModalResult::Cancel);
    EXPECT_EQ(QueryKeyResult(EQueryKey::Other, "x"), EModalResult::None);
}

TEST(Dialogs, ConfigListLayout) {
    auto l = ConfigListLayout(180, 13, 120, 25, 8);
    // The list is 20 wider than the 180 passed in, and 91 high is seven rows of 13.
    EXPECT_EQ(l.List.Width, 200);
    EXPECT_EQ(l.List.Height, 91);
    EXPECT_EQ(l.Width, 223);
    EXPECT_EQ(l.Height, 91 + 25 + 50);
    EXPECT_EQ(l.OK.Top, 8 + 91 + 6);
    // OK is centred: (223 − 120) / 2 = 51.
    EXPECT_EQ(l.OK.Left, (223 - 120) / 2);
}

} // namespace
