#include "ui/uMain.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "file/Commit.h"
#include "file/Path.h"
#include "patch/Actions.h"
#include "texts/Instructions.h"
#include "texts/Messages.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/FittedCaption.h"
#include "ui/Language.h"
#include "ui/LocalPath.h"
#include "ui/PicturesWindow.h"
#include "ui/RadioGroup.h"
#include "ui/uMainShared.h"
namespace kalvoro {

using namespace main_window;

TForm1* Form1 = nullptr;
TOffsetsStruct CurrentStruct;

TPath TForm1::FileName() const {
    return TPath(PathBytes(Path()));
}

void TForm1::SetPath(const QString& path) {
    setPath_ = path;
    shownPath_ = ShownPath(path);
    edtBinFileName->setText(shownPath_);
}

QString TForm1::Path() const {
    const QString text = edtBinFileName->text();
    return !shownPath_.isEmpty() && text == shownPath_ ? setPath_ : ResolvedPath(text);
}

void TForm1::FormCreate(QObject* /*Sender*/) {
    setWindowTitle(Label1->text());
}

void TForm1::btnOpenClick(QObject* /*Sender*/) {
    QFileDialog dialog(this);
    dialog.setOptions(FileDialogOptions());
    dialog.setFileMode(QFileDialog::AnyFile);
    // Always the default name in the current folder, whatever the path box holds.
    dialog.selectFile(U(TPath(DefaultFileName).String()));
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // The URL keeps the bytes of a name that is not UTF-8 where the desktop's chooser lists it;
    // Qt's own lists no such name, but takes one typed as ResolvedPath reads it.
    const QList<QUrl> files = dialog.selectedUrls();
    if (!files.isEmpty()) {
        SetPath(QDir::toNativeSeparators(QDir::cleanPath(ResolvedPath(PathOfUrl(files.first())))));
    }
}

void TForm1::btnAnalyzeClick(QObject* /*Sender*/) {
    const int found = Analyze();
    if (found < 0) {
        ShowMessage(this, QCoreApplication::translate("System", msg::UnknownFirmware));
        rgFirmware->SetItemIndex(-1);
        return;
    }
    // The record and the text follow from the change of selection.
    rgFirmware->SetItemIndex(found);
}

int TForm1::Analyze() {
    return Identify(FileName()).Index;
}

void TForm1::CopyCurrentStruct() {
    // Without a selection the record stays as it is, already derived (or all zero at start).
    if (const int index = rgFirmware->ItemIndex(); IsKnownFirmware(index)) {
        CurrentStruct = DerivedFirmware(index);
    }
}

void TForm1::WriteInstructions() {
    // The system's lines end in CR LF; the translation's numbers are filled in the same way.
    Memo1->setPlainText(
        Translated(InstructionMessage(CurrentStruct)).replace(u'\n', QStringLiteral("\r\n")));
}

void TForm1::rgFirmwareClick(QObject* /*Sender*/) {
    CopyCurrentStruct();
    WriteInstructions();
}

TIconParams TForm1::ReadIconParams() {
    std::string sizeX = edtSizeX->text().toStdString();
    std::string sizeY = edtSizeY->text().toStdString();
    std::string coordX = edtCoordX->text().toStdString();
    std::string coordY = edtCoordY->text().toStdString();
    const TIconParams params = NormalizeIconParams(sizeX, sizeY, coordX, coordY);
    edtSizeX->setText(U(sizeX));
    edtSizeY->setText(U(sizeY));
    edtCoordX->setText(U(coordX));
    edtCoordY->setText(U(coordY));
    return params;
}

TIconRange TForm1::ReadIconRange() {
    std::string start = edtIconStart->text().toStdString();
    std::string count = edtIconCount->text().toStdString();
    const TIconRange range = NormalizeIconRange(start, count);
    edtIconStart->setText(U(start));
    edtIconCount->setText(U(count));
    return range;
}

bool TForm1::ConfirmFirmware(TPatchMethod method, TFirmwareDecision* decided) {
    // A file whose languages are already removed is refused before any question.
    const TFirmwareDecision decision =
        DecideFirmware(FileName(), {.Chosen = rgFirmware->ItemIndex(), .Method = method});
    if (decided != nullptr)
        *decided = decision;
    switch (decision.Result) {
        case TConfirmResult::NoSelection:
        case TConfirmResult::Unknown:
            ShowMessage(this, QCoreApplication::translate("System", msg::SelectFirmware));
            return false;
        case TConfirmResult::Match:
        case TConfirmResult::Forced:
            return true;
        case TConfirmResult::Mismatch:
            // The system's question, then what the file is and what was chosen.
            return AskAbortIgnore(this,
                                  QCoreApplication::translate("System", msg::FirmwareMismatch),
                                  MismatchDetails(decision));
    }
    return false;
}

void TForm1::btnGoClick(QObject* /*Sender*/) {
    const TIconParams params = ReadIconParams();
    TFirmwareDecision decision;
    if (!ConfirmFirmware(TPatchMethod::Languages, &decision)) {
        return;
    }
    // The file must still be what was confirmed when the patch takes hold of it. The original
    // is kept as NAME.orig, the engine's default; the system's message comes first, what the
    // window adds after it.
    const TPatchResult written = PatchFile(FileName(), TPatchMethod::Languages, decision, params);
    ShowMessage(this, Translated(msg::LanguagePatchDone(written.Count)),
                PatchDoneDetails(decision, written));
}

void TForm1::btnGoNewClick(QObject* /*Sender*/) {
    const TIconParams params = ReadIconParams();
    ReadIconRange();  // only corrected and shown; the patch always covers all 81 icons
    TFirmwareDecision decision;
    if (!ConfirmFirmware(TPatchMethod::UpperMemory, &decision)) {
        return;
    }
    const TPatchResult written = PatchFile(FileName(), TPatchMethod::UpperMemory, decision, params);
    ShowMessage(this, QCoreApplication::translate("System", msg::UpperPatchDone),
                PatchDoneDetails(decision, written));
}

}  // namespace kalvoro
