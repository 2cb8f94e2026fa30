/*
 * Puts the dialog interface on screen as Qt windows tied to an owner window. Each request method
 * builds a form on the stack, fills it from the request, centres it on the owner and runs it
 * through ExecModal. It copies the form's value back to the caller only when the result is OK.
 * OpenFile and SaveFile both go through ChooseFile and MakeFileDialog. The evaluation-info and
 * version windows are instead created on first use and kept between calls.
 */
#include "QtDialogs.h"

#include <QDir>
#include <QMessageBox>

#include "OwnerDraw.h"

namespace {
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Shows a dialog modally; afterwards the window that opened it is the active one again,
// as a desktop without a window manager (or the offscreen platform) does not do by itself.
int ExecModal(QDialog& dialog, QWidget* owner) {
    const int result = dialog.exec();
    // The owner may be null or hidden; only a visible owner gets focus back.
    if (owner && owner->isVisible()) owner->activateWindow();
    return result;
}
} // namespace

std::unique_ptr<QFileDialog> MakeFileDialog(const TFileDialogState& state, bool save, QWidget* parent) {
    auto dialog = std::make_unique<QFileDialog>(parent);
    // Qt's own dialog everywhere: the same look on every desktop, and one a test can drive.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // An existing file is the program's question (add to it or overwrite it), not the dialog's.
    dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
    // Saving must accept a name that does not exist yet; opening insists on an existing file only
    // when the form asks for it.
    dialog->setFileMode(save ? QFileDialog::AnyFile
                             : (state.FileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile));
    QStringList filters;
    for (const std::string& filter : FileDialogNameFilters(state.Filter)) filters << Q(filter);
    // When the filter string yields no entries, the dialog keeps its own default filter.
    if (!filters.isEmpty()) dialog->setNameFilters(filters);
    dialog->setDefaultSuffix(Q(state.DefaultExt));
    // A start folder that does not exist is ignored, so the dialog opens in its default directory.
    if (!state.InitialDir.empty() && QDir(Q(state.InitialDir)).exists())
        dialog->setDirectory(Q(state.InitialDir));
    if (!state.FileName.empty()) dialog->selectFile(Q(state.FileName));
    return dialog;
}

TQtDialogs::TQtDialogs(QWidget* owner) : fOwner(owner) {}

TQtDialogs::~TQtDialogs() {
    // data() is null when the window was already destroyed along with its parent, and deleting
    // null does nothing.
    delete fEvaluationInfo.data();
    delete fInfoWindow.data();
}

EModalResult TQtDialogs::MessageBox(const TMessageBoxRequest& request) {
    // An unknown style is reported through a plain system message and no box is shown, so the
    // caller gets None.
    if (!IsKnownMessageStyle(request.Style)) {
        SystemMessage(UnhandledMessageStyleText, "");
        return EModalResult::None;
    }
    TForm_OwnMessageBox box(fOwner);
    box.SetMessage(request.Caption, request.Message, request.Style, request.OKText, request.CancelText,
                   request.AuxText, request.CheckBoxText);
    CentreDialogOn(box, fOwner);
    return ModalResult(ExecModal(box, fOwner));
}

void TQtDialogs::SystemMessage(const std::string& text, const std::string& caption) {
    QMessageBox box(QMessageBox::NoIcon, Q(caption), Q(text), QMessageBox::Ok, fOwner);
    ExecModal(box, fOwner);
}

EModalResult TQtDialogs::Select(const TSelectRequest& request, std::int32_t& chosen) {
    TForm_Select dialog(fOwner);
    dialog.setWindowTitle(Q(request.Caption));
    dialog.Label_Select->setText(Q(request.Label));
    dialog.Button_OK->setText(Q(request.OKText));
    dialog.Button_Cancel->setText(Q(request.CancelText));
    dialog.SetSelCnt(request.Choices);
    dialog.SetItemIndex(request.Preselected);
    CentreDialogOn(dialog, fOwner);
    const EModalResult result = ModalResult(ExecModal(dialog, fOwner));
    // On Cancel or close, chosen keeps the value the caller passed in.
    if (result == EModalResult::OK) chosen = dialog.ItemIndex();
    return result;
}

EModalResult TQtDialogs::InputQuery(const TQueryRequest& request, std::string& text) {
    TForm_InputQuery dialog(fOwner);
    dialog.SetQuery(request.Caption, request.Message, request.OKText, request.CancelText, request.TabletMode);
    dialog.Edit_Input->setText(Q(text));
    dialog.Button_OK->setEnabled(request.OKInitiallyEnabled);
    CentreDialogOn(dialog, fOwner);
    const EModalResult result = ModalResult(ExecModal(dialog, fOwner));
    // The caller's text is replaced only when OK was pressed, so a cancelled edit leaves it as it
    // was.
    if (result == EModalResult::OK) text = dialog.Edit_Input->text().toStdString();
    return result;
}

bool TQtDialogs::ChooseFile(const TFileDialogState& state, bool save, std::string& fileName) {
    std::unique_ptr<QFileDialog> dialog = MakeFileDialog(state, save, fOwner);
    // Rejecting or closing the dialog returns false and leaves fileName untouched.
    if (ExecModal(*dialog, fOwner) != QDialog::Accepted) return false;
    const QStringList chosen = dialog->selectedFiles();
    if (chosen.isEmpty()) return false;
    // Only the first selected path is used, with separators converted to the platform's native
    // form.
    fileName = QDir::toNativeSeparators(chosen.first()).toStdString();
    return true;
}

bool TQtDialogs::OpenFile(const TFileDialogState& dialog, std::string& fileName) {
    return ChooseFile(dialog, false, fileName);
}

bool TQtDialogs::SaveFile(const TFileDialogState& dialog, std::string& fileName) {
    return ChooseFile(dialog, true, fileName);
}

EModalResult TQtDialogs::ConfigList(const TConfigListRequest& request, std::int32_t& chosen) {
    TForm_TestCfgList dialog(fOwner);
    dialog.Fill(request);
    CentreDialogOn(dialog, fOwner);
    const EModalResult result = ModalResult(ExecModal(dialog, fOwner));
    if (result == EModalResult::OK) chosen = dialog.ItemIndex();
    return result;
}

void TQtDialogs::ShowEvaluationInfo(const std::string& text) {
    // The window is built once and reused; if the owner destroyed it, the QPointer reads null and
    // a new one is made.
    if (!fEvaluationInfo) fEvaluationInfo = new TForm_EvaluationInfo(fOwner);
    fEvaluationInfo->SetLabelText(text);
    CentreDialogOn(*fEvaluationInfo, fOwner);
    // Unlike the other dialogs this one is modeless: the call returns at once and the window stays
    // up until HideEvaluationInfo.
    fEvaluationInfo->show();
    fEvaluationInfo->raise();
}

void TQtDialogs::HideEvaluationInfo() {
    if (fEvaluationInfo) fEvaluationInfo->hide();
}

void TQtDialogs::ShowVersion(const TVersionInfo& info) {
    if (!fInfoWindow) fInfoWindow = new TForm_Info(fOwner);
    fInfoWindow->SetInfo(info);
    CentreDialogOn(*fInfoWindow, fOwner);
    // The version window runs modally but is kept for the next call rather than destroyed.
    ExecModal(*fInfoWindow, fOwner);
}
