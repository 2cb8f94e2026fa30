/*
 * Maps the program's message box styles to button texts, visible buttons and modal results, and
 * computes the pixel layouts of its message, selection, input, configuration-list and evaluation
 * windows. Every function is pure: it keeps no state and reads only its arguments. The callers
 * measure text in the window's font first. For a message box, MessageBoxWidth fixes the width, the
 * caller wraps the message at that width minus 40, and SetMessageLayout then places everything.
 */
#include "DialogLogic.h"

// The switch names each style, so a number cast into the enum outside these falls through to
// false.
bool IsKnownMessageStyle(EMessageStyle style) {
    switch (style) {
    case EMessageStyle::OK:
    case EMessageStyle::OKCancel:
    case EMessageStyle::YesNoCancel:
    case EMessageStyle::YesNo:
    case EMessageStyle::AcceptDecline: return true;
    }
    return false;
}

// The slots are OK, Cancel, Aux and CheckBox in that order. AcceptDecline puts Accept in the OK
// slot and Decline in the Cancel slot. An unknown style gives all four null.
TMessageBoxTexts MessageBoxTexts(EMessageStyle style) {
    switch (style) {
    case EMessageStyle::OK: return {&LE::OK, nullptr, nullptr, nullptr};
    case EMessageStyle::OKCancel: return {&LE::OK, &LE::Cancel, nullptr, nullptr};
    case EMessageStyle::YesNoCancel: return {&LE::Yes, &LE::No, &LE::Cancel, nullptr};
    case EMessageStyle::YesNo: return {&LE::Yes, &LE::No, nullptr, nullptr};
    case EMessageStyle::AcceptDecline: return {&LE::Accept, &LE::Decline, nullptr, &LE::DoNotShowAgain};
    }
    return {};
}

// Buttons are slots, so their meaning depends on the style. In the yes/no styles the OK slot means
// Yes and the Cancel slot means No. Aux sets a result only in YesNoCancel. A ticked check box
// turns AcceptDecline's Yes into YesToAll.
EModalResult MessageBoxResult(EMessageStyle style, EMsgButton button, bool checkBoxTicked) {
    using S = EMessageStyle;
    switch (button) {
    case EMsgButton::OK:
        if (style == S::OK || style == S::OKCancel) return EModalResult::OK;
        if (style == S::YesNoCancel || style == S::YesNo) return EModalResult::Yes;
        if (style == S::AcceptDecline) return checkBoxTicked ? EModalResult::YesToAll : EModalResult::Yes;
        return EModalResult::None;
    case EMsgButton::Cancel:
        if (style == S::OKCancel) return EModalResult::Cancel;
        if (style == S::YesNoCancel || style == S::YesNo) return EModalResult::No;
        if (style == S::AcceptDecline) return EModalResult::Close;
        return EModalResult::None;
    case EMsgButton::Aux: return style == S::YesNoCancel ? EModalResult::Cancel : EModalResult::None;
    }
    return EModalResult::None;
}

// Cancel shows in every known style but OK; Aux only in YesNoCancel.
bool MessageBoxShows(EMessageStyle style, EMsgButton button) {
    if (!IsKnownMessageStyle(style)) return false;
    switch (button) {
    case EMsgButton::OK: return true;
    case EMsgButton::Cancel: return style != EMessageStyle::OK;
    case EMsgButton::Aux: return style == EMessageStyle::YesNoCancel;
    }
    return false;
}

// Division truncates toward zero, and a box wider than its owner starts left of it: owner left 100
// and width 200 with box width 300 gives 100 + (-100)/2 = 50.
TRect CentreOn(const TRect& owner, std::int32_t width, std::int32_t height) {
    return TRect{owner.Left + (owner.Width - width) / 2, owner.Top + (owner.Height - height) / 2, width,
                 height};
}

// With buttonWidth 100 this gives 400 for YesNoCancel and 300 otherwise. AcceptDecline ignores the
// buttons: a 1920 desktop gives 1440.
std::int32_t MessageBoxWidth(EMessageStyle style, std::int32_t buttonWidth, std::int32_t desktopWidth) {
    if (style == EMessageStyle::YesNoCancel) return 4 * buttonWidth;
    if (style == EMessageStyle::AcceptDecline) return desktopWidth * 3 / 4;
    return 3 * buttonWidth;
}

TMessageBoxLayout SetMessageLayout(EMessageStyle style, std::int32_t buttonWidth, std::int32_t buttonHeight,
                                   std::int32_t labelTop, std::int32_t labelHeight,
                                   std::int32_t desktopWidth) {
    const std::int32_t B = buttonWidth, H = buttonHeight;
    TMessageBoxLayout l;
    l.Width = MessageBoxWidth(style, B, desktopWidth);
    const std::int32_t W = l.Width;
    // The width W - 40 must match the width the caller wrapped labelHeight at, or the text is
    // clipped.
    l.Label = {16, labelTop, W - 40, labelHeight};
    const std::int32_t buttonTop = labelTop + labelHeight + 20;
    l.OK = {0, buttonTop, B, H};
    l.Cancel = {0, buttonTop, B, H};
    l.Aux = {0, buttonTop, B, H};
    l.Height = labelHeight + H + 80;
    // The check box stays zero-wide and hidden except in AcceptDecline, which moves it to the
    // button row and pushes the buttons one row lower.
    l.CheckBox = {0, buttonTop - 2 * H, 0, H};
    l.AuxVisible = false;
    l.CheckBoxVisible = false;
    l.CancelVisible = true;
    if (style == EMessageStyle::OK) {
        l.CancelVisible = false;
        l.OK.Left = (W - B) / 2;
    } else if (style == EMessageStyle::YesNoCancel) {
        l.AuxVisible = true;
        // Three buttons with 5 px gaps: W 400 and B 100 give OK at 45, Cancel at 150 and Aux at
        // 255.
        l.OK.Left = W / 2 - 3 * (B / 2) - 5;
        l.Cancel.Left = (W - l.Cancel.Width) / 2;
        l.Aux.Left = (l.Cancel.Width + W) / 2 + 5;
    } else if (style == EMessageStyle::AcceptDecline) {
        // This adds a row of H + 10 for the check box.
        l.Height += H + 10;
        l.CheckBox.Top = labelTop + labelHeight + 20;
        l.OK.Top = l.CheckBox.Top + H + 10;
        l.Cancel.Top = l.OK.Top;
        l.OK.Left = W / 2 - B - 5;
        l.Cancel.Left = W / 2 + 5;
        l.CheckBox.Left = l.OK.Left;
        l.CheckBox.Width = 2 * B + 10;
        l.CheckBoxVisible = true;
    } else {
        // Two buttons: OK ends 5 px left of centre, Cancel starts 5 px right of it.
        l.OK.Left = W / 2 - B - 5;
        l.Cancel.Left = W / 2 + 5;
    }
    return l;
}

TSelectLayout SetSelCntLayout(std::int32_t count, const TSelectMetrics& m) {
    TSelectLayout l;
    l.Width = 3 * m.ButtonWidth;
    const std::int32_t labelClientWidth = l.Width - 2 * m.Margin;
    // The line count is estimated as (text width + 5) / client width + 1. Width 360 and margin 7
    // give 346; text width 700 gives 705/346 = 2, so 3 lines of 13 = 39. A non-positive client
    // width falls back to one line.
    const std::int32_t labelHeight = labelClientWidth > 0
                                         ? ((m.LabelTextWidth + 5) / labelClientWidth + 1) * m.LabelTextHeight
                                         : m.LabelTextHeight;
    l.Label = {m.Margin, m.Margin, labelClientWidth, labelHeight};
    std::int32_t radioHeight = m.RadioGroupInitialHeight;
    // Each choice adds the "Gg" height plus (FontSize/8)*7. That is 7 at size 8, still 7 at 12
    // because of integer division, and 14 at 16.
    for (std::int32_t i = 0; i < count; ++i) radioHeight += m.GgTextHeight + (m.FontSize / 8) * 7;
    l.RadioGroup = {m.Margin, l.Label.Bottom() + 2 * m.Margin, labelClientWidth, radioHeight};
    l.ClientHeight = labelHeight + radioHeight + m.ButtonHeight + 34;
    const std::int32_t okTop = l.RadioGroup.Top + radioHeight + 10;
    l.OK = {m.Margin, okTop, m.ButtonWidth, m.ButtonHeight};
    l.Cancel = {l.Width - m.ButtonWidth - m.Margin, okTop, m.ButtonWidth, m.ButtonHeight};
    return l;
}

TQueryLayout SetQueryLayout(std::int32_t buttonWidth, std::int32_t buttonHeight, std::int32_t labelTop,
                            std::int32_t labelHeight, std::int32_t editHeight) {
    TQueryLayout l;
    const std::int32_t B = buttonWidth;
    l.Width = 3 * B;
    const std::int32_t W = l.Width;
    l.Label = {16, labelTop, W - 40, labelHeight};
    l.Edit = {50, l.Label.Bottom() + 20, W - 100, editHeight};
    l.OK = {W / 2 - B - 5, l.Edit.Bottom() + 20, B, buttonHeight};
    l.Cancel = {W / 2 + 5, l.OK.Top, B, buttonHeight};
    l.Height = labelHeight + editHeight + buttonHeight + 100;
    return l;
}

EModalResult QueryKeyResult(EQueryKey key, const std::string& editText) {
    // Enter on an empty edit returns None, so the dialog stays open.
    if (key == EQueryKey::Enter) return editText.empty() ? EModalResult::None : EModalResult::OK;
    if (key == EQueryKey::Escape) return EModalResult::Cancel;
    return EModalResult::None;
}

TCfgListLayout ConfigListLayout(std::int32_t alphabetWidth, std::int32_t ggHeight, std::int32_t buttonWidth,
                                std::int32_t buttonHeight, std::int32_t listTop) {
    TCfgListLayout l;
    // The list is tall enough for seven lines of "Gg".
    l.List = {0, listTop, alphabetWidth + 20, 7 * ggHeight};
    l.Width = l.List.Width + 23;
    l.Height = l.List.Height + buttonHeight + 50;
    l.OK = {(l.Width - buttonWidth) / 2, l.List.Bottom() + 6, buttonWidth, buttonHeight};
    return l;
}

std::int32_t ConfigListScrollWidth(std::int32_t widestEntryWidth) {
    return widestEntryWidth + 40;
}

TEvaluationInfoLayout EvaluationInfoLayout(std::int32_t labelWidth, std::int32_t labelHeight) {
    return {labelWidth + 20, labelHeight + 50};
}
