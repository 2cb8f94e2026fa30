// Writes pictures of the program's dialogs and owner-drawn parts, as the window
// shows them, to the folder named on the command line: vexo-gui-screenshots <folder>.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include "DialogWindows.h"
#include "GuiFormSandbox.h"
#include "MenuStyle.h"
#include "QtSyncInvoker.h"
#include "QtTimerBackend.h"
#include "StatusBarView.h"

namespace {

// Set once in main from the command line; every saved picture is written into it as <name>.png.
QString folder;
// Counts pictures that could not be written and main-window states that were not reached; main
// exits with 1 when it is not zero.
int failures = 0;

// Shows the widget and waits for it to be exposed, with a 20 ms wait as the fallback. It then
// processes events so pending layout and painting finish before the grab. The path is printed on
// success and a failure is counted otherwise. The widget is hidden again so the next picture shows
// only its own widget.
void Save(QWidget& widget, const char* name) {
    widget.show();
    if (!QTest::qWaitForWindowExposed(&widget)) QTest::qWait(20);
    QApplication::processEvents();
    const QString file = QDir(folder).filePath(QString(name) + ".png");
    if (!widget.grab().save(file)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(file));
        ++failures;
    } else {
        std::printf("%s\n", qPrintable(file));
    }
    widget.hide();
}

void MessageBoxes() {
    struct {
        EMessageStyle style;
        const char* name;
        const char* message;
        const char* ok;
        const char* cancel;
        const char* aux;
    } boxes[] = {
        {EMessageStyle::OK, "messagebox-style0", "The connection to the device was lost.", "OK", "", ""},
        {EMessageStyle::OKCancel, "messagebox-style1",
         "Format the database of the reader? All stored results will be lost.", "OK", "Cancel", ""},
        {EMessageStyle::YesNoCancel, "messagebox-style3",
         "Do you want to save the data before closing the program?", "Yes", "No", "Cancel"},
        {EMessageStyle::YesNo, "messagebox-style4",
         "New data was read from the reader. Should it be added to the current list? Answer No to replace "
         "the "
         "list with the new data.",
         "Yes", "No", ""},
        {EMessageStyle::AcceptDecline, "messagebox-style6",
         "The test configuration on the tag differs from the one stored in the reader. Accept the tag's "
         "configuration for this measurement?",
         "Accept", "Decline", ""},
    };
    // Each box is a fresh TForm_OwnMessageBox that is destroyed at the end of its iteration, so
    // nothing carries over between pictures; empty button captions are passed through as empty
    // strings.
    for (const auto& b : boxes) {
        TForm_OwnMessageBox box;
        box.SetMessage("Vexo Data Reader", b.message, b.style, b.ok, b.cancel, b.aux, "Do not show again");
        Save(box, b.name);
    }
}

// logo is the path of the image file drawn in main; the info dialog reads it from that path.
void OtherDialogs(const QString& logo) {
    TForm_Select select;
    select.setWindowTitle("Measurement");
    select.Label_Select->setText("Where does the test configuration for this measurement come from?");
    select.Button_OK->setText("OK");
    select.Button_Cancel->setText("Cancel");
    select.SetSelCnt({"From the reader", "From an RFID tag", "From a file on this PC"});
    // Picks the first choice so the picture shows a selected entry.
    select.SetItemIndex(0);
    Save(select, "select");

    TForm_InputQuery query;
    query.SetQuery("User comment", "Edit/add user comment", "OK", "Cancel", false);
    query.Edit_Input->setText("Sample 17, repeated");
    Save(query, "inputquery");

    TForm_TestCfgList list;
    list.Fill({"List of configurations",
               "OK",
               {"CRP quantitative - 240117A", "HbA1c - 231204", "Troponin I high sensitivity - 240301-07",
                "D-Dimer - 240212"}});
    // Row 1 is selected so the picture shows a highlighted entry that is not the first.
    list.ListBox_Cfg->setCurrentRow(1);
    Save(list, "configlist");

    TForm_EvaluationInfo evaluation;
    evaluation.SetLabelText("Please insert the test card");
    Save(evaluation, "evaluationinfo");

    TForm_Info info;
    info.SetInfo({"Vexo Data Reader", "Clinic Nord Laboratory", logo.toStdString(), "V1.5.063", "Close"});
    Save(info, "versionwindow");
}

// style is declared before both menus, so it is destroyed after them and outlives every widget
// that was given a pointer to it.
void OwnerDrawnParts() {
    TOwnerDrawMenuStyle style;
    QMenu setup;
    setup.setStyle(&style);
    QAction* autoConnect = setup.addAction("Auto connect");
    autoConnect->setCheckable(true);
    autoConnect->setChecked(true);
    QAction* shutdown = setup.addAction("Shutdown vexo on disconnect");
    shutdown->setCheckable(true);
    QMenu* position = setup.addMenu("Set image position");
    position->setStyle(&style);
    setup.addAction("&Load data from file  Ctrl+L");
    // A disabled item and a checked, disabled item are added so the picture shows how the style
    // draws each of these states.
    setup.addAction("&Save data to file  Ctrl+S")->setEnabled(false);
    QAction* direct = setup.addAction("Direct FTDI");
    direct->setCheckable(true);
    direct->setChecked(true);
    direct->setEnabled(false);
    // A QMenu is opened with popup rather than through Save, which only calls show; the grab below
    // therefore repeats Save's steps by hand.
    setup.popup(QPoint(0, 0));
    if (!QTest::qWaitForWindowExposed(&setup)) QTest::qWait(20);
    // The active action is set after exposure so that the hover highlight is part of the picture.
    setup.setActiveAction(shutdown);
    QApplication::processEvents();
    const QString file = QDir(folder).filePath("menu.png");
    if (!setup.grab().save(file))
        ++failures;
    else
        std::printf("%s\n", qPrintable(file));
    setup.hide();

    // The status bar view is hosted in a 700x24 window, placed 2 px down and 20 px high, so Save
    // has a top-level widget to show and grab.
    QWidget window;
    window.resize(700, 24);
    auto* view = new TStatusBarView(&window);
    view->setGeometry(0, 2, 700, 20);
    TStatusBar bar;
    bar.Panels[0].Text = "Receiving data";
    TProgressBar progress;
    progress.Visible = true;
    progress.Position = 40;
    view->Render(bar, progress, 1.0);
    Save(window, "statusbar");
}

// Unlike Save, it neither shows nor hides the widget: it is for windows and menus that are already
// on screen and must stay in their current state.
void SaveWindow(QWidget& window, const char* name) {
    QApplication::processEvents();
    const QString file = QDir(folder).filePath(QString(name) + ".png");
    if (!window.grab().save(file))
        ++failures;
    else
        std::printf("%s\n", qPrintable(file));
}

// Answers the form's questions while the demo reader works: the first button.
void AnswerQuestions() {
    // Called every 20 ms by the timer in MainWindowStates. It acts only when the active modal
    // widget is the program's own message box; any other modal dialog, or no modal at all, is left
    // alone.
    if (auto* box = dynamic_cast<TForm_OwnMessageBox*>(QApplication::activeModalWidget()))
        box->Button_OK->click();
}

// The first state lives in its own scope, so that sandbox and its window are destroyed before the
// second sandbox starts and only one main window exists at a time.
void MainWindowStates() {
    {
        // Disconnected: no reader library, a fresh configuration.
        TGuiFormSandbox box;
        TMainWindow& w = box.Start();
        QTest::qWait(50);
        SaveWindow(w, "mainwindow-disconnected");
        // The Setup menu, open.
        QMenu* setup = w.Menu(box.Form->Menu_Setup);
        setup->popup(w.mapToGlobal(QPoint(40, 0)));
        if (!QTest::qWaitForWindowExposed(setup)) QTest::qWait(20);
        // The Auto connect item is highlighted before the open menu is grabbed.
        setup->setActiveAction(w.Action(box.Form->Menu_AutoConnect));
        SaveWindow(*setup, "mainwindow-setup-menu");
        setup->hide();
    }
    // Connected to the demo reader, its database read and an entry selected.
    TQtTimerBackend timers;
    TQtSyncInvoker invoker;
    TGuiFormSandbox box;
    box.Env.Timers = &timers;
    box.Env.Link.LibraryName = VEXO_FTD2XX_PATH;
    box.Env.Link.CreateSuspended = false;
    box.Env.Link.Invoker = &invoker;
    box.Env.Now = nullptr;
    // The answering timer starts before Start, because the form can ask questions while it
    // connects.
    QTimer answers;
    QObject::connect(&answers, &QTimer::timeout, AnswerQuestions);
    answers.start(20);
    TMainWindow& w = box.Start();
    TForm_Main& f = *box.Form;
    // Waits up to 20 s for an open link, the Ready status and an enabled read button. If they are
    // not reached, the numeric status is printed and the remaining pictures are skipped.
    if (!QTest::qWaitFor(
            [&] {
                return f.LinkOpen() && f.State.Current == EStatus::Ready && w.Button_ReadData->isEnabled();
            },
            20000)) {
        std::fprintf(stderr, "the demo reader did not connect (status %d)\n", int(f.State.Current));
        ++failures;
        return;
    }
    // The first clock answer colours the pickers' frames.
    if (!QTest::qWaitFor([&] { return f.Panel_Date.Color != clBtnFace; }, 5000)) ++failures;
    SaveWindow(w, "mainwindow-connected");
    // The click starts reading the database; the wait ends once the list has entries and the
    // status is back at Ready, with a limit of 30 s.
    w.Button_ReadData->click();
    if (!QTest::qWaitFor(
            [&] { return f.ListView_Measurements.ItemCount > 0 && f.State.Current == EStatus::Ready; },
            30000)) {
        std::fprintf(stderr, "the demo database was not read (status %d)\n", int(f.State.Current));
        ++failures;
        return;
    }
    w.ListView_Measurements->setCurrentIndex(w.ListView_Measurements->model()->index(0, 0));
    QTest::qWait(50);
    SaveWindow(w, "mainwindow-demo-database");
    // An entry with a line profile, in each image position.
    int withProfile = -1;
    // The loop stops at the first entry with image data; withProfile stays -1 when there is none.
    for (std::size_t i = 0; i < f.MeasureList.size() && withProfile < 0; ++i)
        if (!f.MeasureList[i]->ImageData.empty()) withProfile = static_cast<int>(i);
    if (withProfile < 0) {
        std::fprintf(stderr, "the demo database has no entry with a line profile\n");
        ++failures;
    } else {
        w.ListView_Measurements->setCurrentIndex(w.ListView_Measurements->model()->index(withProfile, 0));
        const std::pair<TMenuItem*, const char*> positions[] = {{&f.Menu_ImgPosRight, "mainwindow-profile-right"},
                                                                {&f.Menu_ImgPosLeft, "mainwindow-profile-left"},
                                                                {&f.Menu_ImgPosFull, "mainwindow-profile-full"}};
        // Each position is chosen through its menu action, given 20 ms to lay out, and then saved,
        // in the order right, left, full.
        for (const auto& [item, name] : positions) {
            w.Action(*item)->trigger();
            QTest::qWait(20);
            SaveWindow(w, name);
        }
    }
    w.close();
}

} // namespace

// Exits with 2 on a missing argument, with 1 when the folder cannot be made or any picture failed,
// and with 0 otherwise.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder for the pictures>\n", argv[0]);
        return 2;
    }
    // This must happen before QApplication is constructed; a platform the caller already set is
    // kept.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make the folder %s\n", argv[1]);
        return 1;
    }
    // A logo for the version window, drawn here so the picture shows the logo area.
    QTemporaryDir temp;
    // A 240x120 transparent image with a filled circle and a rounded rectangle. The painter's
    // scope ends before the save, so all drawing is finished when the file is written.
    QImage logo(240, 120, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    {
        QPainter p(&logo);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(0, 0, 128));
        p.setPen(Qt::NoPen);
        p.drawEllipse(10, 10, 100, 100);
        p.setBrush(QColor(128, 0, 0));
        p.drawRoundedRect(120, 30, 110, 60, 10, 10);
    }
    // temp lives until main returns, so the logo file still exists while OtherDialogs reads it.
    const QString logoFile = temp.filePath("logo.png");
    logo.save(logoFile);

    // The dialogs come first, then the owner-drawn parts, then the main-window states, which are
    // the only ones that need a connection.
    MessageBoxes();
    OtherDialogs(logoFile);
    OwnerDrawnParts();
    MainWindowStates();
    return failures == 0 ? 0 : 1;
}
