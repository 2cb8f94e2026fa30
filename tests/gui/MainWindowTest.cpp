// The main window over a real form: the form's state reaches the widgets, the
// widgets' input reaches the form's state and handlers.
#include "MainWindow.h"

#include <filesystem>

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>

#include "GuiFormSandbox.h"
#include "GuiTest.h"
#include "LineImagePainter.h"
#include "ProfileGeometry.h"
#include "SimSerialPort.h"

using vexo::platform::ComPortDisplayName;

namespace {

// Converts the widget's position and size into a TRect so it can be compared with a form control's
// Bounds.
TRect Geometry(const QWidget& w) {
    return TRect{w.x(), w.y(), w.width(), w.height()};
}

// Each test gets a fresh sandbox with its own folders; each test calls Start itself, after any
// changes to Env.
class MainWindowTest : public ::testing::Test {
protected:
    TGuiFormSandbox box;
};

TEST_F(MainWindowTest, BuildsFromAFreshConfigurationFolder) {
    TMainWindow& w = box.Start();
    TForm_Main& f = *box.Form;
    // A program folder the user may write to keeps the settings beside the program.
    EXPECT_TRUE(std::filesystem::exists(box.App + "/DRConfig.ini"));
    // Caption and MinHeight come from the form; the window only copies them.
    EXPECT_EQ(w.windowTitle().toStdString(), f.Caption);
    EXPECT_EQ(w.minimumHeight(), f.MinHeight);
    EXPECT_EQ(w.StatusBar->PanelTexts()[0], "disconnected");
    EXPECT_EQ(w.Button_Open->text(), "Connect");

    QStringList menus;
    for (QAction* a : w.menuBar()->actions()) menus << a->text();
    EXPECT_EQ(menus, (QStringList{"Menu", "Setup", "Language", "Info"}));
    // The action exists even though the sandbox has no library; it is only hidden.
    ASSERT_NE(w.Action(f.Menu_FTDIDirect), nullptr);
    EXPECT_FALSE(w.Action(f.Menu_FTDIDirect)->isVisible());
    EXPECT_TRUE(w.Action(f.Menu_AutoConnect)->isChecked());
    EXPECT_FALSE(w.Action(f.Menu_SaveFile)->isEnabled());
    EXPECT_FALSE(w.Button_Save->isEnabled());
    EXPECT_FALSE(w.Button_ReadData->isEnabled());
    EXPECT_EQ(w.Action(f.Menu_SaveFile)->text(), "Save data to file  Ctrl+S");

    // COM mode: the COM and baud boxes, not the FTDI box.
    EXPECT_TRUE(w.ComboBox_Com->isVisible());
    EXPECT_TRUE(w.ComboBox_Baud->isVisible());
    EXPECT_FALSE(w.ComboBox_FTDIDevice->isVisible());
    // The baud box is filled with 14 rates and starts at 38400.
    EXPECT_EQ(w.ComboBox_Baud->count(), 14);
    EXPECT_EQ(w.ComboBox_Baud->currentText(), "38400");

    // The buttons where the form puts them, 3 apart; the views 29 below their top.
    EXPECT_EQ(Geometry(*w.Button_ReadData), f.Button_ReadData.Bounds);
    // For example, with the read button at x 8 and 100 wide, the instant-measure button starts at
    // x 111.
    EXPECT_EQ(w.Button_InstantMeasure->x(), w.Button_ReadData->x() + w.Button_ReadData->width() + 3);
    EXPECT_EQ(w.Button_ReadData->height(), 25);
    EXPECT_EQ(w.ListView_Measurements->y(), w.Button_ReadData->y() + 29);
    EXPECT_EQ(w.ListView_Results->y(), w.ListView_Measurements->y());
    // 6 : 4 of the window's width, as the form's resize rule places them.
    const int windowWidth = w.Client->width() + WindowFrameWidth;
    EXPECT_EQ(Geometry(*w.ListView_Measurements), f.ListView_Measurements.Bounds);
    EXPECT_EQ(Geometry(*w.ListView_Results), f.ListView_Results.Bounds);
    EXPECT_EQ(w.ListView_Measurements->width(), (windowWidth - 20) * 6 / 10);
    EXPECT_EQ(w.ListView_Results->x(), w.ListView_Measurements->width() + 8);
    EXPECT_EQ(w.ListView_Results->width(), (windowWidth - 20) * 4 / 10 - 10);
    // The first column gets a sixth of the view's width: 98 for a 588-wide view.
    EXPECT_EQ(f.ListView_Measurements.Columns[0].Width, w.ListView_Measurements->width() / 6);
    // A 4 px gap separates the views from the 20 px status bar, which ends at the client's bottom
    // edge.
    EXPECT_EQ(w.ListView_Measurements->y() + w.ListView_Measurements->height() + 4, w.StatusBar->y());
    EXPECT_EQ(w.StatusBar->height(), 20);
    EXPECT_EQ(w.StatusBar->y() + w.StatusBar->height(), w.Client->height());
    EXPECT_EQ(w.ListView_Measurements->model()->columnCount(), 6);
    // The FW label spans the two picker frames.
    EXPECT_EQ(w.Label_FWDisplay->x(), w.Panel_Date->x());
    EXPECT_EQ(w.Label_FWDisplay->x() + w.Label_FWDisplay->width(), w.Panel_Time->x() + w.Panel_Time->width());
    EXPECT_FALSE(w.DTP_SetDate->isEnabled());
    // The pickers accept years 2000 to 2099 and start at the sandbox's fixed Now, because nothing
    // is connected.
    EXPECT_EQ(w.DTP_SetDate->minimumDate(), QDate(2000, 1, 1));
    EXPECT_EQ(w.DTP_SetDate->maximumDate(), QDate(2099, 12, 31));
    EXPECT_EQ(w.DTP_SetDate->date(), QDate(2026, 5, 20));
    EXPECT_EQ(w.DTP_SetTime->time(), QTime(10, 0, 0));
}

// Every field is set directly on the form, and then one Render must copy all of them into the
// widgets.
TEST_F(MainWindowTest, FormStateReachesTheWidgets) {
    TMainWindow& w = box.Start();
    TForm_Main& f = *box.Form;
    f.Button_ReadData.Enabled = true;
    f.Button_ReadData.Caption = "Read";
    f.Button_ReadData.Hint = "Reads the reader's database.";
    f.ShowHints = true;
    // Colours are read as 0xRRGGBB: 0x008000 gives (0,128,0) and 0xC0C000 gives (192,192,0).
    f.Panel_Date.Color = 0x008000;
    f.Panel_Time.Color = 0xC0C000;
    // Select(1) picks the second item, so the combo box must show rfcomm3.
    f.ComboBox_Com.Items = {{"rfcomm0", 0}, {"rfcomm3", 3}};
    f.ComboBox_Com.Select(1);
    f.Label_FWDisplay.Caption = "SN 1234 / FW 2.10";
    f.DTP_SetDate.Value = EncodeDateTime(2031, 12, 24, 23, 59, 58);
    // Both pickers get the same value; the date picker must show only its date part and the time
    // picker only its time part.
    f.DTP_SetTime.Value = f.DTP_SetDate.Value;
    f.StatusBar.Panels[0].Text = "Receiving data";
    f.ProgressBar.Visible = true;
    f.ProgressBar.Position = 30;
    f.Menu_ShutDownOnClose.Checked = true;
    f.Menu_FormatDB.Enabled = true;
    // 100000 rows are served by the cell callback below rather than stored in the view.
    f.ListView_Measurements.ItemCount = 100000;
    // The form's Down arrow is expected to show up as Qt::AscendingOrder in the header.
    f.ListView_Measurements.Columns[2].Arrow = ESortArrow::Down;
    f.ListView_Measurements.Columns[1].Width = 133;
    f.ListView_Measurements.ItemIndex = 5;
    int asked = 0;
    // The callback counts how often the view asks for a cell and answers with "row:column".
    w.SetCellText(
        [&](std::int32_t row, std::int32_t column) {
            ++asked;
            return std::to_string(row) + ":" + std::to_string(column);
        },
        nullptr);
    w.Render();

    EXPECT_TRUE(w.Button_ReadData->isEnabled());
    EXPECT_EQ(w.Button_ReadData->text(), "Read");
    EXPECT_EQ(w.Button_ReadData->toolTip(), "Reads the reader's database.");
    EXPECT_EQ(w.Panel_Date->Color(), QColor(0, 128, 0));
    EXPECT_EQ(w.Panel_Time->Color(), QColor(192, 192, 0));
    EXPECT_EQ(w.ComboBox_Com->count(), 2);
    EXPECT_EQ(w.ComboBox_Com->currentText(), "rfcomm3");
    EXPECT_EQ(w.Label_FWDisplay->text(), "SN 1234 / FW 2.10");
    EXPECT_EQ(w.DTP_SetDate->date(), QDate(2031, 12, 24));
    EXPECT_EQ(w.DTP_SetTime->time(), QTime(23, 59, 58));
    EXPECT_EQ(w.StatusBar->PanelTexts()[0], "Receiving data");
    EXPECT_TRUE(w.StatusBar->ProgressBar()->isVisible());
    EXPECT_EQ(w.StatusBar->ProgressBar()->value(), 30);
    EXPECT_TRUE(w.Action(f.Menu_ShutDownOnClose)->isChecked());
    EXPECT_TRUE(w.Action(f.Menu_FormatDB)->isEnabled());

    QTreeView* view = w.ListView_Measurements;
    EXPECT_EQ(view->model()->rowCount(), 100000);
    EXPECT_EQ(view->currentIndex().row(), 5);
    EXPECT_TRUE(view->header()->isSortIndicatorShown());
    EXPECT_EQ(view->header()->sortIndicatorSection(), 2);
    EXPECT_EQ(view->header()->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(view->header()->sectionSize(1), 133);
    // Only the rows on screen are asked for.
    view->grab();
    EXPECT_GT(asked, 0);
    EXPECT_LT(asked, 6 * 200);
    // Reading the last row directly still goes through the callback.
    EXPECT_EQ(view->model()->index(99999, 3).data().toString(), "99999:3");

    // The selection goes back: no sort arrow, another row, fewer rows.
    f.ListView_Measurements.Columns[2].Arrow = ESortArrow::None;
    f.ListView_Measurements.ItemCount = 3;
    f.ListView_Measurements.ItemIndex = -1;
    w.Render();
    EXPECT_FALSE(view->header()->isSortIndicatorShown());
    EXPECT_EQ(view->model()->rowCount(), 3);
    EXPECT_FALSE(view->currentIndex().isValid());
}

TEST_F(MainWindowTest, InputReachesTheFormsStateAndHandlers) {
    TMainWindow& w = box.Start();
    TForm_Main& f = *box.Form;

    // Menu items run their handlers; the ticks follow the form.
    EXPECT_FALSE(f.ShutDownOnClose);
    w.Action(f.Menu_ShutDownOnClose)->trigger();
    EXPECT_TRUE(f.ShutDownOnClose);
    EXPECT_TRUE(w.Action(f.Menu_ShutDownOnClose)->isChecked());
    w.Action(f.Menu_AddToExisting)->trigger();
    EXPECT_EQ(f.AddDataBehaviour, AlwaysAdd);
    EXPECT_TRUE(w.Action(f.Menu_AddToExisting)->isChecked());
    EXPECT_FALSE(w.Action(f.Menu_AlwaysAsk)->isChecked());
    // The choice is written to the settings file at once, not only when the program closes.
    EXPECT_EQ(f.ConfigFile->GetVal("Setup", "AddDataBehaviour"), "Add");
    w.Action(f.Menu_LoadLastSavedOnStart)->trigger();
    EXPECT_TRUE(f.Menu_LoadLastSavedOnStart.Checked);
    w.Action(f.Menu_AutoConnect)->trigger();
    // Auto connect starts checked, so one trigger turns it off.
    EXPECT_FALSE(f.autoConnect);
    EXPECT_FALSE(w.Action(f.Menu_AutoConnect)->isChecked());
    w.Action(f.Menu_ImgPosLeft)->trigger();
    EXPECT_EQ(f.ImagePosition, SLeft);
    EXPECT_TRUE(w.Action(f.Menu_ImgPosLeft)->isChecked());
    EXPECT_FALSE(w.Action(f.Menu_ImgPosRight)->isChecked());

    // The version window: VersionWindowOpen while it is open, the status before afterwards.
    const EStatus before = f.State.Current;
    EStatus during = EStatus::Ready;
    // WhenModal arms a handler for the next modal window. The trigger below blocks in that
    // window's loop until the close click, so during is captured while the version window is still
    // open.
    WhenModal([&](QWidget* modal) {
        during = f.State.Current;
        auto* info = dynamic_cast<TForm_Info*>(modal);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->Label_Version->text().toStdString(), f.VERSION_STRING);
        QTest::mouseClick(info->Button_close, Qt::LeftButton);
    });
    w.Action(f.SubMenu_Version)->trigger();
    EXPECT_EQ(during, EStatus::VersionWindowOpen);
    EXPECT_EQ(f.State.Current, before);

    // What the user picks goes into the form's controls.
    w.ComboBox_Baud->setCurrentIndex(w.ComboBox_Baud->findText("9600"));
    // The index change alone reaches the form; no Render is needed for it.
    EXPECT_EQ(f.ComboBox_Baud.Text, "9600");
    w.DTP_SetDate->setDate(QDate(2030, 1, 2));
    EXPECT_EQ(ToQDateTime(f.DTP_SetDate.Value).date(), QDate(2030, 1, 2));
}

// The three IDs are added out of order, so a sort in the form has something to reorder.
TEST_F(MainWindowTest, TheListSelectsSortsCommentsAndDeletesThroughTheForm) {
    TMainWindow& w = box.Start();
    TForm_Main& f = *box.Form;
    for (const char* id : {"T-3", "T-1", "T-2"}) {
        auto entry = std::make_unique<TMeasureSet>();
        entry->TestID = id;
        entry->TestName = "CRP";
        f.MeasureList.push_back(std::move(entry));
    }
    f.RefreshMeasureList();
    w.Render();
    QTreeView* view = w.ListView_Measurements;
    ASSERT_EQ(view->model()->rowCount(), 3);
    // The cells come from the form.
    const std::vector<std::string> first = f.ListView_MeasurementsData(0);
    for (int c = 0; c < view->model()->columnCount(); ++c)
        EXPECT_EQ(view->model()->index(0, c).data().toString().toStdString(), first[c]) << c;
    // Save becomes available as soon as the list is no longer empty.
    EXPECT_TRUE(w.Button_Save->isEnabled());

    // A click on a row selects it in the form.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(1, 0)).center());
    EXPECT_EQ(f.ListView_Measurements.ItemIndex, 1);

    // A header click sorts in the form; the arrow shows where the form has it.
    QHeaderView* header = view->header();
    // The click lands 5 px into column 0's header. The sorted column is then read back from the
    // form instead of being assumed.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
    int arrowColumn = -1;
    for (std::size_t i = 0; i < f.ListView_Measurements.Columns.size(); ++i)
        if (f.ListView_Measurements.Columns[i].Arrow != ESortArrow::None) arrowColumn = int(i);
    ASSERT_GE(arrowColumn, 0);
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), arrowColumn);
    // After the sort, the view's current row still follows the form's ItemIndex.
    EXPECT_EQ(view->currentIndex().row(), f.ListView_Measurements.ItemIndex);

    // The context menu's comment item: the input dialog, and the comment lands on the entry.
    view->setCurrentIndex(view->model()->index(0, 0));
    TMeasureSet* commented = f.MeasureList[0].get();
    // The popup handler arms the modal handler before it picks the first item, so the input dialog
    // that opens is answered at once.
    WhenPopup([&](QWidget* popup) {
        auto* menu = dynamic_cast<QMenu*>(popup);
        ASSERT_NE(menu, nullptr);
        // The menu must have exactly two items: the comment item first and the delete item second.
        ASSERT_EQ(menu->actions().size(), 2);
        EXPECT_EQ(menu->actions()[0]->text().toStdString(), f.AddComment.Caption);
        WhenModal([&](QWidget* modal) {
            auto* query = dynamic_cast<TForm_InputQuery*>(modal);
            ASSERT_NE(query, nullptr);
            query->Edit_Input->setText("haemolytic");
            QTest::mouseClick(query->Button_OK, Qt::LeftButton);
        });
        menu->setActiveAction(menu->actions()[0]);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    // The signal is emitted directly, which opens the same menu a right click would.
    emit view->customContextMenuRequested(view->visualRect(view->model()->index(0, 0)).center());
    EXPECT_EQ(commented->UserComment, "haemolytic");

    // Deleting asks with Yes and No; Yes removes the entry from the form and the view.
    WhenPopup([&](QWidget* popup) {
        auto* menu = dynamic_cast<QMenu*>(popup);
        ASSERT_NE(menu, nullptr);
        WhenModal([&](QWidget* modal) {
            auto* box = dynamic_cast<TForm_OwnMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->MsgType, EMessageStyle::YesNo);
            QTest::mouseClick(box->Button_OK, Qt::LeftButton);
        });
        menu->setActiveAction(menu->actions()[1]);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    // Row 0 is still selected from the comment step, so the menu appears and Yes deletes that
    // entry; afterwards neither the form nor the view has a selection.
    emit view->customContextMenuRequested(QPoint(5, 5));
    EXPECT_EQ(f.MeasureList.size(), 2u);
    EXPECT_EQ(view->model()->rowCount(), 2);
    EXPECT_EQ(f.ListView_Measurements.ItemIndex, -1);
    EXPECT_FALSE(view->currentIndex().isValid());

    // Without a selection the context menu stays away.
    bool shown = false;
    // WhenPopup returns its polling timer. It is deleted after 30 ms so it cannot fire on a popup
    // that belongs to later code.
    QTimer* poll = WhenPopup([&](QWidget* popup) {
        shown = true;
        popup->close();
    });
    emit view->customContextMenuRequested(QPoint(5, 5));
    QTest::qWait(30);
    delete poll;
    EXPECT_FALSE(shown);
}

TEST_F(MainWindowTest, TheSelectedEntrysProfileIsDrawnWithItsMarkersWhereTheGeometrySays) {
    TMainWindow& w = box.Start();
    TForm_Main& f = *box.Form;
    // A dark line (a dip) between two bright shoulders, found by the reader at its centre.
    auto entry = std::make_unique<TMeasureSet>();
    entry->TestID = "P-1";
    // 120 samples at 200, with samples 46 to 54 (nine samples) dropped to 40. This matches the
    // line's centre of 50 and width of 9 given below.
    entry->ImageData.assign(120, 200);
    for (int i = 46; i <= 54; ++i) entry->ImageData[i] = 40;
    entry->MeasureResult.Results.Line[0].CenterPositionAbsolut = 50;
    entry->MeasureResult.Results.Line[0].Width = 9;
    entry->MeasureResult.LineCount = 1;
    f.MeasureList.push_back(std::move(entry));
    f.RefreshMeasureList();
    // The image position is set before selecting, and the view must stay hidden until an entry
    // with image data is selected.
    f.ImagePosition = SRight;
    w.Render();
    ASSERT_FALSE(w.LineImageView->isVisible());
    f.SelectMeasurement(0);
    ASSERT_TRUE(f.DrawImage);
    ASSERT_TRUE(w.LineImageView->isVisible());

    // Under the results view; the results view shortened, the measurements view full height.
    EXPECT_EQ(w.LineImageView->x(), w.ListView_Results->x());
    EXPECT_EQ(w.LineImageView->y(), w.ListView_Results->y() + w.ListView_Results->height() + 6);
    EXPECT_EQ(w.ListView_Measurements->y() + w.ListView_Measurements->height() + 4, w.StatusBar->y());
    EXPECT_LT(w.ListView_Results->height(), w.ListView_Measurements->height());
    EXPECT_LE(w.LineImageView->y() + w.LineImageView->height(), w.StatusBar->y());

    // The pixmap has a 1 px black frame, so the geometry is computed for its inner width, which is
    // the pixmap width minus 2.
    const QImage shot = w.LineImageView->pixmap().toImage();
    ASSERT_EQ(shot.height(), 260);
    const TProfileGeometry g =
        ProfileGeometry(f.MeasureList[0]->ImageData, f.MeasureList[0]->MeasureResult, shot.width() - 2);
    ASSERT_EQ(g.Markers.size(), 1u);
    const TLineMarker& m = g.Markers[0];
    // Picture pixels sit one pixel inside the black frame.
    auto at = [&](int x, int y) { return shot.pixelColor(x + 1, y + 1); };
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(at(2, 2), QColor(Qt::black)) << "background";
    EXPECT_EQ(at(m.LeftX, 5), QColor(255, 255, 0)) << "left yellow line";
    EXPECT_EQ(at(m.RightX, 5), QColor(255, 255, 0)) << "right yellow line";
    // The marker fills the dip between the base line (y 56) and the profile (y 216).
    EXPECT_EQ(at((m.LeftX + m.RightX) / 2, 130), QColor(0, 0, 255)) << "marker in the dip";
    EXPECT_EQ(at((m.LeftX + m.RightX) / 2, 240), QColor(128, 128, 128)) << "profile under the dip";
    // A sample of 200 puts the profile's top at 256 - 200 = 56. At y 61 the point is 5 px inside
    // the grey fill, and at y 51 it is 5 px above it, on the black background.
    EXPECT_EQ(at(10, 256 - 200 + 5), QColor(128, 128, 128)) << "profile filling";
    EXPECT_EQ(at(10, 256 - 200 - 5), QColor(Qt::black)) << "above the profile";

    // A live resize stretches the picture drawn before; 200 ms after the last resize it is drawn 1:1.
    const QImage before = PaintLineImage(g);
    // Of the 120 px added to the window, the results view, and with it the picture, gets 120 * 4 /
    // 10 = 48.
    w.resize(w.width() + 120, w.height());
    const QImage stretched = w.LineImageView->pixmap().toImage();
    ASSERT_EQ(stretched.width(), shot.width() + 48) << "the results view takes 4 of 10 parts";
    // Right after the resize, the picture is the old image stretched to the new width rather than
    // a new painting.
    EXPECT_EQ(stretched,
              PaintLineImageStretch(before, stretched.width(), true).convertToFormat(stretched.format()));
    QTest::qWait(300);
    const QImage redrawn = w.LineImageView->pixmap().toImage();
    const TProfileGeometry wide =
        ProfileGeometry(f.MeasureList[0]->ImageData, f.MeasureList[0]->MeasureResult, redrawn.width() - 2);
    // After the delay, the picture is painted anew from geometry at the new width and passed
    // through the stretch with false.
    EXPECT_EQ(redrawn, PaintLineImageStretch(PaintLineImage(wide), redrawn.width(), false)
                           .convertToFormat(redrawn.format()));

    // The position menu moves the picture under the measurement view, across both, or hides it,
    // and the choice is kept in the settings.
    w.Action(f.Menu_ImgPosLeft)->trigger();
    EXPECT_TRUE(w.Action(f.Menu_ImgPosLeft)->isChecked());
    EXPECT_FALSE(w.Action(f.Menu_ImgPosRight)->isChecked());
    EXPECT_EQ(f.ConfigFile->GetVal("Setup", "ImagePosition", std::string()), "Left");
    EXPECT_EQ(w.LineImageView->x(), 8);
    EXPECT_EQ(w.LineImageView->width(), w.ListView_Measurements->width() - 1);
    EXPECT_EQ(w.ListView_Results->y() + w.ListView_Results->height() + 4, w.StatusBar->y());
    // Full spans both views: they keep equal heights, and both end above the point where the
    // status bar gap would start.
    w.Action(f.Menu_ImgPosFull)->trigger();
    EXPECT_EQ(w.LineImageView->x(), 8);
    EXPECT_EQ(w.ListView_Results->height(), w.ListView_Measurements->height());
    EXPECT_LT(w.ListView_Results->height(), w.StatusBar->y() - w.ListView_Results->y() - 4);
    // None hides the picture and lets both views reach down to the status bar.
    w.Action(f.Menu_ImgPosNone)->trigger();
    EXPECT_EQ(f.ConfigFile->GetVal("Setup", "ImagePosition", std::string()), "None");
    EXPECT_FALSE(w.LineImageView->isVisible());
    EXPECT_EQ(w.ListView_Results->y() + w.ListView_Results->height() + 4, w.StatusBar->y());
    EXPECT_EQ(w.ListView_Measurements->y() + w.ListView_Measurements->height() + 4, w.StatusBar->y());
}

TEST_F(MainWindowTest, PickerKeysReachTheFormsKeyHandler) {
    TMainWindow& w = box.Start();
    TForm_Main& f = *box.Form;
    f.DTP_SetDate.Enabled = true;
    w.Render();
    w.DTP_SetDate->setFocus();
    // Focusing the picker widget makes the matching form control the form's ActiveControl.
    EXPECT_EQ(f.ActiveControl, &f.DTP_SetDate);
    // Escape: the form takes the focus away and the window follows.
    QTest::keyClick(w.DTP_SetDate, Qt::Key_Escape);
    EXPECT_EQ(f.ActiveControl, nullptr);
    EXPECT_FALSE(w.DTP_SetDate->hasFocus());
}

TEST_F(MainWindowTest, CtrlLAndCtrlSNeverReachTheFocusedControl) {
    TMainWindow& w = box.Start();
    struct TKeyCounter : QObject {
        int presses = 0;
        // Returning false lets each key event go on to the combo box, so the filter only counts
        // and never blocks.
        bool eventFilter(QObject*, QEvent* e) override {
            // The Ctrl key itself is not counted, only the letters and the arrow.
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() != Qt::Key_Control)
                ++presses;
            return false;
        }
    } counter;
    QWidget* focused = w.ComboBox_Baud;
    focused->installEventFilter(&counter);
    focused->setFocus();
    // Ctrl+L is the form's load command: its file dialog opens.
    bool loadAsked = false;
    // The file dialog is rejected, so the load command ends without reading a file.
    WhenModal([&](QWidget* modal) {
        loadAsked = dynamic_cast<QFileDialog*>(modal) != nullptr;
        static_cast<QDialog*>(modal)->reject();
    });
    QTest::keyClick(focused, Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(loadAsked);
    // Ctrl+S with an empty list does nothing, and is still the window's.
    QTest::keyClick(focused, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // No letter press reached the combo box: both shortcuts were taken by the window before they
    // got to the focused control.
    EXPECT_EQ(counter.presses, 0);
    QTest::keyClick(focused, Qt::Key_Down);
    EXPECT_EQ(counter.presses, 1) << "other keys still reach it";
}

TEST_F(MainWindowTest, ClosingAsksTheFormAndWritesTheWindowBack) {
    TMainWindow& w = box.Start();
    w.resize(1000, 700);
    w.move(30, 40);
    // The form's width includes the window frame, but its height is the plain 700.
    EXPECT_EQ(box.Form->Width, 1000 + WindowFrameWidth);
    EXPECT_EQ(box.Form->Height, 700);
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(box.Form->Closed());
    EXPECT_FALSE(w.isVisible());
}

TEST_F(MainWindowTest, SavingToAnExistingFileAsksOnlyTheProgramsQuestion) {
    TMainWindow& w = box.Start();
    TForm_Main& f = *box.Form;
    auto entry = std::make_unique<TMeasureSet>();
    entry->TestID = "T-1";
    f.MeasureList.push_back(std::move(entry));
    f.RefreshMeasureList();
    w.Render();
    const QString existing = box.Dir.filePath("old.tsv");
    // An empty file is created so that the save dialog picks a file that already exists.
    QFile(existing).open(QIODevice::WriteOnly);

    // Every window that comes up, in order; the program's question is answered Yes (add to the file).
    std::vector<std::string> asked;
    // Every 5 ms the timer answers whatever modal window is up and records it. A QMessageBox would
    // be recorded as "replace?", and the expected list checks that none appears.
    QTimer answers;
    answers.setInterval(5);
    QObject::connect(&answers, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* files = dynamic_cast<QFileDialog*>(modal)) {
            // The file dialog stays modal until the queued accept runs; this guard keeps it from
            // being recorded and accepted twice.
            if (!asked.empty()) return; // accepted, not gone yet
            asked.push_back("file dialog");
            files->selectFile(existing);
            // The accept is queued so that it runs after this timer slot returns, not inside it.
            QMetaObject::invokeMethod(files, &QDialog::accept, Qt::QueuedConnection);
        } else if (auto* replace = dynamic_cast<QMessageBox*>(modal)) {
            asked.push_back("replace?");
            replace->button(QMessageBox::Yes)->click();
        } else if (auto* own = dynamic_cast<TForm_OwnMessageBox*>(modal)) {
            // The program's question is exactly 49 characters long, so the cut keeps the whole
            // question and drops any text that follows it.
            asked.push_back(own->Label_Message->text().toStdString().substr(0, 49));
            own->Button_OK->click();
        }
    });
    answers.start();
    // The click returns only after every modal loop it opened has ended, so the timer can be
    // stopped right after it.
    QTest::mouseClick(w.Button_Save, Qt::LeftButton);
    answers.stop();
    EXPECT_EQ(asked,
              (std::vector<std::string>{"file dialog", "Do you want to add the data to the selected file?"}));
    // A size above zero shows the entry was written into the file that had been empty.
    EXPECT_GT(QFileInfo(existing).size(), 0);
}

TEST_F(MainWindowTest, AnEmptyDeviceBoxSaysWhy) {
    TMainWindow& w = box.Start();
    TForm_Main& f = *box.Form;
    f.ComboBox_FTDIDevice.Visible = true;
    f.ComboBox_FTDIDevice.Clear();
    w.Render();
    QComboBox* combo = w.ComboBox_FTDIDevice;
    // The empty box is grabbed before any text is set, as the reference for the drawings below.
    const QImage blank = combo->grab().toImage();
    // Each text must appear as the placeholder, with no item selected, and must change the drawn
    // box.
    for (const std::string text : {"-- no device --", "FTDI error 4"}) {
        f.ComboBox_FTDIDevice.Text = text;
        w.Render();
        EXPECT_EQ(combo->currentIndex(), -1);
        EXPECT_EQ(combo->placeholderText().toStdString(), text);
        EXPECT_NE(combo->grab().toImage(), blank) << text << " is drawn";
    }
    // An entry shows itself.
    f.ComboBox_FTDIDevice.Items = {{"1. Vexo Reader (FT12AB)", 0}};
    f.ComboBox_FTDIDevice.Select(0);
    w.Render();
    EXPECT_EQ(combo->currentText(), "1. Vexo Reader (FT12AB)");
    EXPECT_TRUE(combo->placeholderText().isEmpty());
}

TEST_F(MainWindowTest, TheBaudBoxTakesATypedRateAndOpensNothingWithoutANumber) {
    // The simulated reader's port, to see the rate it was opened with.
    auto reader = std::make_shared<TSimDevice>(DefaultScenario());
    std::vector<TSimSerialPort*> ports;
    // The factory records every port it makes; bauds lists the rates of those ports that are still
    // open.
    box.Env.Link.PortFactory = [reader, &ports] {
        auto port = std::make_unique<TSimSerialPort>(reader);
        ports.push_back(port.get());
        return port;
    };
    auto bauds = [&ports] {
        std::vector<std::int32_t> opened;
        for (TSimSerialPort* p : ports)
            if (p->IsOpen()) opened.push_back(p->Settings().BaudRate);
        return opened;
    };
    TMainWindow& w = box.Start();
    TForm_Main& f = *box.Form;
    box.Clock.Advance(200); // the start is complete: connecting is allowed
    // One COM entry, for port 7, is selected so that a connect has a port to use.
    f.ComboBox_Com.Items = {{ComPortDisplayName(7), 0}};
    f.ComboBox_Com.Select(0);
    w.Render();
    QComboBox* baud = w.ComboBox_Baud;
    ASSERT_TRUE(baud->isEditable());
    // For each of the three texts, the field is cleared, the text is typed, and connect is
    // clicked. The form's text follows what was typed, but the link stays closed.
    for (const char* text : {"fast", "0", ""}) {
        baud->lineEdit()->selectAll();
        baud->setFocus();
        QTest::keyClick(baud->lineEdit(), Qt::Key_Backspace);
        QTest::keyClicks(baud->lineEdit(), text);
        EXPECT_EQ(f.ComboBox_Baud.Text, text);
        QTest::mouseClick(w.Button_Open, Qt::LeftButton);
        EXPECT_FALSE(f.LinkOpen()) << text;
    }
    EXPECT_TRUE(bauds().empty());
    // The last loop pass left the field empty, so this typing yields 250000 alone.
    QTest::keyClicks(baud->lineEdit(), "250000");
    EXPECT_EQ(f.ComboBox_Baud.Text, "250000");
    EXPECT_EQ(baud->count(), 14) << "a typed rate is no new entry";
    QTest::mouseClick(w.Button_Open, Qt::LeftButton);
    EXPECT_TRUE(f.LinkOpen());
    // Exactly one port was opened, and it was opened at the typed rate.
    EXPECT_EQ(bauds(), std::vector<std::int32_t>{250000});
    EXPECT_EQ(baud->currentText(), "250000");
}

TEST_F(MainWindowTest, TheTitleBarButtonsFollowTheForm) {
    TMainWindow& w = box.Start();
    TForm_Main& f = *box.Form;
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    w.setWindowState(Qt::WindowMaximized); // as Setup/WindowState 2 starts it
    box.Clock.Advance(200);                // the start is complete: no maximising from now on
    EXPECT_TRUE(w.isMaximized()) << "the new buttons keep the window as it was";
    // Once the start is complete, the form turns its maximise icon off and the window's flags are
    // rebuilt without the maximise button.
    EXPECT_FALSE(f.BorderIconMaximize);
    EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowSystemMenuHint));
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(w.isVisible());
    // Without the system menu there are no buttons at all.
    f.BorderIconSystemMenu = false;
    w.Render();
    // All three button hints must disappear together.
    for (Qt::WindowType hint :
         {Qt::WindowSystemMenuHint, Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint})
        EXPECT_FALSE(w.windowFlags().testFlag(hint)) << hint;
}

TEST_F(MainWindowTest, TheReadersPromptStaysUntilTheMeasurementEnds) {
    box.Start();
    TForm_Main& f = *box.Form;
    // The status must be Measuring before the handler runs, so that the handler shows the prompt.
    f.ShowStatus(EStatus::Measuring);
    f.HandlePlaceWhiteCard();
    TForm_EvaluationInfo* prompt = box.Dialogs.EvaluationInfo();
    ASSERT_NE(prompt, nullptr);
    ASSERT_TRUE(prompt->isVisible());
    QTest::keyClick(prompt, Qt::Key_Escape);
    EXPECT_TRUE(prompt->isVisible()) << "Escape leaves it";
    EXPECT_FALSE(prompt->close());
    EXPECT_TRUE(prompt->isVisible()) << "a close request leaves it";
    // Only the end of the measurement, here the switch to Ready, hides the prompt.
    f.ShowStatus(EStatus::Ready);
    EXPECT_FALSE(prompt->isVisible());
}

TEST_F(MainWindowTest, EveryActivationOfTheWindowRefreshesTheDeviceList) {
    TMainWindow& w = box.Start();
    TForm_Main& f = *box.Form;
    // Same 200 ms advance as the other tests that need the start to be complete.
    box.Clock.Advance(200);
    // An entry the refresh would never make: gone once the list is built again.
    auto stale = [&] { return f.ComboBox_Com.Count() > 0 && f.ComboBox_Com.Items[0].Text == "stale"; };
    f.ComboBox_Com.Items = {{"stale", 0}};
    w.Render();
    // The program stays the active one; only its main window comes back.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // While another window is active, nothing rebuilds the list.
    EXPECT_TRUE(stale());
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_FALSE(stale());

    // After a modal dialog.
    f.ComboBox_Com.Items = {{"stale", 0}};
    w.Render();
    // The version window is closed through its close button. The refresh comes when the main
    // window is activated again, so the check below waits up to 5 s for it.
    WhenModal([](QWidget* modal) {
        QTest::mouseClick(static_cast<TForm_Info*>(modal)->Button_close, Qt::LeftButton);
    });
    w.Action(f.SubMenu_Version)->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !stale(); }, 5000));
}

TEST_F(MainWindowTest, AfterADisconnectionThePickersShowThePCsClock) {
    TMainWindow& w = box.Start();
    TForm_Main& f = *box.Form;
    // The reader's clock is enabled and a time is awaited, so the time handed over below is shown
    // in the pickers.
    f.EnableVexoClock();
    f.ShowStatus(EStatus::DateTimeAwaited);
    f.HandleDateTime(EncodeDateTime(2031, 7, 8, 9, 10, 11), true);
    EXPECT_EQ(w.DTP_SetDate->date(), QDate(2031, 7, 8));
    EXPECT_EQ(w.DTP_SetTime->time(), QTime(9, 10, 11));
    // Closing the connection disables the date picker and puts both pickers back to the sandbox's
    // fixed Now.
    f.CloseConnection();
    EXPECT_FALSE(w.DTP_SetDate->isEnabled());
    EXPECT_EQ(w.DTP_SetDate->date(), QDate(2026, 5, 20));
    EXPECT_EQ(w.DTP_SetTime->time(), QTime(10, 0, 0));
}

} // namespace
