#pragma once
// The main window: every input of the tool, the instruction text and the four buttons. It holds
// no file logic; each handler reads the boxes, calls the engine and shows the result.

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "file/Path.h"
#include "firmware/uOffsets.h"
#include "patch/IconParams.h"
#include "patch/Patches.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QMimeData;
class QScrollArea;

namespace kalvoro {

class TPicturesWindow;
class TRadioGroup;
struct TFirmwareDecision;
struct TFirmwareKind;
struct TPatchResult;

class TForm1 : public QWidget {
    Q_DECLARE_TR_FUNCTIONS(kalvoro::TForm1)

  public:
    explicit TForm1(QWidget* parent = nullptr);

    QLineEdit* edtBinFileName;
    QPushButton* btnOpen;
    QPushButton* btnGo;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label4;
    QPlainTextEdit* Memo1;
    TRadioGroup* rgFirmware;
    QPushButton* btnAnalyze;
    QPushButton* btnGoNew;
    QLineEdit* edtSizeX;
    QLineEdit* edtSizeY;
    QLabel* Label3;
    QLabel* Label5;
    QLabel* Label6;
    QLineEdit* edtCoordY;
    QLabel* Label7;
    QLineEdit* edtCoordX;
    QGroupBox* GroupBox1;
    QLabel* Label8;
    QLineEdit* edtIconStart;
    QLineEdit* edtIconCount;
    QLabel* Label9;
    QLabel* Label10;
    QLabel* Label11;
    // After the original controls: the visible way to the caller pictures.
    QPushButton* btnPictures;

    void btnOpenClick(QObject* Sender);
    void btnGoClick(QObject* Sender);
    void btnAnalyzeClick(QObject* Sender);
    // Index 0..3 of the built-in firmware the file in edtBinFileName is, -1 for none.
    int Analyze();
    void CopyCurrentStruct();
    void WriteInstructions();
    void rgFirmwareClick(QObject* Sender);
    void FormCreate(QObject* Sender);
    void btnGoNewClick(QObject* Sender);
    // btnPictures, Ctrl+P and the form's context menu: the caller pictures of the file in
    // edtBinFileName.
    void OpenPictures();
    // The context menu: put NAME.orig back after asking; what the program is.
    void RestoreOriginalFile();
    void ShowAbout();
    // The context menu's «Язык / Language»: remembers the choice for the next start.
    void ChooseLanguage(int language);

    // Read the boxes, correct them and show the corrected values.
    TIconParams ReadIconParams();
    TIconRange ReadIconRange();
    // False when nothing is selected, or when the file is not the selected firmware and the
    // user does not insist.
    // decided, when given, receives the decision, which the patch then goes by.
    bool ConfirmFirmware(TPatchMethod method, TFirmwareDecision* decided = nullptr);

    // Centred in available (a screen's free area), the client area's size or, on a low screen,
    // less: then the controls scroll.
    void FitInto(const QRect& available);

  protected:
    // A file dropped anywhere on the window names it in the path box.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // The pictures windows opened from here close with it, each asking about its changes.
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

  public:
    // Names a file in the path box: it shows the path escaped (ShownPath) and keeps its bytes
    // (LocalPath.h) for as long as the box is left as it shows it.
    void SetPath(const QString& path);
    // The file the path box names, its bytes in a QString (LocalPath.h).
    QString Path() const;

  private:
    // What the file is, in words; a mismatch question's words after the system's; what a patch
    // wrote and where the original is, after the system's result.
    static QString FileKindText(const TFirmwareKind& kind);
    static QString MismatchDetails(const TFirmwareDecision& decision);
    static QString PatchDoneDetails(const TFirmwareDecision& decision, const TPatchResult& written);

    // The white form's texts in a colour readable on it, whatever the theme's text colour.
    void ApplyColours();
    // The path box's text as the engine takes it.
    TPath FileName() const;
    void CreateControls();

    QScrollArea* scrollArea_;
    QWidget* clientArea_;
    std::vector<QPointer<TPicturesWindow>> pictures_;
    // What SetPath put into the box and the path it stands for.
    QString shownPath_;
    QString setPath_;
};

// The main window, created by start-up.
extern TForm1* Form1;

// The selected firmware with its derived addresses; all zero until the first selection.
extern TOffsetsStruct CurrentStruct;

}  // namespace kalvoro
