// The dialog interface end to end: the windows open modally, centred on the owner,
// and the interface returns what was clicked.
#include "QtDialogs.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include "GuiTest.h"
#include "StatePrinters.h"

namespace {

class QtDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed, shown owner gives the centring check a real frame to measure against instead of
        // an unplaced hidden widget.
        owner.setGeometry(100, 80, 874, 624);
        owner.show();
    }
    // The dialog's position as the centring rule puts it.
    void ExpectCentred(const QWidget* dialog) {
        // The outer frame, title bar included, is what the dialog is centred on; only the computed
        // Left and Top are compared, not the size.
        const QRect o = owner.frameGeometry();
        const TRect r = CentreOn({o.x(), o.y(), o.width(), o.height()}, dialog->width(), dialog->height());
        EXPECT_EQ(dialog->pos(), QPoint(r.Left, r.Top));
    }
    QWidget owner;
    // Declared after owner, so it is built after the owner and destroyed before it; it gets the
    // owner's address for every dialog it opens.
    TQtDialogs dialogs{&owner};
};

TEST_F(QtDialogsTest, MessageBoxReturnsTheClickedButtonsResult) {
    TMessageBoxRequest request{"Do you want to save the data before closing the program?",
                               "",
                               EMessageStyle::YesNoCancel,
                               "Yes",
                               "No",
                               "Cancel",
                               ""};
    bool seen = false;
    // An ASSERT inside the lambda only leaves the lambda, so the flag is what proves the modal
    // window was actually reached and checked.
    WhenModal([&](QWidget* modal) {
        auto* box = dynamic_cast<TForm_OwnMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        seen = true;
        ExpectCentred(box);
        EXPECT_EQ(box->Label_Message->text().toStdString(), request.Message);
        EXPECT_EQ(box->Button_Aux->text(), "Cancel");
        // The third label, "Cancel", sits on the auxiliary button; clicking it must map back to
        // EModalResult::Cancel.
        QTest::mouseClick(box->Button_Aux, Qt::LeftButton);
    });
    EXPECT_EQ(dialogs.MessageBox(request), EModalResult::Cancel);
    EXPECT_TRUE(seen);
}

TEST_F(QtDialogsTest, AnUnknownStyleShowsTheFixedSystemMessageAndGivesNothing) {
    // Two raw enum values the test treats as styles the dialog interface does not handle; each
    // must show the fixed text, an empty title and return None.
    for (EMessageStyle style : {EMessageStyle{2}, EMessageStyle{5}}) {
        QString text, title;
        WhenModal([&](QWidget* modal) {
            auto* box = dynamic_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            text = box->text();
            title = box->windowTitle();
            // The system box stays open until a button is pressed, so the callback must press Ok
            // for MessageBox to return.
            box->button(QMessageBox::Ok)->click();
        });
        EXPECT_EQ(dialogs.MessageBox({"message", "caption", style, "OK", "", "", ""}), EModalResult::None);
        EXPECT_EQ(text.toStdString(), UnhandledMessageStyleText);
        EXPECT_TRUE(title.isEmpty());
    }
}

TEST_F(QtDialogsTest, FileNotifierShowsTheSystemMessageBox) {
    TQtFileNotifier notifier(dialogs);
    QString text, title;
    WhenModal([&](QWidget* modal) {
        auto* box = dynamic_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        text = box->text();
        title = box->windowTitle();
        box->button(QMessageBox::Ok)->click();
    });
    // Message and caption must reach the system box unchanged, as text and window title
    // respectively.
    notifier.ShowSystemMessage("Could not open file /x/DRConfigRO.ini", "File Error");
    EXPECT_EQ(text, "Could not open file /x/DRConfigRO.ini");
    EXPECT_EQ(title, "File Error");
}

TEST_F(QtDialogsTest, SelectionInputAndConfigListReturnTheirAnswers) {
    WhenModal([&](QWidget* modal) {
        auto* select = dynamic_cast<TForm_Select*>(modal);
        ASSERT_NE(select, nullptr);
        ExpectCentred(select);
        // The request's fourth field, 1, preselects "File"; checking radio 0 then makes the result
        // 0.
        EXPECT_EQ(select->ItemIndex(), 1) << "the preselection";
        select->Radios[0]->setChecked(true);
        QTest::mouseClick(select->Button_OK, Qt::LeftButton);
    });
    // A value no valid answer can have, so a result of 0 is seen to be written.
    std::int32_t chosen = -5;
    EXPECT_EQ(dialogs.Select({"Measurement", "Where from?", {"Reader", "File"}, 1, "OK", "Cancel"}, chosen),
              EModalResult::OK);
    EXPECT_EQ(chosen, 0);

    WhenModal([&](QWidget* modal) {
        auto* query = dynamic_cast<TForm_InputQuery*>(modal);
        ASSERT_NE(query, nullptr);
        ExpectCentred(query);
        EXPECT_EQ(query->Edit_Input->text(), "old");
        // OK starts disabled while the text is still the given "old"; Enter after editing still
        // accepts.
        EXPECT_FALSE(query->Button_OK->isEnabled());
        query->Edit_Input->setText("new comment");
        QTest::keyClick(query->Edit_Input, Qt::Key_Enter);
    });
    std::string text = "old";
    TQueryRequest query{"Comment", "Your comment:", "", "OK", "Cancel", false, false};
    EXPECT_EQ(dialogs.InputQuery(query, text), EModalResult::OK);
    EXPECT_EQ(text, "new comment");

    // Escape cancels; the passed-in text must stay "new comment".
    WhenModal([&](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    EXPECT_EQ(dialogs.InputQuery(query, text), EModalResult::Cancel);
    EXPECT_EQ(text, "new comment") << "a cancelled input changes nothing";

    WhenModal([&](QWidget* modal) {
        auto* list = dynamic_cast<TForm_TestCfgList*>(modal);
        ASSERT_NE(list, nullptr);
        ExpectCentred(list);
        list->ListBox_Cfg->setCurrentRow(1);
        QTest::mouseClick(list->Button_OK, Qt::LeftButton);
    });
    chosen = -1;
    EXPECT_EQ(dialogs.ConfigList({"List of configurations", "OK", {"A - 1", "B - 2"}}, chosen),
              EModalResult::OK);
    EXPECT_EQ(chosen, 1);

    // Closing the window by its frame, not via OK, counts as Cancel.
    WhenModal([&](QWidget* modal) { modal->close(); });
    EXPECT_EQ(dialogs.ConfigList({"List of configurations", "OK", {"A - 1"}}, chosen), EModalResult::Cancel);
}

TEST_F(QtDialogsTest, FileDialogsTakeTheFormsFilterExtensionFolderAndName) {
    QTemporaryDir dir;
    // The filter in "description|pattern" form must become the Qt form "description (pattern)".
    TFileDialogState state{"Results.tsv", "tsv", dir.path().toStdString(), "Tab-separated values|*.tsv",
                           true};
    std::unique_ptr<QFileDialog> open = MakeFileDialog(state, false, &owner);
    EXPECT_EQ(open->nameFilters(), QStringList{"Tab-separated values (*.tsv)"});
    EXPECT_EQ(open->defaultSuffix(), "tsv");
    EXPECT_EQ(open->directory().absolutePath(), QDir(dir.path()).absolutePath());
    EXPECT_EQ(open->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(open->acceptMode(), QFileDialog::AcceptOpen);
    std::unique_ptr<QFileDialog> save = MakeFileDialog(state, true, &owner);
    EXPECT_EQ(save->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(save->fileMode(), QFileDialog::AnyFile);

    // A start folder that is gone leaves the dialog where it was.
    state.InitialDir = dir.filePath("gone").toStdString();
    // A start folder that does not exist is not applied, so the dialog's folder differs from it.
    EXPECT_NE(MakeFileDialog(state, false, &owner)->directory().absolutePath(),
              QString::fromStdString(state.InitialDir));

    // Saving: the default extension is added to a name typed without one.
    state.InitialDir = dir.path().toStdString();
    WhenModal([&](QWidget* modal) {
        auto* dialog = dynamic_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        // A bare "today" with save mode and default suffix "tsv" must come back as
        // "<dir>/today.tsv".
        dialog->selectFile("today");
        static_cast<QDialog*>(dialog)->accept();
    });
    std::string fileName;
    ASSERT_TRUE(dialogs.SaveFile(state, fileName));
    EXPECT_EQ(fileName, QDir(dir.path()).filePath("today.tsv").toStdString());

    WhenModal([&](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    fileName = "kept";
    // A rejected dialog returns false and leaves the caller's name untouched.
    EXPECT_FALSE(dialogs.OpenFile(state, fileName));
    EXPECT_EQ(fileName, "kept");
}

TEST_F(QtDialogsTest, EvaluationPromptIsKeptAndVersionWindowReused) {
    // No evaluation window exists before the first ShowEvaluationInfo.
    EXPECT_EQ(dialogs.EvaluationInfo(), nullptr);
    dialogs.ShowEvaluationInfo("Place the white card");
    TForm_EvaluationInfo* window = dialogs.EvaluationInfo();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // The evaluation window is shown without blocking, so no modal widget is active while it is
    // up.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "not modal";
    ExpectCentred(window);
    dialogs.HideEvaluationInfo();
    EXPECT_FALSE(window->isVisible());
    dialogs.ShowEvaluationInfo("Evaluating");
    // Hiding keeps the window; showing again reuses it and only replaces the label text.
    EXPECT_EQ(dialogs.EvaluationInfo(), window);
    EXPECT_EQ(window->Label_InfoText->text(), "Evaluating");

    TForm_Info* first = nullptr;
    // Two rounds so the second ShowVersion can be checked to reuse the window made by the first.
    for (int round = 0; round < 2; ++round) {
        WhenModal([&](QWidget* modal) {
            auto* info = dynamic_cast<TForm_Info*>(modal);
            ASSERT_NE(info, nullptr);
            if (!first) first = info;
            EXPECT_EQ(info, first) << "the window is made once";
            ExpectCentred(info);
            QTest::mouseClick(info->Button_close, Qt::LeftButton);
        });
        // Blocks until the callback clicks Close.
        dialogs.ShowVersion({"Vexo Data Reader", "", "", "V1.5.063", "Close"});
    }
    EXPECT_EQ(dialogs.InfoWindow(), first);
}

TEST(QtDialogsOwner, DialogsSurviveTheirOwner) {
    // The main window goes first at shutdown; the kept windows go with it.
    auto owner = std::make_unique<QWidget>();
    TQtDialogs dialogs(owner.get());
    dialogs.ShowEvaluationInfo("x");
    // The owner is destroyed while the dialogs object lives; the kept evaluation window goes with
    // it and EvaluationInfo must then report null rather than a dead pointer.
    owner.reset();
    EXPECT_EQ(dialogs.EvaluationInfo(), nullptr);
}

} // namespace
