/*
 * Tests the dialog windows (the message box, selection dialog, input query, configuration list,
 * evaluation info and version window) by showing each one, driving it with QTest mouse clicks and
 * key presses, and checking what it returns. Geometry is compared with the rectangles that each
 * form keeps in its Layout member, and for the message box that Layout is also recomputed from
 * SetMessageLayout. Every test builds its own dialog instance. The int returned by result() is
 * turned back into EModalResult through ModalResult before it is compared.
 */
#include "DialogWindows.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "StatePrinters.h"

namespace {

// Turns a widget's position and size into the TRect used by the layout structs, so one EXPECT_EQ
// compares x, y, width and height together.
TRect Geometry(const QWidget& w) {
    return TRect{w.x(), w.y(), w.width(), w.height()};
}

// One row of the message box table: the style, the button to click, whether the "Do not show
// again" box is ticked first, and the modal result expected.
struct MessageBoxCase {
    EMessageStyle style;
    EMsgButton button;
    bool tick;
    EModalResult result;
};

// Maps the button enum to the box's widget; nullptr comes back only for a value outside the three
// listed.
QPushButton* ButtonOf(TForm_OwnMessageBox& box, EMsgButton button) {
    switch (button) {
    case EMsgButton::OK: return box.Button_OK;
    case EMsgButton::Cancel: return box.Button_Cancel;
    case EMsgButton::Aux: return box.Button_Aux;
    }
    return nullptr;
}

// Sets every caption at once to fixed texts, so only the style and the message change between
// tests.
void SetStyle(TForm_OwnMessageBox& box, EMessageStyle style, const std::string& message = "Save the list?") {
    box.SetMessage("Caption", message, style, "OK", "Cancel", "Aux", "Do not show again");
}

TEST(OwnMessageBox, EveryVisibleButtonGivesItsStylesResult) {
    // The same widget answers differently per style: under YesNoCancel, Button_Cancel gives No and
    // Button_Aux gives Cancel; under AcceptDecline a tick turns Yes into YesToAll but leaves Close
    // unchanged.
    const MessageBoxCase cases[] = {
        {EMessageStyle::OK, EMsgButton::OK, false, EModalResult::OK},
        {EMessageStyle::OKCancel, EMsgButton::OK, false, EModalResult::OK},
        {EMessageStyle::OKCancel, EMsgButton::Cancel, false, EModalResult::Cancel},
        {EMessageStyle::YesNoCancel, EMsgButton::OK, false, EModalResult::Yes},
        {EMessageStyle::YesNoCancel, EMsgButton::Cancel, false, EModalResult::No},
        {EMessageStyle::YesNoCancel, EMsgButton::Aux, false, EModalResult::Cancel},
        {EMessageStyle::YesNo, EMsgButton::OK, false, EModalResult::Yes},
        {EMessageStyle::YesNo, EMsgButton::Cancel, false, EModalResult::No},
        {EMessageStyle::AcceptDecline, EMsgButton::OK, false, EModalResult::Yes},
        {EMessageStyle::AcceptDecline, EMsgButton::OK, true, EModalResult::YesToAll},
        {EMessageStyle::AcceptDecline, EMsgButton::Cancel, false, EModalResult::Close},
        {EMessageStyle::AcceptDecline, EMsgButton::Cancel, true, EModalResult::Close},
    };
    for (const auto& tc : cases) {
        // A fresh box per case, so a tick or result from one case cannot carry into the next.
        TForm_OwnMessageBox box;
        SetStyle(box, tc.style);
        box.show();
        // The click goes 5 pixels from the left edge at half the height, the left end of the check
        // box.
        if (tc.tick)
            QTest::mouseClick(box.CheckBox_1, Qt::LeftButton, {}, QPoint(5, box.CheckBox_1->height() / 2));
        QPushButton* button = ButtonOf(box, tc.button);
        // ASSERT stops at once if the table pairs a style with a button it hides, so no click is
        // sent to a hidden widget.
        ASSERT_TRUE(button->isVisible()) << int(tc.style);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_FALSE(box.isVisible()) << int(tc.style);
        EXPECT_EQ(ModalResult(box.result()), tc.result)
            << "style " << int(tc.style) << " button " << int(tc.button);
    }
}

TEST(OwnMessageBox, ShowsTheButtonsOfItsStyleAtTheLayoutsPlaces) {
    for (EMessageStyle style : {EMessageStyle::OK, EMessageStyle::OKCancel, EMessageStyle::YesNoCancel,
                                EMessageStyle::YesNo, EMessageStyle::AcceptDecline}) {
        TForm_OwnMessageBox box;
        SetStyle(box, style);
        box.show();
        for (EMsgButton b : {EMsgButton::OK, EMsgButton::Cancel, EMsgButton::Aux})
            EXPECT_EQ(ButtonOf(box, b)->isVisible(), MessageBoxShows(style, b))
                << int(style) << " " << int(b);
        EXPECT_EQ(box.CheckBox_1->isVisible(), style == EMessageStyle::AcceptDecline) << int(style);
        const TMessageBoxLayout& l = box.Layout;
        // The layout rules, fed with the wrapped label's height.
        const TMessageBoxLayout expected =
            SetMessageLayout(style, 120, 25, 16, box.Label_Message->height(), DesktopWidth(nullptr));
        EXPECT_EQ(l.Width, expected.Width) << int(style);
        EXPECT_EQ(l.Height, expected.Height) << int(style);
        EXPECT_EQ(l.OK, expected.OK) << int(style);
        EXPECT_EQ(l.Cancel, expected.Cancel) << int(style);
        EXPECT_EQ(l.Aux, expected.Aux) << int(style);
        EXPECT_EQ(l.CheckBox, expected.CheckBox) << int(style);
        EXPECT_EQ(box.width(), l.Width) << int(style);
        // The layout's Height counts the title bar but the widget's height does not, hence the
        // subtraction.
        EXPECT_EQ(box.height(), l.Height - DialogTitleBarHeight) << int(style);
        EXPECT_EQ(Geometry(*box.Label_Message), l.Label) << int(style);
        EXPECT_EQ(Geometry(*box.Button_OK), l.OK) << int(style);
        // Rectangles of hidden widgets are not compared; only those the layout marks visible.
        if (l.CancelVisible) {
            EXPECT_EQ(Geometry(*box.Button_Cancel), l.Cancel) << int(style);
        }
        if (l.AuxVisible) {
            EXPECT_EQ(Geometry(*box.Button_Aux), l.Aux) << int(style);
        }
        if (l.CheckBoxVisible) {
            EXPECT_EQ(Geometry(*box.CheckBox_1), l.CheckBox) << int(style);
        }
        EXPECT_EQ(box.Button_OK->size(), QSize(120, 25));
        EXPECT_EQ(box.font().pointSize(), 8);
        // The message box has no close button in its title bar.
        EXPECT_FALSE(box.windowFlags() & Qt::WindowCloseButtonHint);
    }
    // OK: one button in the middle; YesNoCancel: Cancel in the middle, Yes to its left.
    TForm_OwnMessageBox one;
    // No show() here: SetMessage alone places the widgets. With a 120-wide button, x + 60 is its
    // centre, which must equal half the box width.
    SetStyle(one, EMessageStyle::OK);
    EXPECT_EQ(one.Button_OK->x() + 60, one.width() / 2);
    TForm_OwnMessageBox three;
    SetStyle(three, EMessageStyle::YesNoCancel);
    EXPECT_EQ(three.Button_Cancel->x() + 60, three.width() / 2);
    EXPECT_LT(three.Button_OK->x(), three.Button_Cancel->x());
    EXPECT_LT(three.Button_Cancel->x(), three.Button_Aux->x());
}

TEST(OwnMessageBox, ALongerMessageMakesTheBoxTallerAndKeepsTheButtons20Below) {
    TForm_OwnMessageBox shortBox, longBox;
    SetStyle(shortBox, EMessageStyle::OKCancel, "One line.");
    // A 400-character run with spaces at 50 and 120 plus an explicit newline, so the label wraps
    // over several lines, while "One line." stays short.
    SetStyle(longBox, EMessageStyle::OKCancel,
             std::string(400, 'x').replace(50, 1, " ").replace(120, 1, " ") + "\nand one more line");
    const int grown = longBox.Label_Message->height() - shortBox.Label_Message->height();
    EXPECT_GT(grown, 0);
    // All of the label's growth goes into the box height, with no other part changing.
    EXPECT_EQ(longBox.height() - shortBox.height(), grown);
    // The buttons sit 20 pixels below the label's bottom edge, whatever its height.
    EXPECT_EQ(longBox.Button_OK->y(), longBox.Label_Message->y() + longBox.Label_Message->height() + 20);
    // The label holds the whole wrapped text.
    EXPECT_GE(longBox.Label_Message->height(),
              longBox.Label_Message->heightForWidth(longBox.Label_Message->width()));
}

TEST(OwnMessageBox, EscapeAnswersNothingAClosingWindowCancels) {
    TForm_OwnMessageBox box;
    SetStyle(box, EMessageStyle::YesNo);
    box.show();
    // Escape is ignored by this box, while closing the window records Cancel.
    QTest::keyClick(&box, Qt::Key_Escape);
    EXPECT_TRUE(box.isVisible());
    box.close();
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(ModalResult(box.result()), EModalResult::Cancel);
}

// Enter clicks the focused button, and in the selection and configuration list OK when the
// focus is elsewhere; Escape cancels the selection and the list, never the message box.
TEST(DialogKeys, EnterClicksTheFocusedButtonOrOK) {
    // Enter clicks whichever button has focus, so the same YesNo box gives Yes or No depending on
    // focus.
    for (const auto& [style, focusCancel, result] :
         {std::tuple{EMessageStyle::YesNo, false, EModalResult::Yes},
          std::tuple{EMessageStyle::YesNo, true, EModalResult::No},
          std::tuple{EMessageStyle::OKCancel, false, EModalResult::OK}}) {
        TForm_OwnMessageBox box;
        SetStyle(box, style);
        box.show();
        QPushButton* focus = focusCancel ? box.Button_Cancel : box.Button_OK;
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Return);
        EXPECT_FALSE(box.isVisible()) << int(style);
        EXPECT_EQ(ModalResult(box.result()), result) << int(style) << " " << focusCancel;
    }

    TForm_Select select;
    select.SetSelCnt({"From the reader", "From a file"});
    select.SetItemIndex(1);
    select.show();
    select.Radios[1]->setFocus();
    // Enter on a focused radio button accepts the dialog and keeps the chosen index 1.
    QTest::keyClick(select.Radios[1], Qt::Key_Return);
    EXPECT_EQ(ModalResult(select.result()), EModalResult::OK);
    EXPECT_EQ(select.ItemIndex(), 1);
    // The same instance is shown again; each new answer replaces the previous result.
    select.show();
    select.Button_Cancel->setFocus();
    // Key_Enter, the keypad key, acts on the focused Cancel like Return does.
    QTest::keyClick(select.Button_Cancel, Qt::Key_Enter);
    EXPECT_EQ(ModalResult(select.result()), EModalResult::Cancel);
    select.show();
    QTest::keyClick(select.Radios[0], Qt::Key_Escape);
    EXPECT_FALSE(select.isVisible());
    EXPECT_EQ(ModalResult(select.result()), EModalResult::Cancel);

    TForm_TestCfgList list;
    list.Fill({"List of configurations", "OK", {"CRP - L0001", "HbA1c - L0002"}});
    list.show();
    list.ListBox_Cfg->setFocus();
    // With no row chosen, Return leaves the list open; after setCurrentRow(1) the same key accepts
    // with OK.
    QTest::keyClick(list.ListBox_Cfg, Qt::Key_Return);
    EXPECT_TRUE(list.isVisible()) << "nothing chosen yet";
    list.ListBox_Cfg->setCurrentRow(1);
    QTest::keyClick(list.ListBox_Cfg, Qt::Key_Return);
    EXPECT_FALSE(list.isVisible());
    EXPECT_EQ(ModalResult(list.result()), EModalResult::OK);
    EXPECT_EQ(list.ItemIndex(), 1);
}

TEST(SelectDialog, LayoutAndChoice) {
    TForm_Select dialog;
    dialog.Label_Select->setText("Which test configuration is to be used for the measurement?");
    dialog.SetSelCnt({"From the reader", "From an RFID tag", "From a file"});
    dialog.SetItemIndex(1);
    dialog.show();
    // SelectionCnt follows the number of strings handed to SetSelCnt.
    EXPECT_EQ(dialog.SelectionCnt, 3);
    EXPECT_EQ(dialog.width(), 360);
    EXPECT_EQ(dialog.height(), dialog.Layout.ClientHeight);
    EXPECT_EQ(Geometry(*dialog.Label_Select), dialog.Layout.Label);
    EXPECT_EQ(Geometry(*dialog.RadioGroup_Select), dialog.Layout.RadioGroup);
    EXPECT_EQ(Geometry(*dialog.Button_OK), dialog.Layout.OK);
    EXPECT_EQ(Geometry(*dialog.Button_Cancel), dialog.Layout.Cancel);
    // The Cancel button ends 7 pixels from the dialog's right edge at a fixed width of 360.
    EXPECT_EQ(dialog.Button_Cancel->x() + dialog.Button_Cancel->width() + 7, dialog.width());
    // Every choice fits inside the group.
    for (QRadioButton* radio : dialog.Radios)
        EXPECT_LE(radio->y() + radio->height(), dialog.RadioGroup_Select->height());
    EXPECT_EQ(dialog.ItemIndex(), 1);

    // The click hits the radio 6 pixels from its left edge at half its height.
    QTest::mouseClick(dialog.Radios[2], Qt::LeftButton, {}, QPoint(6, dialog.Radios[2]->height() / 2));
    QTest::mouseClick(dialog.Button_OK, Qt::LeftButton);
    EXPECT_EQ(ModalResult(dialog.result()), EModalResult::OK);
    EXPECT_EQ(dialog.ItemIndex(), 2);

    // Filling again replaces the choices.
    dialog.SetSelCnt({"a", "b"});
    // Refilling rebuilds the radios and drops the old choice, so ItemIndex falls back to -1.
    EXPECT_EQ(dialog.Radios.size(), 2u);
    EXPECT_EQ(dialog.ItemIndex(), -1);
    dialog.show();
    QTest::mouseClick(dialog.Button_Cancel, Qt::LeftButton);
    EXPECT_EQ(ModalResult(dialog.result()), EModalResult::Cancel);
    dialog.show();
    // Closing the window without a button also records Cancel.
    dialog.close();
    EXPECT_EQ(ModalResult(dialog.result()), EModalResult::Cancel);
}

TEST(InputQuery, LayoutTypingEnablesOKAndKeys) {
    TForm_InputQuery dialog;
    // The final true argument is what PromptTouchKeyboard reports below.
    dialog.SetQuery("Comment", "Enter a comment for the entry:", "OK", "Cancel", true);
    // OK is disabled by hand first so that typing can be seen to enable it.
    dialog.Button_OK->setEnabled(false);
    dialog.show();
    EXPECT_TRUE(dialog.PromptTouchKeyboard);
    EXPECT_EQ(dialog.width(), dialog.Layout.Width);
    EXPECT_EQ(dialog.height(), dialog.Layout.Height - DialogTitleBarHeight);
    EXPECT_EQ(Geometry(*dialog.Label_InputQuery), dialog.Layout.Label);
    EXPECT_EQ(Geometry(*dialog.Edit_Input), dialog.Layout.Edit);
    EXPECT_EQ(Geometry(*dialog.Button_OK), dialog.Layout.OK);
    EXPECT_EQ(Geometry(*dialog.Button_Cancel), dialog.Layout.Cancel);

    // Enter with an empty edit does nothing.
    QTest::keyClick(dialog.Edit_Input, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    QTest::keyClicks(dialog.Edit_Input, "ab");
    EXPECT_TRUE(dialog.Button_OK->isEnabled());
    dialog.Edit_Input->clear();
    // Once enabled, OK stays enabled when the edit is emptied again.
    EXPECT_TRUE(dialog.Button_OK->isEnabled()) << "emptying the edit keeps OK enabled";
    QTest::keyClicks(dialog.Edit_Input, "x");
    QTest::keyClick(dialog.Edit_Input, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(ModalResult(dialog.result()), EModalResult::OK);

    dialog.show();
    QTest::keyClick(dialog.Edit_Input, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(ModalResult(dialog.result()), EModalResult::Cancel);

    // Enter on a focused Cancel button is still the dialog's Enter, not a click.
    dialog.show();
    dialog.Button_Cancel->setFocus();
    QTest::keyClick(dialog.Button_Cancel, Qt::Key_Return);
    // Even with Cancel focused, Return accepts the query with OK.
    EXPECT_EQ(ModalResult(dialog.result()), EModalResult::OK);
}

TEST(ConfigList, OKOnlyWithAnItemAndTheLayout) {
    TForm_TestCfgList dialog;
    dialog.Fill({"List of configurations", "OK", {"CRP - L0001", "HbA1c - L0002"}});
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "List of configurations");
    // OK stays disabled until an item is chosen.
    EXPECT_FALSE(dialog.Button_OK->isEnabled());
    EXPECT_EQ(dialog.width(), dialog.Layout.Width);
    EXPECT_EQ(dialog.height(), dialog.Layout.Height);
    EXPECT_EQ(dialog.ListBox_Cfg->size(), QSize(dialog.Layout.List.Width, dialog.Layout.List.Height));
    EXPECT_EQ(Geometry(*dialog.Button_OK), dialog.Layout.OK);

    QWidget* view = dialog.ListBox_Cfg->viewport();
    // The click goes to the centre of the second item's rectangle in the viewport, which selects
    // row 1.
    const QRect second = dialog.ListBox_Cfg->visualItemRect(dialog.ListBox_Cfg->item(1));
    QTest::mouseClick(view, Qt::LeftButton, {}, second.center());
    EXPECT_TRUE(dialog.Button_OK->isEnabled());
    EXPECT_EQ(dialog.ItemIndex(), 1);
    // A click below the last item takes the choice back.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(5, view->height() - 3));
    EXPECT_FALSE(dialog.Button_OK->isEnabled());
    EXPECT_EQ(dialog.ItemIndex(), -1);

    QTest::mouseClick(view, Qt::LeftButton, {},
                      dialog.ListBox_Cfg->visualItemRect(dialog.ListBox_Cfg->item(0)).center());
    QTest::mouseClick(dialog.Button_OK, Qt::LeftButton);
    EXPECT_EQ(ModalResult(dialog.result()), EModalResult::OK);
    EXPECT_EQ(dialog.ItemIndex(), 0);
}

TEST(ConfigList, ScrollsSidewaysToTheWidestEntryPlus40) {
    const std::string wide = "A test configuration with a very long name indeed - LOT-2026-0001-XYZ";
    TForm_TestCfgList dialog;
    dialog.Fill({"List of configurations", "OK", {"CRP - L0001", wide}});
    dialog.show();
    // The width is measured with the dialog's own font, the same one the list uses for its
    // entries.
    const int widest = QFontMetrics(dialog.font()).horizontalAdvance(QString::fromStdString(wide));
    QListWidget* list = dialog.ListBox_Cfg;
    // The entry must be wider than the viewport, otherwise there is nothing to scroll and the next
    // check proves nothing.
    ASSERT_GT(widest, list->viewport()->width());
    // The scroll range plus the visible width equals the widest entry plus 40, a margin of 40
    // pixels past its end.
    EXPECT_EQ(list->horizontalScrollBar()->maximum() + list->viewport()->width(), widest + 40);
    // Short entries leave nothing to scroll.
    dialog.Fill({"List of configurations", "OK", {"CRP - L0001"}});
    // qWaitFor polls for up to 5 s, so the range may shrink some time after the refill rather than
    // at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->horizontalScrollBar()->maximum() == 0; }, 5000));
}

TEST(EvaluationInfo, SizedAroundIts14PointLabel) {
    TForm_EvaluationInfo window;
    window.SetLabelText("Place the test card into the reader");
    EXPECT_EQ(window.Label_InfoText->font().pointSize(), 14);
    // The window keeps 20 pixels of width and 50 of height around the label.
    EXPECT_EQ(window.width(), window.Label_InfoText->width() + 20);
    EXPECT_EQ(window.height(), window.Label_InfoText->height() + 50);
    EXPECT_FALSE(window.isModal());
    EXPECT_FALSE(window.windowFlags() & Qt::WindowCloseButtonHint);
    const int firstWidth = window.width();
    window.SetLabelText("Evaluating");
    // Each SetLabelText resizes the window to the new text, so a shorter text gives a narrower
    // window.
    EXPECT_LT(window.width(), firstWidth);
}

TEST(VersionWindow, LooksAndLogo) {
    QTemporaryDir dir;
    const QString logo = dir.filePath("logo.png");
    // A 300 x 60 red picture, written to a temporary directory that is removed with dir.
    QImage picture(300, 60, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(logo));

    TForm_Info info;
    info.SetInfo({"Vexo Data Reader", "Clinic Nord", logo.toStdString(), "V1.5.063", "Close"});
    info.show();
    EXPECT_TRUE(info.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_NEAR(info.windowOpacity(), 230.0 / 255.0, 0.01);
    EXPECT_EQ(info.palette().color(QPalette::Window), QColor(166, 202, 240));
    EXPECT_TRUE(info.Label_ProgName->font().bold());
    EXPECT_TRUE(info.Label_ProgName->font().underline());
    EXPECT_GT(info.Label_ProgName->font().pointSize(), 8);
    EXPECT_TRUE(info.Label_Customer->font().bold());
    EXPECT_EQ(info.Label_Version->text(), "V1.5.063");
    EXPECT_EQ(info.Button_close->text(), "Close");
    ASSERT_TRUE(info.Image_Logo->isVisible());
    // Scaled proportionally into 150 x 60.
    EXPECT_EQ(info.Image_Logo->pixmap().size(), QSize(150, 30));
    // From top to bottom, all centred.
    const int middle = info.width() / 2;
    for (QWidget* w :
         std::initializer_list<QWidget*>{info.Label_ProgName, info.Image_Logo, info.Label_Customer,
                                         info.Label_Version, info.Button_close})
        EXPECT_NEAR(w->x() + w->width() / 2, middle, 1);
    EXPECT_LT(info.Label_ProgName->y(), info.Image_Logo->y());
    EXPECT_LT(info.Label_Version->y(), info.Button_close->y());

    QTest::mouseClick(info.Button_close, Qt::LeftButton);
    EXPECT_EQ(ModalResult(info.result()), EModalResult::OK);

    // The program's default logo file is a TIFF picture.
    const QString tiff = dir.filePath("logo.tif");
    ASSERT_TRUE(picture.save(tiff, "TIFF"));
    info.updateLogo(tiff.toStdString());
    // isVisibleTo is used because the Close click has hidden the window, so plain isVisible would
    // be false.
    ASSERT_TRUE(info.Image_Logo->isVisibleTo(&info));
    EXPECT_EQ(info.Image_Logo->pixmap().size(), QSize(150, 30));

    // A missing file and an empty path both hide the logo.
    for (const QString& bad : {dir.filePath("missing.png"), QString()}) {
        info.updateLogo(bad.toStdString());
        EXPECT_FALSE(info.Image_Logo->isVisibleTo(&info)) << bad.toStdString();
    }
    QFile broken(dir.filePath("broken.png"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    // A file holding text instead of picture data also hides the logo.
    info.updateLogo(broken.fileName().toStdString());
    EXPECT_FALSE(info.Image_Logo->isVisibleTo(&info));
}

} // namespace
