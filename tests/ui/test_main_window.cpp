// The window driven as a user drives it: real clicks, real modal boxes answered while the
// handler's exec() runs, fixture images on disk.

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "file/Commit.h"
#include "file/Errors.h"
#include "file/Stream.h"
#include "firmware/Identify.h"
#include "patch/Patches.h"
#include "tests/support/FixtureImage.h"
#include "tests/support/TempDir.h"
#include "tests/ui/DarkPalette.h"
#include "tests/ui/LanguageChecks.h"
#include "texts/Instructions.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/Language.h"
#include "ui/PicturesWindow.h"
#include "ui/RadioGroup.h"
#include "ui/uMain.h"

using namespace kalvoro;
namespace fs = std::filesystem;

namespace {

// What a message box showed while it was up.
struct SeenBox {
    QString title;
    QString text;
    // Kept apart from text because the patch result boxes carry their verdict in the main text and
    // the backup's place, the way back and the next step here. Tests can then compare the verdict
    // exactly and look into the details separately.
    QString details;  // the informative text, after the text
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    // Counted separately because buttons holds standard buttons only. The second restore's box
    // shows three buttons, yet standardButtons() gives just Cancel, since the other two were added
    // with captions of their own.
    qsizetype buttonCount = 0;
    // -1 is a real value here, meaning that no entry is selected, so -2 stands for a box that was
    // not recorded or that came up while there was no form.
    int itemIndex = -2;  // the window's firmware selection at that moment
};

// What the boxes and dialogs of a test showed that was not in the window's language.
QStringList WrongLanguage;

// The names a box may carry as they are: the test's folder and the path box's file.
QStringList FileNamesShown() {
    // Both spellings of the folder are allowed: Qt works with forward slashes, while the boxes
    // show native separators. On POSIX systems the two entries are the same text.
    QStringList names{QDir::currentPath(), QDir::toNativeSeparators(QDir::currentPath())};
    // cleanup() sets Form1 to null, and ErrorBoxTest raises its boxes without creating a form, so
    // the path box can be read only when there is one.
    if (Form1 != nullptr) {
        const QString path = Form1->edtBinFileName->text();
        names << path << QFileInfo(path).fileName();
    }
    return names;
}

// Runs inside the ModalDriver's timer slot while the box is up, where a failed check could not end
// the test function. It therefore only collects texts in WrongLanguage, each with the class name
// of the box it came from, and MainWindowTest::cleanup() fails the test if the list is not empty.
void CheckLanguage(QWidget* modal) {
    const TLanguage language = CurrentLanguage();
    for (const QString& text :
         testing::InOtherLanguage(testing::VisibleTexts(modal), language, FileNamesShown()))
        WrongLanguage << QStringLiteral("%1: %2").arg(modal->metaObject()->className(), text);
    // The second pass judges the texts that belong to Qt's own dialogs, by a helper of its own.
    // The "(Qt's)" label in the failure message tells a gap in Qt's translation from one in the
    // program's.
    for (const QString& text : testing::QtDialogInOtherLanguage(modal, language))
        WrongLanguage
            << QStringLiteral("%1 (Qt's): %2").arg(modal->metaObject()->className(), text);
}

// Acts on each modal widget that comes up, in order, from inside the event loop the widget's
// exec() runs. A modal widget beyond the script is closed and counted, so a test never hangs on
// a box it did not expect.
class ModalDriver : public QObject {
  public:
    using Action = std::function<void(QWidget*)>;

    // Polling starts as soon as the driver exists, so it has to be built before the click or
    // trigger that raises a box: that call does not return until the box is closed. Keep one
    // driver alive at a time. A second, idle one would poll as well and close the box as
    // unexpected, which is why several tests put a driver in a block of its own.
    explicit ModalDriver(std::vector<Action> actions = {}) : actions_(std::move(actions)) {
        connect(&timer_, &QTimer::timeout, this, &ModalDriver::Poll);
        timer_.start(5);
    }
    // Counts the actions that were started, not those that succeeded: an action that met the wrong
    // kind of widget is counted too. Tests therefore compare this number together with what the
    // SeenBox recorded.
    std::size_t Handled() const { return handled_; }
    int Unexpected() const { return unexpected_; }

  private:
    // The timer fires in the nested event loop of the modal widget's exec(), so the slot works
    // while the code under test is still blocked in its handler. Most ticks find no modal widget,
    // or the one already dealt with, and return at once.
    void Poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == current_) {
            return;
        }
        // Set before the action runs. If a tick came while the widget was still up or closing, it
        // would otherwise spend the next action of the script on the same box.
        current_ = modal;
        CheckLanguage(modal);
        if (handled_ < actions_.size()) {
            // The index moves on before the action is called, so the count is already right for
            // whatever the action itself sets off. With two actions the first box gets
            // actions_[0], the second actions_[1], and a third falls into the branch below.
            actions_[handled_++](modal);
        } else {
            // Closing lets the blocked handler go on and the test reach its checks; the count then
            // makes the comparison of Unexpected() with 0 fail there instead of letting the run
            // hang.
            ++unexpected_;
            modal->close();
        }
    }

    QTimer timer_;
    std::vector<Action> actions_;
    std::size_t handled_ = 0;
    int unexpected_ = 0;
    // A QPointer rather than a plain pointer: it turns null when the box is destroyed. Boxes
    // raised one after another can get the same address, and with a stale plain pointer the second
    // would look like the one already handled and would wait without an answer.
    QPointer<QWidget> current_;
};

// Has to run before a button is pressed, because the box may be gone once exec() has returned, and
// because the selection is wanted as it was while the question stood.
void Record(QMessageBox* box, SeenBox* seen) {
    seen->title = box->windowTitle();
    seen->text = box->text();
    seen->details = box->informativeText();
    seen->icon = box->icon();
    seen->buttons = box->standardButtons();
    seen->buttonCount = box->buttons().size();
    // Read here so that a test can tell whether the window changed its selection before or after
    // the box. unknownFileClearsSelectionKeepsText() expects 1 in this field and -1 in the window
    // afterwards.
    seen->itemIndex = Form1 != nullptr ? Form1->rgFirmware->ItemIndex() : -2;
}

// Records the box and presses one of its buttons; button NoButton closes the box instead.
ModalDriver::Action Answer(SeenBox* seen, QMessageBox::StandardButton button) {
    // The action keeps the bare pointer, so the SeenBox has to outlive the driver that runs it;
    // the tests declare it first. When something other than a message box comes up, its class name
    // goes into seen->text, and the test's comparison of the text then prints what really
    // appeared.
    return [seen, button](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box == nullptr) {
            seen->text = QStringLiteral("not a message box: ") + modal->metaObject()->className();
            modal->close();
            return;
        }
        Record(box, seen);
        // button() gives null both for NoButton and for a standard button that this box does not
        // have. The first is how the "closed" rows of mismatch_data() dismiss a question without
        // choosing; the second ends in a failed check later instead of a box left open.
        QAbstractButton* pressed = box->button(button);
        if (pressed != nullptr) {
            pressed->click();
        } else {
            box->close();
        }
    };
}

// Records the box and presses the button of that caption (a choice in the window's own words).
ModalDriver::Action AnswerWith(SeenBox* seen, QString caption) {
    // For buttons made with a caption of their own, which no StandardButton value names. The
    // caption is compared exactly, so it has to be passed in the language the window is using, as
    // restoreAgain() does through L().
    return [seen, caption](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box == nullptr) {
            seen->text = QStringLiteral("not a message box: ") + modal->metaObject()->className();
            modal->close();
            return;
        }
        Record(box, seen);
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == caption) {
                // Returns at once, since the click ends the box and its button list should not be
                // walked any further.
                button->click();
                return;
            }
        }
        // The wanted caption is put before the text the box had, so the failing comparison shows
        // both. Closing the box afterwards keeps the test from waiting on it.
        seen->text = QStringLiteral("no button ") + caption + QStringLiteral(" in: ") + seen->text;
        box->close();
    };
}

QString Utf8(const char* utf8) {
    return QString::fromUtf8(utf8);
}
QString U(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

using testing::English;
using testing::Tr;

// A text the test compares, in the window's language: the system's Russian or its English.
QString L(const char* russian, const char* english) {
    // The language is chosen at the moment of the call. A text built before main() has applied the
    // language could come out in the wrong one, so calls belong in test functions, their _data
    // functions and SetTexts(), not in static initialisers.
    return English() ? QString::fromUtf8(english) : QString::fromUtf8(russian);
}

// Set once the language is applied (main), as the window shows them.
QString SelectFirmwareText, UnknownFirmwareText, MismatchText, UpperDoneText;

// Fills the shared texts once. main() calls it after ApplyTestLanguage() and before any test
// object runs, because L() settles on a language here and the strings are not built again.
void SetTexts() {
    SelectFirmwareText = L("Выберите тип прошивки", "Choose the firmware type");
    UnknownFirmwareText = L(
        "Тип вашей прошивки не определён! Скорее всего, она не поддерживается данной версией патча "
        "(либо она уже пропатчена) !!!",
        "The type of your firmware is not recognised! Most likely this version of the patch does "
        "not support it (or it is patched already) !!!");
    MismatchText = L(
        "Загруженная прошивка не соответствует выбранному типу или уже пропатчена. Вы уверены, что "
        "нужно продолжать?",
        "The firmware loaded does not match the type chosen or is patched already. Are you sure "
        "you want to go on?");
    UpperDoneText =
        L("На первый взгляд всё прошло успешно. Ещё раз подумайте, прежде чем заливать!!!",
          "At first sight all went well. Think again before you flash it!!!");
}

// The system's own words in Russian ("72иконок", no plural rule); English by number.
QString LanguageDoneText(int count) {
    // The plural ending is a second argument: 1 gives "1 icon added", 72 gives "72 icons added",
    // and 0 would give "0 icons added".
    if (English())
        return QStringLiteral(
                   "At first sight all went well. %1 icon%2 added. Think again before "
                   "you flash it!!!")
            .arg(count)
            .arg(count == 1 ? QString() : QStringLiteral("s"));
    return Utf8("На первый взгляд всё прошло успешно. добавлено ") + QString::number(count) +
           Utf8("иконок. Ещё раз подумайте, прежде чем заливать!!!");
}

// Russian: the system's text byte for byte; English: the same template translated, numbers
// filled in the same way.
QString MemoTextFor(int profile) {
    const QString text = English()
                             ? Translated(InstructionMessage(DerivedFirmware(profile)))
                             : QString::fromStdString(InstructionText(DerivedFirmware(profile)));
    // The template ends its lines with a carriage return and a line feed, while
    // QPlainTextEdit::toPlainText() gives line feeds alone. Without this replacement no comparison
    // with Memo1 could succeed.
    return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// A radio button takes clicks on its mark and caption only, not on the rest of its cell.
void ClickEntry(TRadioGroup* group, int index) {
    // Six pixels from the left edge at half the height falls on the round mark. The middle of the
    // widget could lie beyond a short caption such as a version name, where the click would do
    // nothing.
    QRadioButton* entry = group->Button(index);
    QTest::mouseClick(entry, Qt::LeftButton, {}, QPoint(6, entry->height() / 2));
}

// Counts the marks on the buttons themselves, independently of ItemIndex(). Tests compare both, so
// that an index of -1 with a mark still showing, or two marks at once, does not pass unnoticed.
int CheckedEntries(const TRadioGroup* group) {
    int checked = 0;
    for (int i = 0; i < group->Count(); ++i) {
        checked += group->Button(i)->isChecked() ? 1 : 0;
    }
    return checked;
}

// What a file manager's drop at the middle of `under` does: Qt hands it to the widget under the
// point or to its nearest parent that accepts drops (never past the window), with drag enter
// and move first; the drop comes only when those were accepted. True when the drop was taken.
bool DropOn(QWidget* under, const QList<QUrl>& urls) {
    // Climbs from the widget under the pointer to the one that would receive the drop. The loop
    // stops at the window even if the window takes no drops, and the check after it turns that
    // case into a refusal.
    QWidget* target = under;
    while (target != nullptr && !target->acceptDrops() && !target->isWindow()) {
        target = target->parentWidget();
    }
    if (target == nullptr || !target->acceptDrops()) {
        return false;
    }
    // File managers offer the addresses as plain text too, which an edit box takes.
    QMimeData data;
    // Both forms travel together. An edit box that handled the drop itself would insert the text,
    // so the tests that drop on edtBinFileName and edtSizeX can show that the window takes the
    // file instead.
    data.setUrls(urls);
    QStringList text;
    for (const QUrl& url : urls)
        text << url.toString();
    data.setText(text.join(QStringLiteral("\r\n")));
    // Drop events carry positions in the receiver's coordinates, so the centre of the widget under
    // the pointer has to be translated when a parent takes the drop in its place.
    const QPoint at = under->mapTo(target, under->rect().center());
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data,
                          Qt::LeftButton, Qt::NoModifier);
    // sendEvent() runs the handler before it returns, so the accepted flag can be read straight
    // from the event. Work or messages the window puts off until after the drop are not covered by
    // that, which is why callers wait a little or use QTRY_COMPARE.
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) {
        return false;
    }
    QDragMoveEvent move(at, enter.possibleActions(), &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    if (!move.isAccepted()) {
        return false;
    }
    QDropEvent drop(QPointF(at), move.possibleActions(), &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // A receiver may accept the enter and move steps and still turn the drop itself down, so the
    // last event's flag decides. dropRefused() expects false here, whichever of the three steps
    // refuses.
    return drop.isAccepted();
}

// The contrast ratio of two colours as WCAG defines it, 1 (none) to 21 (black on white).
double Contrast(const QColor& a, const QColor& b) {
    // Each channel is first made linear, then weighted; the three weights add up to 1. White gives
    // 1 and black 0, so their ratio is 1.05 / 0.05 = 21. Pure red gives 0.2126, and against white
    // 1.05 / 0.2626, just under 4.
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top whichever argument it was, so the order of the arguments does
    // not matter and the result is at least 1. The 0.05 also keeps the division defined for black.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Finds the windows among all top-level widgets. The visibility test drops those that are already
// closed but not yet deleted. The pointers are not owned: a pictures window goes away by itself
// after closing, so tests hold it in a QPointer.
std::vector<TPicturesWindow*> PicturesWindows() {
    std::vector<TPicturesWindow*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = dynamic_cast<TPicturesWindow*>(widget); window && window->isVisible())
            windows.push_back(window);
    }
    return windows;
}

// The form's action of that name; a test that needs one fails at once without it.
QAction* FormAction(const char* name) {
    QAction* action = Form1->findChild<QAction*>(QString::fromLatin1(name));
    // qFail() records the failure but does not leave the calling test function, and null is still
    // returned. Callers that go on to trigger the action therefore test the pointer and return.
    if (action == nullptr)
        QTest::qFail(qPrintable(QStringLiteral("no action ") + QLatin1String(name)), __FILE__,
                     __LINE__);
    return action;
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

  private slots:
    // QtTest calls this before each data row, not once per function, so each row gets an empty
    // folder, a cleared CurrentStruct and a new form. The folder becomes the current one before
    // the form is built, because the path box starts with a relative name and the open dialog
    // starts in the current folder.
    void init() {
        dir_ = std::make_unique<testing::TempDir>();
        oldCurrent_ = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(dir_->Path().string()));
        // CurrentStruct is a global that outlives the form. Left alone, a version chosen in the
        // row before would still be there when startState() checks that the record is empty.
        CurrentStruct = TOffsetsStruct{};
        Form1 = new TForm1;
        // Construction and FormCreate() are separate steps, and the second comes before show(), so
        // the window is set up when it first appears. darkTheme() repeats the same sequence for
        // its own form.
        Form1->FormCreate(Form1);
        Form1->show();
        // Drops whatever earlier boxes left in the list, for example those of ErrorBoxTest, which
        // runs before this class and does not look at the list. Only boxes of the current row
        // count in cleanup().
        WrongLanguage.clear();
    }

    // The order matters: pictures windows first, since closing one may raise a question; then
    // their delayed deletion, then the form, and the folder last, when no window that used its
    // files is left. The language check comes at the very end because QVERIFY2 returns from the
    // function on failure and would skip any cleaning after it.
    void cleanup() {
        // A pictures window a test left open goes, its changes discarded.
        for (TPicturesWindow* window : PicturesWindows()) {
            // A fresh driver for each window answers Discard to the question about unsaved
            // changes. A window with nothing unsaved closes without a question, and the answer is
            // simply not used.
            SeenBox box;
            ModalDriver driver({Answer(&box, QMessageBox::Discard)});
            window->close();
        }
        // Deletions put off with deleteLater() wait for an event loop, and processEvents() does
        // not carry them out. Asking for this event type by name destroys the closed windows now,
        // before the form and the folder go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete Form1;
        Form1 = nullptr;
        CurrentStruct = TOffsetsStruct{};
        // The process leaves the test's folder before dir_ is released, since Windows refuses to
        // remove a directory that is some process's current one.
        QDir::setCurrent(oldCurrent_);
        dir_.reset();
        // The list is emptied as it is taken, before the check that may return, so that a failure
        // here cannot be reported a second time by the next row.
        const QStringList wrong = std::exchange(WrongLanguage, {});
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    }

    // Every caption, title, tooltip, accessible name, menu entry and the instruction text of
    // each version, in the window's language.
    void everyTextInTheLanguage_data() {
        // -1 is the window as it starts, with an empty Memo1; the other rows select one version
        // each, so that the instruction text of that version is checked as well.
        QTest::addColumn<int>("profile");
        QTest::newRow("no version") << -1;
        for (int i = 0; i < KnownFirmwareCount; ++i)
            QTest::newRow(QByteArray::number(i).constData()) << i;
    }

    void everyTextInTheLanguage() {
        QFETCH(int, profile);
        // Selecting an entry is what fills Memo1. The comparison below also covers the row without
        // a click, where the index has to be -1.
        if (profile >= 0)
            ClickEntry(Form1->rgFirmware, profile);
        QCOMPARE(Form1->rgFirmware->ItemIndex(), profile);
        Form1->GroupBox1->show();  // its captions too, though the window hides it
        const QStringList texts = testing::VisibleTexts(Form1);
        // Guards the check that follows: if the texts were not collected, an empty list would hold
        // nothing in the wrong language and the test would pass without looking at anything.
        QVERIFY(texts.size() > 30);
        const QStringList wrong =
            testing::InOtherLanguage(texts, CurrentLanguage(), {Form1->edtBinFileName->text()});
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
        // The captions are the language's own, not the other's left untranslated.
        QCOMPARE(Form1->btnGoNew->text(), L("Патчить! (метод харанения в верхней памяти)",
                                            "Patch! (keeping in upper memory)"));
        QCOMPARE(Form1->rgFirmware->title(), L("Выберите вашу прошивку:", "Choose your firmware:"));
    }

    // No caption is cut: a single-line caption within its control, in both languages; in
    // English also the two patch buttons' wrapped lines within theirs and the warning label's
    // lines within its height (the system's Russian ones are as tall as the system made them,
    // whatever the font here); an auto-sized label reaches no box beside it. The instruction
    // text scrolls.
    void captionsFit() {
        const bool wrappedToo = English();
        Form1->GroupBox1->show();  // its captions too
        // Lets the newly shown group box and the pending layout settle, since the checks below
        // compare real widget sizes.
        QApplication::processEvents();
        QStringList cut;
        // Asks the font metrics for the rectangle the wrapped text needs inside the given area.
        // The width is compared too, because a single word longer than the line cannot be wrapped
        // and makes the rectangle wider than the area.
        const auto wrapped = [](const QFontMetrics& metrics, const QRect& area, const QString& text,
                                int flags) {
            const QRect needed = metrics.boundingRect(area, flags | Qt::TextWordWrap, text);
            return needed.height() <= area.height() && needed.width() <= area.width();
        };
        for (QLabel* label : Form1->findChildren<QLabel*>()) {
            const QRect area = label->contentsRect();
            const QFontMetrics metrics = label->fontMetrics();
            // Three cases: a wrapping label passes unmeasured in Russian, is measured in both
            // directions in English, and a label without wrapping needs its whole caption on one
            // line within the contents width.
            const bool fits =
                label->wordWrap()
                    ? !wrappedToo || wrapped(metrics, area, label->text(), int(label->alignment()))
                    : metrics.horizontalAdvance(label->text()) <= area.width();
            bool clear = true;
            // Only the edit boxes with the same parent are compared, because geometry() is
            // relative to the parent and rectangles from different parents cannot be set against
            // each other.
            for (QLineEdit* edit : label->parentWidget()->findChildren<QLineEdit*>(
                     QString(), Qt::FindDirectChildrenOnly))
                clear &= !label->geometry().intersects(edit->geometry());
            if (!fits || !clear)
                cut << label->objectName() + QStringLiteral(": ") + label->text();
        }
        for (QPushButton* button : Form1->findChildren<QPushButton*>()) {
            QStyleOptionButton option;
            option.initFrom(button);
            // The style says how much room is left inside the button's frame. Measuring against
            // the full button would let a caption run under the border.
            const QRect area =
                button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            // Only the two patch buttons are expected to break their captions over several lines.
            // The others have to fit on one line, in Russian as well as in English.
            const bool wraps = button == Form1->btnGo || button == Form1->btnGoNew;
            const bool fits =
                wraps ? !wrappedToo ||
                            wrapped(button->fontMetrics(), area, button->text(), Qt::AlignCenter)
                      : button->fontMetrics().horizontalAdvance(button->text()) <= area.width();
            if (!fits)
                cut << button->objectName() + QStringLiteral(": ") + button->text();
        }
        for (int i = 0; i < Form1->rgFirmware->Count(); ++i) {
            QRadioButton* entry = Form1->rgFirmware->Button(i);
            // The size hint covers the mark, the gap and the caption together, so it is the right
            // measure for an entry; the caption's width alone would leave out the mark.
            if (entry->sizeHint().width() > entry->width())
                cut << entry->text();
        }
        // The cast gives both list elements one type, as rgFirmware is a class derived from
        // QGroupBox. 16 pixels of the width are held back for the frame beside the title: a box
        // 196 wide leaves 180 for it.
        for (QGroupBox* group : {static_cast<QGroupBox*>(Form1->rgFirmware), Form1->GroupBox1}) {
            if (group->fontMetrics().horizontalAdvance(group->title()) > group->width() - 16)
                cut << group->objectName() + QStringLiteral(": ") + group->title();
        }
        // The cut captions are gathered first and reported together, so one run names all of them
        // instead of stopping at the first.
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

    // Qt's own box buttons in the language (Qt's Russian translation loaded in Russian).
    void standardButtonsInTheLanguage() {
        // An X600XEDC2 file with X10XEWK2 selected is a sure way to raise the mismatch question,
        // which carries two of Qt's standard buttons. Abort ends it without touching the file.
        SetPath(WriteFixture(2));
        ClickEntry(Form1->rgFirmware, 0);
        QStringList buttons;
        ModalDriver driver({[&buttons](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box != nullptr);
            // The ampersand marks the keyboard shortcut letter and is not part of the word;
            // whether a caption has one depends on the style and the translation.
            for (QAbstractButton* b : box->buttons())
                buttons << b->text().remove(QLatin1Char('&'));
            box->button(QMessageBox::Abort)->click();
        }});
        QTest::mouseClick(Form1->btnGo, Qt::LeftButton);
        QCOMPARE(driver.Handled(), std::size_t{1});
        // The order of the buttons in a box follows the platform's habits, so the captions are
        // sorted before comparing. The expected lists are written in sorted order for the same
        // reason.
        buttons.sort();
        const QStringList expected =
            English() ? QStringList{QStringLiteral("Abort"), QStringLiteral("Ignore")}
                      : QStringList{Utf8("Прервать"), Utf8("Пропустить")};
        QCOMPARE(buttons, expected);
    }

    // The window right after init(): no version chosen, no mark, no instruction text and an empty
    // record, so FormCreate() must not select or identify anything by itself.
    void startState() {
        QCOMPARE(Form1->windowTitle(), QStringLiteral("Kalvoro by Varnek build 022"));
        QCOMPARE(Form1->rgFirmware->ItemIndex(), -1);
        QCOMPARE(CheckedEntries(Form1->rgFirmware), 0);
        QVERIFY(Form1->Memo1->toPlainText().isEmpty());
        QVERIFY(CurrentStruct == TOffsetsStruct{});
        QVERIFY(Form1->GroupBox1->isHidden());

        // The path keeps its backslash on each platform. Other tests build on these numbers:
        // mismatch() compares the patched file with a patch made from default TIconParams.
        const std::vector<std::pair<QLineEdit*, QString>> texts = {
            {Form1->edtBinFileName, QStringLiteral(".\\X10XEWK2.bin")},
            {Form1->edtSizeX, QStringLiteral("60")},
            {Form1->edtSizeY, QStringLiteral("60")},
            {Form1->edtCoordX, QStringLiteral("34")},
            {Form1->edtCoordY, QStringLiteral("14")},
            {Form1->edtIconStart, QStringLiteral("1")},
            {Form1->edtIconCount, QStringLiteral("81")}};
        for (const auto& [edit, text] : texts) {
            QCOMPARE(edit->text(), text);
        }

        QCOMPARE(Form1->palette().color(QPalette::Window), QColor(Qt::white));
        QCOMPARE(Form1->Label1->palette().color(QPalette::WindowText), QColor(Qt::blue));
        QCOMPARE(Form1->Label4->palette().color(QPalette::WindowText), QColor(Qt::red));
        QVERIFY(Form1->Label4->wordWrap());
        QVERIFY(Form1->Memo1->isReadOnly());

        const QPoint screenCentre = Form1->screen()->availableGeometry().center();
        const QPoint offCentre = Form1->geometry().center() - screenCentre;
        // geometry() leaves out the window frame, and both centres are rounded to whole pixels, so
        // a distance of up to 2, counted as horizontal plus vertical offset, still passes as
        // centred.
        QVERIFY2(offCentre.manhattanLength() <= 2, "the window is not centred");

        // The icon comes once the window has been painted.
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        const QImage icon = Form1->windowIcon().pixmap(32, 32).toImage();
        QCOMPARE(icon.size(), QSize(32, 32));
        std::set<QRgb> colours;
        for (int y = 0; y < icon.height(); ++y) {
            for (int x = 0; x < icon.width(); ++x) {
                colours.insert(icon.pixel(x, y));
            }
        }
        // More than two colours rules out an empty or one-coloured picture. The upper limit guards
        // against an icon that was smoothly scaled, since blending neighbouring pixels brings in
        // many colours in between.
        QVERIFY(colours.size() > 2 && colours.size() <= 16);
        QVERIFY(!QApplication::windowIcon().isNull());
        // The desktop's icon sizes are there too, and the desktop entry is named.
        const QList<QSize> sizes = QApplication::windowIcon().availableSizes();
        for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
            QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("org.kalvoro.Kalvoro"));
    }

    // Positions are relative to each widget's own parent. edtIconCount at (50, 40) is a place
    // inside its box; taken on the form itself it would lie over edtBinFileName, which starts at
    // (5, 50) and is 151 wide. Font sizes are in pixels, so they do not depend on the screen's
    // resolution.
    void geometryAndFonts_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<bool>("bold");
        const QString sans = QStringLiteral("Liberation Sans");
        const QString serif = QStringLiteral("Liberation Serif");
        QTest::newRow("Label1") << "Label1" << QRect(5, 5, 501, 31) << serif << 19 << false;
        QTest::newRow("Label2") << "Label2" << QRect(5, 30, 501, 16) << sans << 13 << true;
        QTest::newRow("Label4") << "Label4" << QRect(5, 75, 296, 116) << sans << 11 << true;
        QTest::newRow("edtBinFileName")
            << "edtBinFileName" << QRect(5, 50, 151, 21) << sans << 11 << false;
        QTest::newRow("btnGo") << "btnGo" << QRect(5, 425, 246, 36) << sans << 16 << false;
        QTest::newRow("btnGoNew") << "btnGoNew" << QRect(260, 425, 246, 36) << sans << 16 << false;
        QTest::newRow("Memo1") << "Memo1" << QRect(5, 195, 301, 226) << sans << 11 << false;
        QTest::newRow("rgFirmware")
            << "rgFirmware" << QRect(310, 25, 196, 136) << sans << 11 << false;
        QTest::newRow("edtCoordY") << "edtCoordY" << QRect(420, 230, 56, 21) << sans << 11 << false;
        QTest::newRow("GroupBox1")
            << "GroupBox1" << QRect(310, 355, 196, 66) << sans << 11 << false;
        QTest::newRow("edtIconCount")
            << "edtIconCount" << QRect(50, 40, 51, 21) << sans << 11 << false;
    }

    void geometryAndFonts() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, family);
        QFETCH(int, pixelSize);
        QFETCH(bool, bold);
        const auto* widget = Form1->findChild<QWidget*>(name);
        QVERIFY(widget != nullptr);
        QCOMPARE(widget->geometry(), geometry);
        // QFontInfo tells which font is really used, while QFont would only repeat what was asked
        // for. The test therefore needs the Liberation fonts installed: a replacement family makes
        // the comparison fail.
        const QFontInfo font(widget->font());
        QCOMPARE(font.family(), family);
        QCOMPARE(font.pixelSize(), pixelSize);
        QCOMPARE(font.bold(), bold);
    }

    // Tab visits the controls in their listed order; labels and the scrolling frame take no
    // focus; Enter and Esc press no button wherever the focus is.
    void focusOrderAndKeys() {
        // The focus chain is a ring, so the walk ends when it comes back to the form. It includes
        // hidden widgets, which is why the two boxes for the icon range appear in the expected
        // order although their group is not shown.
        QStringList order;
        for (QWidget* w = Form1->nextInFocusChain(); w != Form1; w = w->nextInFocusChain()) {
            if ((w->focusPolicy() & Qt::TabFocus) == 0) {
                continue;
            }
            // The radio entries are reported under their group's name, and the check below drops a
            // name that repeats the one before it, so four entries in a row count as one stop. A
            // widget without a name appears under its class name, so a stray control that takes
            // the focus shows up in the failure.
            const QString name =
                w->parentWidget() == Form1->rgFirmware
                    ? QStringLiteral("rgFirmware")
                    : (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                 : w->objectName());
            if (order.isEmpty() || order.last() != name) {
                order << name;
            }
        }
        // The pictures button comes after every control of the original layout.
        const QStringList expected = {"edtBinFileName", "btnOpen",    "btnGo",     "Memo1",
                                      "rgFirmware",     "btnAnalyze", "btnGoNew",  "edtSizeX",
                                      "edtSizeY",       "edtCoordY",  "edtCoordX", "edtIconStart",
                                      "edtIconCount",   "btnPictures"};
        QCOMPARE(order, expected);

        // The spies sit behind pointers because a QSignalSpy cannot be copied or moved into a
        // vector.
        std::vector<std::unique_ptr<QSignalSpy>> clicks;
        for (QPushButton* button : Form1->findChildren<QPushButton*>()) {
            QVERIFY(!button->isDefault() && !button->autoDefault());
            clicks.push_back(std::make_unique<QSignalSpy>(button, &QPushButton::clicked));
        }
        // The five are btnOpen, btnGo, btnAnalyze, btnGoNew and btnPictures. A button added to the
        // form has to be counted here and placed in the tab order above.
        QCOMPARE(clicks.size(), std::size_t{5});
        ModalDriver driver;
        // The targets include buttons on purpose: even the button that has the focus must not
        // react to Enter. With an empty script, any box that a key did raise would be counted as
        // unexpected.
        for (QWidget* target : std::initializer_list<QWidget*>{
                 Form1->edtBinFileName, Form1->btnGo, Form1->btnAnalyze, Form1->Memo1,
                 Form1->findChild<QPushButton*>(QStringLiteral("btnPictures"))}) {
            QVERIFY(target != nullptr);
            // Return is the main key and Enter the one on the number pad; Qt reports them as
            // different keys, so each is tried. Escape is followed by the check at the end that
            // the window is still visible.
            for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
                QTest::keyClick(target, key);
            }
        }
        for (const auto& spy : clicks) {
            QCOMPARE(spy->count(), 0);
        }
        QCOMPARE(driver.Unexpected(), 0);
        QVERIFY(Form1->isVisible());
    }

    void scrollsWhenSmaller() {
        auto* area = Form1->findChild<QScrollArea*>();
        QVERIFY(area != nullptr);
        QApplication::processEvents();
        QVERIFY(!area->horizontalScrollBar()->isVisible());
        QVERIFY(!area->verticalScrollBar()->isVisible());

        Form1->resize(300, 200);
        // Scroll bars appear only when the layout has handled the new size, which happens through
        // posted events.
        QApplication::processEvents();
        QVERIFY(area->horizontalScrollBar()->isVisible());
        QVERIFY(area->verticalScrollBar()->isVisible());
        // The content keeps its fixed layout when the window shrinks: btnGoNew has the same place
        // inside the scrolled area as in geometryAndFonts_data(), and only the view onto it is
        // smaller.
        QCOMPARE(Form1->btnGoNew->geometry(), QRect(260, 425, 246, 36));
    }

    void everyControlReachableOnALaptop_data() {
        QTest::addColumn<double>("scale");
        QTest::newRow("1366x768 at 1") << 1.0;
        QTest::newRow("1366x768 at 1.25") << 1.25;
        QTest::newRow("1366x768 at 1.5") << 1.5;
    }

    // A 1366 x 768 screen with a 40-pixel panel at Qt's scale: the window and its usual frame
    // stay on the screen, and every control scrolls whole into view (as Tab brings it).
    void everyControlReachableOnALaptop() {
        QFETCH(double, scale);
        // 728 is the height of 768 without the 40-pixel panel. In Qt's scaled units the screen is
        // 1366 x 728 at scale 1, 1092 x 582 at 1.25 and 910 x 485 at 1.5, with fractions cut off.
        const QRect screen(0, 0, int(1366 / scale), int(728 / scale));
        Form1->FitInto(screen);
        QApplication::processEvents();
        // geometry() has no frame, so 30 units are added on top for the title bar. At scale 1.5
        // that leaves the window's inside at most 455 of the 485 units.
        QVERIFY(screen.contains(Form1->geometry().adjusted(0, -30, 0, 0)));  // its title bar
        auto* area = Form1->findChild<QScrollArea*>();
        QVERIFY(area != nullptr);
        int controls = 0;
        // Looks only at controls placed directly on the scrolled area that are visible and can
        // take the focus. Entries inside the radio group have another parent and are passed over.
        for (QWidget* control : area->widget()->findChildren<QWidget*>()) {
            if (!control->isVisible() || control->focusPolicy() == Qt::NoFocus ||
                control->parentWidget() != area->widget())
                continue;
            // With margins of 0 the area scrolls just far enough to show the control, so a control
            // larger than the view cannot pass the check below.
            area->ensureWidgetVisible(control, 0, 0);
            QApplication::processEvents();
            // The control's corner is translated into the viewport, which is the visible part; its
            // position on the scrolled widget would not change with scrolling.
            const QRect shown(control->mapTo(area->viewport(), QPoint()), control->size());
            QVERIFY2(area->viewport()->rect().contains(shown), qPrintable(control->objectName()));
            ++controls;
        }
        // A lower limit, so that the loop cannot pass by skipping each widget it meets.
        QVERIFY(controls >= 10);  // the boxes and the buttons
    }

    // Entry i of the selection is built-in profile i: the window's names against the profiles'.
    void selectionListsTheProfilesInOrder() {
        // Many tests here use one number as radio entry, fixture profile and index into
        // KnownFirmwares. This test holds that together: a version inserted in one list but not in
        // the other fails here.
        QCOMPARE(Form1->rgFirmware->Count(), KnownFirmwareCount);
        for (int i = 0; i < KnownFirmwareCount; ++i) {
            QCOMPARE(Form1->rgFirmware->Button(i)->text(),
                     QString::fromStdString(KnownFirmwares[static_cast<std::size_t>(i)].Name));
        }
    }

    void identifiesEachVersion_data() {
        QTest::addColumn<int>("profile");
        // The byte counts are written out as they have to appear in the instruction text. They
        // also explain the icon counts in languagePatchCount_data().
        QTest::addColumn<QString>("freeBytes");
        QTest::newRow("X10XEWK2") << 0 << "519016";
        QTest::newRow("X100XEDC2") << 1 << "519368";
        QTest::newRow("X600XEDC2") << 2 << "550092";
        QTest::newRow("X60XEDA1") << 3 << "550084";
    }

    void identifiesEachVersion() {
        QFETCH(int, profile);
        QFETCH(QString, freeBytes);
        SetPath(WriteFixture(profile));
        ModalDriver driver;
        // One click has to set everything that depends on the version: the index, the single mark,
        // the global record and the instruction text. The checks below take them one by one, with
        // no box expected on the way.
        QTest::mouseClick(Form1->btnAnalyze, Qt::LeftButton);

        QCOMPARE(driver.Unexpected(), 0);
        QCOMPARE(Form1->rgFirmware->ItemIndex(), profile);
        QVERIFY(Form1->rgFirmware->Button(profile)->isChecked());
        QCOMPARE(CheckedEntries(Form1->rgFirmware), 1);
        QVERIFY(CurrentStruct == DerivedFirmware(profile));
        QCOMPARE(Form1->Memo1->toPlainText(), MemoTextFor(profile));
        QCOMPARE(Form1->Memo1->blockCount(), 17);
        // MemoTextFor() is built with the program's own template code, so a wrong number could
        // agree with itself in the comparison above. The literal byte count from the data row is
        // an independent check.
        QVERIFY(Form1->Memo1->toPlainText().contains(
            English() ? QStringLiteral(" frees ") + freeBytes + QStringLiteral(" bytes")
                      : Utf8("освобождается ") + freeBytes + Utf8(" байт")));
    }

    // Identifying the same file again, or clicking the selected entry, rebuilds nothing;
    // choosing another entry does.
    void reselectionRebuildsNothing() {
        SetPath(WriteFixture(2));
        ModalDriver driver;
        QTest::mouseClick(Form1->btnAnalyze, Qt::LeftButton);
        QCOMPARE(Form1->rgFirmware->ItemIndex(), 2);

        // The spy is attached after the first identification, so it counts only what follows. A
        // second signal of the same text would still be counted, which is how a needless rebuild
        // would show although the text looks the same.
        QSignalSpy rebuilt(Form1->Memo1, &QPlainTextEdit::textChanged);
        QTest::mouseClick(Form1->btnAnalyze, Qt::LeftButton);
        ClickEntry(Form1->rgFirmware, 2);
        QCOMPARE(rebuilt.count(), 0);
        QCOMPARE(Form1->rgFirmware->ItemIndex(), 2);

        ClickEntry(Form1->rgFirmware, 0);
        // Exactly one signal: the window sets the text in a single step rather than clearing it
        // first and filling it afterwards.
        QCOMPARE(rebuilt.count(), 1);
        QVERIFY(CurrentStruct == DerivedFirmware(0));
        QCOMPARE(Form1->Memo1->toPlainText(), MemoTextFor(0));
        QCOMPARE(driver.Unexpected(), 0);
    }

    void unknownFileClearsSelectionKeepsText() {
        ClickEntry(Form1->rgFirmware, 1);
        QCOMPARE(Form1->rgFirmware->ItemIndex(), 1);
        const QString text = Form1->Memo1->toPlainText();
        const fs::path unknown = dir_->Path() / "unknown.bin";
        // 4096 zero bytes serve as a file that matches no known version.
        testing::WriteWholeFile(unknown, std::vector<uint8_t>(4096, 0));
        SetPath(unknown);

        SeenBox box;
        ModalDriver driver({Answer(&box, QMessageBox::Ok)});
        QTest::mouseClick(Form1->btnAnalyze, Qt::LeftButton);

        QCOMPARE(driver.Handled(), std::size_t{1});
        QCOMPARE(box.text, UnknownFirmwareText);
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(box.buttonCount, 1);
        QCOMPARE(box.title, QStringLiteral("Kalvoro"));
        QCOMPARE(box.itemIndex, 1);  // cleared only once the box is closed
        QCOMPARE(Form1->rgFirmware->ItemIndex(), -1);
        QCOMPARE(CheckedEntries(Form1->rgFirmware), 0);
        QCOMPARE(Form1->Memo1->toPlainText(), text);
        // Only the selection is cleared. The record and the text of the version chosen before
        // stay, so neither of them tells whether a version is selected at the moment; ItemIndex()
        // does.
        QVERIFY(CurrentStruct == DerivedFirmware(1));
    }

    void patchWithoutSelection_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("iconStart");
        QTest::addColumn<QString>("iconCount");
        // Only the upper-memory method reads and corrects the hidden range.
        QTest::newRow("language removal") << "btnGo"
                                          << "0"
                                          << "90";
        QTest::newRow("upper memory") << "btnGoNew"
                                      << "1"
                                      << "81";
    }

    void patchWithoutSelection() {
        QFETCH(QString, button);
        QFETCH(QString, iconStart);
        QFETCH(QString, iconCount);
        const fs::path path = WriteFixture(0);
        const std::vector<uint8_t> before = testing::ReadWholeFile(path);
        SetPath(path);
        // Each value breaks a rule of its box: 200 is too large and becomes 128, "6.5" is no whole
        // number and goes back to 60, and -1 and 0 are not accepted as coordinates and go back to
        // 34 and 14.
        Form1->edtSizeX->setText(QStringLiteral("200"));
        Form1->edtSizeY->setText(QStringLiteral("6.5"));
        Form1->edtCoordX->setText(QStringLiteral("-1"));
        Form1->edtCoordY->setText(QStringLiteral("0"));
        // For the upper-memory method 0 is below the first icon and becomes 1, and 90 is more than
        // the table holds and becomes 81. Language removal leaves both as typed.
        Form1->edtIconStart->setText(QStringLiteral("0"));
        Form1->edtIconCount->setText(QStringLiteral("90"));

        SeenBox box;
        ModalDriver driver({Answer(&box, QMessageBox::Ok)});
        // The boxes are corrected although no patch is made, so the click handler puts the numbers
        // right even when it then stops at the missing selection. The file is compared at the end
        // to show that it was not touched.
        QTest::mouseClick(Form1->findChild<QPushButton*>(button), Qt::LeftButton);

        QCOMPARE(driver.Handled(), std::size_t{1});
        QCOMPARE(driver.Unexpected(), 0);
        QCOMPARE(box.text, SelectFirmwareText);
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(box.buttonCount, 1);
        QCOMPARE(Form1->edtSizeX->text(), QStringLiteral("128"));
        QCOMPARE(Form1->edtSizeY->text(), QStringLiteral("60"));
        QCOMPARE(Form1->edtCoordX->text(), QStringLiteral("34"));
        QCOMPARE(Form1->edtCoordY->text(), QStringLiteral("14"));
        QCOMPARE(Form1->edtIconStart->text(), iconStart);
        QCOMPARE(Form1->edtIconCount->text(), iconCount);
        QVERIFY(testing::ReadWholeFile(path) == before);
    }

    void mismatch_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("patched");
        // Answer() finds no button for NoButton and closes the box, which has to count the same as
        // Abort.
        const int close = QMessageBox::NoButton;
        QTest::newRow("language removal, Abort") << "btnGo" << int(QMessageBox::Abort) << false;
        QTest::newRow("language removal, closed") << "btnGo" << close << false;
        QTest::newRow("language removal, Ignore") << "btnGo" << int(QMessageBox::Ignore) << true;
        QTest::newRow("upper memory, Abort") << "btnGoNew" << int(QMessageBox::Abort) << false;
        QTest::newRow("upper memory, closed") << "btnGoNew" << close << false;
        QTest::newRow("upper memory, Ignore") << "btnGoNew" << int(QMessageBox::Ignore) << true;
    }

    // The file is X100XEDC2 while X10XEWK2 is selected. Ignore patches with the selected
    // firmware's addresses, anything else leaves the file as it was.
    void mismatch() {
        QFETCH(QString, button);
        QFETCH(int, answer);
        QFETCH(bool, patched);
        const fs::path path = WriteFixture(1);
        const std::vector<uint8_t> before = testing::ReadWholeFile(path);
        SetPath(path);
        ClickEntry(Form1->rgFirmware, 0);

        SeenBox warning, result;
        // Two answers are prepared, but the second is used only when the patch goes ahead.
        // Handled() therefore tells the cases apart: 1 after Abort or closing, 2 after Ignore.
        ModalDriver driver({Answer(&warning, QMessageBox::StandardButton(answer)),
                            Answer(&result, QMessageBox::Ok)});
        QTest::mouseClick(Form1->findChild<QPushButton*>(button), Qt::LeftButton);

        QCOMPARE(warning.text, MismatchText);
        // After the system's question: what the file is and what was chosen.
        QCOMPARE(warning.details, L("Файл — прошивка X100XEDC2, ещё не пропатченная.\n"
                                    "Выбрана прошивка X10XEWK2: если продолжить, файл будет "
                                    "изменён по её адресам.",
                                    "The file is X100XEDC2 firmware, not patched yet.\n"
                                    "X10XEWK2 is chosen: if you go on, the file is changed at "
                                    "its addresses."));
        QCOMPARE(warning.icon, QMessageBox::Warning);
        QCOMPARE(warning.buttons, QMessageBox::Abort | QMessageBox::Ignore);
        QCOMPARE(warning.buttonCount, 2);
        QCOMPARE(warning.title, QStringLiteral("Kalvoro"));
        QCOMPARE(driver.Unexpected(), 0);
        const std::vector<uint8_t> after = testing::ReadWholeFile(path);
        // The backup is made only when something is about to be written. A refused question must
        // leave no NAME.orig behind, while after Ignore it has to hold the bytes from before.
        const fs::path backup = path.string() + ".orig";
        if (!patched) {
            QCOMPARE(driver.Handled(), std::size_t{1});
            QVERIFY(after == before);
            QVERIFY(!fs::exists(backup));
            return;
        }
        QVERIFY(testing::ReadWholeFile(backup) == before);
        QCOMPARE(driver.Handled(), std::size_t{2});
        // The result says which layout was written over what.
        QVERIFY2(result.details.startsWith(
                     L("Записано по адресам прошивки X10XEWK2, выбранной вручную. Файл — "
                       "прошивка X100XEDC2, ещё не пропатченная.",
                       "Written at the addresses of X10XEWK2, chosen by hand. The file is "
                       "X100XEDC2 firmware, not patched yet.")),
                 qPrintable(result.details));
        // The expected file is made in memory from the same starting bytes, with the selected
        // version's addresses rather than those of the file. It matches only while the window's
        // starting numbers and the defaults of TIconParams agree.
        TMemoryStream expected(before);
        if (button == "btnGo") {
            const int32_t written =
                ApplyPatch(expected, TPatchMethod::Languages, DerivedFirmware(0), TIconParams{});
            QCOMPARE(written, 72);
            QCOMPARE(result.text, LanguageDoneText(72));
        } else {
            ApplyPatch(expected, TPatchMethod::UpperMemory, DerivedFirmware(0), TIconParams{});
            QCOMPARE(result.text, UpperDoneText);
            QCOMPARE(after.size(), std::size_t{12183072});
        }
        QVERIFY(after == expected.Bytes());
    }

    void mismatchSaysWhatTheFileIs_data() {
        // Each row gives one state the file can be in; the texts are built through L() when the
        // rows are made, at which point the language is already set.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("file");  // the first line after the system's question
        QTest::newRow("another version") << "plain"
                                         << L("Файл — прошивка X600XEDC2, ещё не пропатченная.",
                                              "The file is X600XEDC2 firmware, not patched yet.");
        QTest::newRow("another version, upper-memory patched")
            << "upper"
            << L("Файл — прошивка X600XEDC2, уже пропатченная методом хранения в "
                 "верхней памяти.",
                 "The file is X600XEDC2 firmware, already patched by keeping the "
                 "pictures in upper memory.");
        QTest::newRow("the version chosen, languages removed")
            << "languages"
            << L("Файл — прошивка X10XEWK2, уже пропатченная методом удаления "
                 "языков.",
                 "The file is X10XEWK2 firmware, already patched by removing "
                 "languages.");
        QTest::newRow("no known version")
            << "unknown"
            << L("Версию файла определить не удалось: это не одна из четырёх "
                 "известных прошивок.",
                 "The file's version cannot be told: it is none of the four "
                 "firmware versions known.");
    }

    // With X10XEWK2 chosen, the upper-memory patch's question names what the file is, so that
    // Ignore is never a blind answer; Abort leaves the file alone.
    void mismatchSaysWhatTheFileIs() {
        QFETCH(QString, kind);
        QFETCH(QString, file);
        const fs::path path = dir_->Path() / "firmware.bin";
        // "plain" and "upper" use an X600XEDC2 image, so version and selection differ. "languages"
        // uses the selected X10XEWK2 itself: there the version is right and only the earlier patch
        // makes the file fail to match.
        if (kind == "unknown") {
            testing::WriteWholeFile(path, std::vector<uint8_t>(4096, 0));
        } else {
            const int profile = kind == "languages" ? 0 : 2;
            TMemoryStream image(testing::BuildFixtureImage(profile));
            if (kind != "plain")
                ApplyPatch(image,
                           kind == "upper" ? TPatchMethod::UpperMemory : TPatchMethod::Languages,
                           DerivedFirmware(profile), TIconParams{});
            testing::WriteWholeFile(path, image.Bytes());
        }
        const std::vector<uint8_t> before = testing::ReadWholeFile(path);
        SetPath(path);
        ClickEntry(Form1->rgFirmware, 0);
        SeenBox warning;
        ModalDriver driver({Answer(&warning, QMessageBox::Abort)});
        // The upper-memory button is used because language removal refuses a file without its
        // languages before it asks anything, and the "languages" row would then not reach the
        // question.
        QTest::mouseClick(Form1->btnGoNew, Qt::LeftButton);
        QCOMPARE(driver.Handled(), std::size_t{1});
        QCOMPARE(driver.Unexpected(), 0);
        QCOMPARE(warning.text, MismatchText);
        const QStringList lines = warning.details.split(QLatin1Char('\n'));
        // Two lines: the first tells what the file is and differs from row to row, the second
        // tells what going on would do and names the version chosen.
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], file);
        QVERIFY2(lines[1].contains(QStringLiteral("X10XEWK2")), qPrintable(lines[1]));
        QVERIFY(testing::ReadWholeFile(path) == before);
    }

    // A file whose languages are already removed: the language patch shows the error box before
    // any question, so «Ignore» is never offered, and writes nothing; the upper-memory patch
    // still asks and, with Ignore, patches.
    void secondLanguageRemovalIsRefused() {
        const fs::path path = WriteFixture(0);
        {
            // The languages are removed directly on the bytes and not through the window, so no
            // backup exists yet and no box has been shown when the test proper begins.
            TMemoryStream patched(testing::ReadWholeFile(path));
            ApplyPatch(patched, TPatchMethod::Languages, DerivedFirmware(0), TIconParams{});
            testing::WriteWholeFile(path, patched.Bytes());
        }
        const std::vector<uint8_t> before = testing::ReadWholeFile(path);
        SetPath(path);
        ClickEntry(Form1->rgFirmware, 0);

        SeenBox error;
        {
            // The driver lives in a block of its own so that it is gone before the next one
            // starts; otherwise its empty script would close the question that the second driver
            // should answer.
            ModalDriver driver({Answer(&error, QMessageBox::Ok)});
            QTest::mouseClick(Form1->btnGo, Qt::LeftButton);
            QCOMPARE(driver.Handled(), std::size_t{1});
            QCOMPARE(driver.Unexpected(), 0);
        }
        QCOMPARE(error.icon, QMessageBox::Critical);
        QVERIFY2(error.text.startsWith(L("Языки файла \"", "The languages of file \"")),
                 qPrintable(error.text));
        QVERIFY(error.text.contains(L("та, что пишет патч удаления языков для X10XEWK2",
                                      "is the one the language patch writes for X10XEWK2")));
        // The refusal comes before any writing, so the file must be the same to the last byte.
        QVERIFY(testing::ReadWholeFile(path) == before);

        SeenBox warning, result;
        ModalDriver driver(
            {Answer(&warning, QMessageBox::Ignore), Answer(&result, QMessageBox::Ok)});
        QTest::mouseClick(Form1->btnGoNew, Qt::LeftButton);
        QCOMPARE(driver.Handled(), std::size_t{2});
        QCOMPARE(warning.text, MismatchText);
        QCOMPARE(result.text, UpperDoneText);
        // Only a change is checked here; the question with Ignore and the exact bytes of such a
        // patch are the subject of mismatch().
        QVERIFY(testing::ReadWholeFile(path) != before);
    }

    // The counts agree with the free bytes of the version divided by two bytes for each pixel,
    // rounded down: 519016 / (60 x 60 x 2) is 72.08, so 72; with 128 x 128 it is 15.8, so 15. For
    // 56 x 56 it would be 82, but the table ends at 81, which is the limit the last row tests.
    void languagePatchCount_data() {
        QTest::addColumn<int>("profile");
        QTest::addColumn<QString>("size");
        QTest::addColumn<int>("count");
        QTest::newRow("X10XEWK2 60x60") << 0 << "60" << 72;
        QTest::newRow("X600XEDC2 60x60") << 2 << "60" << 76;
        QTest::newRow("X10XEWK2 128x128") << 0 << "128" << 15;
        QTest::newRow("X600XEDC2 58x58, the whole table") << 2 << "58" << 81;
        QTest::newRow("X10XEWK2 56x56, more than the table holds") << 0 << "56" << 81;
    }

    void languagePatchCount() {
        QFETCH(int, profile);
        QFETCH(QString, size);
        QFETCH(int, count);
        const fs::path path = WriteFixture(profile);
        SetPath(path);
        Form1->edtSizeX->setText(size);
        Form1->edtSizeY->setText(size);
        SeenBox box;
        ModalDriver driver({Answer(&box, QMessageBox::Ok)});
        // Identifying first selects the right version, so the patch runs without the mismatch
        // question and the only box is the result.
        QTest::mouseClick(Form1->btnAnalyze, Qt::LeftButton);
        QTest::mouseClick(Form1->btnGo, Qt::LeftButton);

        QCOMPARE(driver.Handled(), std::size_t{1});
        QCOMPARE(driver.Unexpected(), 0);
        QCOMPARE(box.text, LanguageDoneText(count));
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        // Language removal changes what the identification looks at, so the file is unknown
        // afterwards. The upper-memory patch differs in this: upperPatch() expects the same call
        // to give the version still.
        QCOMPARE(Analyze(TPath(path.string())), -1);  // a patched file no longer identifies
    }

    void upperPatch() {
        const fs::path path = WriteFixture(0);
        SetPath(path);
        // Both hidden boxes get values outside their range. The patch has to correct them to 1 and
        // 81 and leave their group hidden, although the user cannot see what was changed.
        Form1->edtIconStart->setText(QStringLiteral("90"));
        Form1->edtIconCount->setText(QStringLiteral("0"));
        SeenBox box;
        ModalDriver driver({Answer(&box, QMessageBox::Ok)});
        QTest::mouseClick(Form1->btnAnalyze, Qt::LeftButton);
        QTest::mouseClick(Form1->btnGoNew, Qt::LeftButton);

        QCOMPARE(driver.Handled(), std::size_t{1});
        QCOMPARE(driver.Unexpected(), 0);
        QCOMPARE(box.text, UpperDoneText);
        QCOMPARE(fs::file_size(path), std::uintmax_t{12183072});
        QCOMPARE(Analyze(TPath(path.string())), 0);  // the signature stays
        QCOMPARE(Form1->edtIconStart->text(), QStringLiteral("1"));
        QCOMPARE(Form1->edtIconCount->text(), QStringLiteral("81"));
        QVERIFY(Form1->GroupBox1->isHidden());
    }

    void patchKeepsTheOriginal_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("done");
        QTest::newRow("language removal") << "btnGo" << LanguageDoneText(72);
        QTest::newRow("upper memory") << "btnGoNew" << UpperDoneText;
    }

    // The window keeps the original as NAME.orig; the one result box keeps the system's text
    // and says after it where the original is, how to put it back (the context menu's entry)
    // and that the pictures come next (the button). A later patch leaves that first original
    // alone, and says so.
    void patchKeepsTheOriginal() {
        QFETCH(QString, button);
        QFETCH(QString, done);
        const fs::path path = WriteFixture(0);
        const fs::path backup = path.string() + ".orig";
        const std::vector<uint8_t> before = testing::ReadWholeFile(path);
        SetPath(path);
        QTest::mouseClick(Form1->btnAnalyze, Qt::LeftButton);
        // The first round makes the backup, the second meets it. The backup is compared after each
        // round with the bytes from before the first, so a second patch that saved the already
        // patched file over it would fail.
        for (int round = 0; round < 2; ++round) {
            SeenBox box;
            ModalDriver driver({Answer(&box, QMessageBox::Ok)});
            if (round == 1)
                ClickEntry(Form1->rgFirmware, 0);
            QTest::mouseClick(Form1->findChild<QPushButton*>(button), Qt::LeftButton);
            if (round == 1 && button == "btnGo") {
                // Its languages are already removed: refused with the error box, nothing asked.
                QCOMPARE(box.icon, QMessageBox::Critical);
                QVERIFY(box.text.startsWith(L("Языки файла \"", "The languages of file \"")));
            } else {
                QCOMPARE(driver.Handled(), std::size_t{1});
                QCOMPARE(box.text, done);
                QCOMPARE(box.icon, QMessageBox::NoIcon);
                const QString shown = QDir::toNativeSeparators(
                    QString::fromStdString(BackupPathOf(TPath(path.string()))));
                const QString kept =
                    round == 0 ? L("Исходный файл сохранён рядом как %1.",
                                   "The original is kept beside it as %1.")
                               : L("Самый первый исходный файл по-прежнему хранится в %1.",
                                   "The very first original is still kept in %1.");
                // The details are three paragraphs parted by empty lines: where the original is,
                // how to put it back, and that the pictures come next. Only the first differs
                // between the rounds.
                const QStringList paragraphs = box.details.split(QStringLiteral("\n\n"));
                QCOMPARE(paragraphs.size(), 3);
                QCOMPARE(paragraphs[0], kept.arg(shown));
                // The caption is read from the action itself, so the advice in the box has to
                // quote the menu entry as it is really called. The next check does the same for
                // the pictures button.
                QVERIFY2(paragraphs[1].contains(Utf8("«") + FormAction("actRestore")->text() +
                                                Utf8("»")),
                         qPrintable(paragraphs[1]));
                QVERIFY2(paragraphs[2].contains(Utf8("«") + Form1->btnPictures->text() + Utf8("»")),
                         qPrintable(paragraphs[2]));
            }
            QCOMPARE(driver.Unexpected(), 0);
            QVERIFY(testing::ReadWholeFile(backup) == before);
            QVERIFY(testing::ReadWholeFile(path) != before);
            // One link means that the file shares its data with no other name. Were the backup a
            // hard link to it, the count would be 2 and a write into either would change both.
            QCOMPARE(fs::hard_link_count(path), std::uintmax_t{1});
        }
    }

    void openErrorShowsErrorBox_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("identify") << "btnAnalyze";
        QTest::newRow("language removal") << "btnGo";
        QTest::newRow("upper memory") << "btnGoNew";
    }

    // A relative name that does not exist: the default error box names it made absolute, and
    // the window, its selection and its text stay as they were.
    void openErrorShowsErrorBox() {
        QFETCH(QString, button);
        // With a version selected the two patch buttons get past the check for a selection and
        // reach the point of opening the file, so all three rows fail for the same reason.
        ClickEntry(Form1->rgFirmware, 1);
        const QString text = Form1->Memo1->toPlainText();
        Form1->edtBinFileName->setText(QStringLiteral("missing.bin"));

        SeenBox box;
        ModalDriver driver({Answer(&box, QMessageBox::Ok)});
        QTest::mouseClick(Form1->findChild<QPushButton*>(button), Qt::LeftButton);

        QCOMPARE(driver.Handled(), std::size_t{1});
        QCOMPARE(driver.Unexpected(), 0);
        const QString absolute = QDir::toNativeSeparators(
            QDir::current().absoluteFilePath(QStringLiteral("missing.bin")));
#ifdef _WIN32
        // Windows' own wording of ERROR_FILE_NOT_FOUND.
        const QString reason = QString::fromStdString(SystemErrorText(2));
#else
        // The system's words for a missing file come in the encoding of the locale, hence the
        // conversion from local 8-bit text.
        const QString reason = QString::fromLocal8Bit(std::strerror(ENOENT));
#endif
        // The name is shown absolute although it was typed relative. The last full stop is not
        // part of the system's message; finalStop_data() shows when the error box adds one.
        QCOMPARE(box.text, QStringLiteral("Cannot open file \"") + absolute +
                               QStringLiteral("\". ") + reason + u'.');
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(box.buttonCount, 1);
        QCOMPARE(box.title, QStringLiteral("Kalvoro"));
        QVERIFY(Form1->isVisible());
        QCOMPARE(Form1->rgFirmware->ItemIndex(), 1);
        QCOMPARE(Form1->Memo1->toPlainText(), text);
        // Opening a file for patching must not create it when it is missing.
        QVERIFY(!fs::exists(dir_->Path() / "missing.bin"));
    }

    void openDialog_data() {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("cancel") << false;
        QTest::newRow("confirm a name that does not exist") << true;
    }

    void openDialog() {
        QFETCH(bool, confirm);
        // The typed path points to another folder, which shows that the dialog does not start from
        // the path box: it opens in the current folder with the preset name, and Cancel leaves
        // this text alone.
        const QString elsewhere = QStringLiteral("/elsewhere/other.bin");
        Form1->edtBinFileName->setText(elsewhere);
        QString className, directory, presetName;
        QWidget* owner = nullptr;
        // The action takes the local variables by reference. That holds because it runs during the
        // click below, while this function is still on the stack. What it notes is compared only
        // afterwards, outside the dialog's event loop.
        ModalDriver driver({[&](QWidget* modal) {
            className = QString::fromLatin1(modal->metaObject()->className());
            owner = modal->parentWidget();
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            auto* name = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (dialog == nullptr || name == nullptr) {
                modal->close();
                return;
            }
            directory = dialog->directory().absolutePath();
            presetName = name->text();
            if (!confirm) {
                QTest::keyClick(name, Qt::Key_Escape);
                return;
            }
            // Set rather than typed: typing opens the name completer's popup.
            name->setText(QStringLiteral("new.bin"));
            QTest::keyClick(name, Qt::Key_Return);
            if (modal->isVisible()) {
                modal->close();  // refused: fail on the path box, do not hang
            }
        }});
        QTest::mouseClick(Form1->btnOpen, Qt::LeftButton);

        QCOMPARE(driver.Handled(), std::size_t{1});
        QCOMPARE(driver.Unexpected(), 0);
        // Also makes sure that Qt's own dialog came up. The actions look for its inner
        // "fileNameEdit", which a native dialog does not have.
        QCOMPARE(className, QStringLiteral("QFileDialog"));
        QCOMPARE(owner, static_cast<QWidget*>(Form1));
        QCOMPARE(directory, QDir::currentPath());
#ifdef _WIN32
        // Qt's own dialog shows the preset name made absolute on Windows.
        QCOMPARE(presetName, QDir::toNativeSeparators(
                                 QDir::current().absoluteFilePath(QStringLiteral("X10XEWK2.bin"))));
#else
        QCOMPARE(presetName, QStringLiteral("X10XEWK2.bin"));
#endif
        QCOMPARE(Form1->edtBinFileName->text(),
                 confirm ? QDir::toNativeSeparators(
                               QDir::current().absoluteFilePath(QStringLiteral("new.bin")))
                         : elsewhere);
        // Choosing a name only fills the path box; no file is created for it.
        QVERIFY(!fs::exists(dir_->Path() / "new.bin"));
    }

    // A name that is not UTF-8 (CP1251, as unzip leaves names from Windows archives) reaches
    // the file as its bytes whichever way the window is given it, and shows escaped.
    void nameNotUtf8_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("shownEscaped");  // else the box keeps what was typed
        QTest::newRow("drop") << "drop" << true;
        QTest::newRow("open dialog, the name as Qt decodes it") << "dialog" << true;
        QTest::newRow("typed as the window shows it") << "typed shown" << false;
        QTest::newRow("typed as Qt decodes it") << "typed decoded" << false;
    }

    void nameNotUtf8() {
        QFETCH(QString, how);
        QFETCH(bool, shownEscaped);
#ifdef _WIN32
        QSKIP("Windows names are UTF-16");
#endif
        // The three bytes before the dot are not valid UTF-8. The dot also ends the last hex
        // escape, which would otherwise swallow a following letter such as the b of "bin".
        const std::string leaf = "\xcf\xf0\xe8.bin";  // "При.bin" in CP1251
        const std::string folder = dir_->Path().string();
        const std::string file = folder + "/" + leaf;
        testing::WriteWholeFile(fs::path(file), testing::BuildFixtureImage(2));
        const QString folderText = QString::fromStdString(folder);
        // The window shows each byte it cannot decode as a backslash and three octal digits: 0xCF
        // is \317, 0xF0 is \360 and 0xE8 is \350.
        const QString escaped = folderText + QStringLiteral("/\\317\\360\\350.bin");
        const QString decoded = QFile::decodeName(QByteArray::fromStdString(leaf));
        // Qt's own dialog lists no such name: it is typed there as Qt would show it.
        std::vector<ModalDriver::Action> answers;
        if (how == "dialog")
            answers.push_back([&](QWidget* modal) {
                auto* name = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (name == nullptr) {
                    modal->close();
                    return;
                }
                name->setText(folderText + QLatin1Char('/') + decoded);
                QTest::keyClick(name, Qt::Key_Return);
                if (modal->isVisible())
                    modal->close();
            });
        ModalDriver driver(answers);
        if (how == "drop") {
            // Built from percent-encoded bytes, because QUrl::fromLocalFile() takes a QString and
            // the raw name would not survive in one. The slashes are left as they are so that the
            // path keeps its parts.
            const QUrl url = QUrl::fromEncoded(
                "file://" + QByteArray::fromStdString(file).toPercentEncoding("/"));
            QVERIFY(DropOn(Form1->edtBinFileName, {url}));
            // The drop identifies the file by itself, possibly after the event has returned, so
            // the test waits a moment. The other ways only fill the path box and need the click on
            // btnAnalyze.
            QTest::qWait(50);
        } else if (how == "dialog") {
            QTest::mouseClick(Form1->btnOpen, Qt::LeftButton);
            QCOMPARE(driver.Handled(), std::size_t{1});
            QTest::mouseClick(Form1->btnAnalyze, Qt::LeftButton);
        } else {
            Form1->edtBinFileName->setText(
                how == "typed shown" ? escaped : folderText + QLatin1Char('/') + decoded);
            QTest::mouseClick(Form1->btnAnalyze, Qt::LeftButton);
        }
        QCOMPARE(driver.Unexpected(), 0);
        // Index 2 can come only from reading the file's content, so it proves that the name
        // reached the file system with its original bytes, whatever the path box shows.
        QCOMPARE(Form1->rgFirmware->ItemIndex(), 2);
        if (shownEscaped)
            QCOMPARE(Form1->edtBinFileName->text(), escaped);
    }

    // The drop of one local file, anywhere on the window, names it in the path box as «Открыть»
    // does and identifies it as «Анализ» does; the boxes keep their values.
    void dropOneFile_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("path box") << "edtBinFileName";
        QTest::newRow("instruction text") << "Memo1";
        QTest::newRow("warning") << "Label4";
        QTest::newRow("size box") << "edtSizeX";
        QTest::newRow("patch button") << "btnGo";
        QTest::newRow("firmware entry") << "rgFirmware";
    }

    void dropOneFile() {
        QFETCH(QString, target);
        QWidget* under = Form1->findChild<QWidget*>(target);
        QVERIFY(under != nullptr);
        // The pointer is never over the text box or the group as such: a scrolling widget is
        // covered by its viewport, and the group's cells by its buttons. The drop starts from the
        // widget that would really be under it.
        if (under == Form1->Memo1) {
            under = Form1->Memo1->viewport();
        } else if (under == Form1->rgFirmware) {
            under = Form1->rgFirmware->Button(2);
        }
        const fs::path file = dir_->Path() / "x600.bin";
        testing::WriteWholeFile(file, testing::BuildFixtureImage(2));
        QSignalSpy rebuilt(Form1->Memo1, &QPlainTextEdit::textChanged);
        ModalDriver driver;

        QVERIFY(DropOn(under, {QUrl::fromLocalFile(QString::fromStdString(file.string()))}));
        QTest::qWait(50);

        QCOMPARE(Form1->edtBinFileName->text(),
                 QDir::toNativeSeparators(QDir::cleanPath(QString::fromStdString(file.string()))));
        QCOMPARE(driver.Unexpected(), 0);
        QCOMPARE(Form1->rgFirmware->ItemIndex(), 2);
        // One rebuild for one drop: naming the file and identifying it must not each set the text.
        QCOMPARE(rebuilt.count(), 1);
        QCOMPARE(Form1->Memo1->toPlainText(), MemoTextFor(2));
        // Matters most in the row that drops on this very box: it would take the address as text
        // if the window let it.
        QCOMPARE(Form1->edtSizeX->text(), QStringLiteral("60"));
    }

    void dropIdentifiesTheFile_data() {
        QTest::addColumn<int>("selected");  // before the drop, -1 for none
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("found");
        QTest::newRow("X10XEWK2 over X600XEDC2") << 2 << "X10XEWK2" << 0;
        QTest::newRow("X60XEDA1, nothing selected") << -1 << "X60XEDA1" << 3;
        QTest::newRow("the version selected") << 1 << "X100XEDC2" << 1;
        QTest::newRow("no known version over X100XEDC2") << 1 << "unknown" << -1;
        QTest::newRow("languages removed over X10XEWK2") << 0 << "languages" << -1;
    }

    // A new file dropped takes its own version, not the one chosen for the file before: the
    // selection, its record and text follow, and a patch then writes the file's own layout.
    // A file of no known version gets «Анализ»'s message and no selection.
    void dropIdentifiesTheFile() {
        // selected is the entry chosen before the drop and found the one expected after it; found
        // is -1 where the file is of no version the identification knows, which includes one whose
        // languages are removed.
        QFETCH(int, selected);
        QFETCH(QString, kind);
        QFETCH(int, found);
        if (selected >= 0)
            ClickEntry(Form1->rgFirmware, selected);
        const QString text = Form1->Memo1->toPlainText();
        const fs::path file = dir_->Path() / "dropped.bin";
        if (kind == "unknown") {
            testing::WriteWholeFile(file, std::vector<uint8_t>(4096, 0));
        } else if (kind == "languages") {
            TMemoryStream image(testing::BuildFixtureImage(0));
            ApplyPatch(image, TPatchMethod::Languages, DerivedFirmware(0), TIconParams{});
            testing::WriteWholeFile(file, image.Bytes());
        } else {
            const auto name = kind.toStdString();
            int profile = 0;
            // The search has no end of its own, so a kind used in the data rows has to be spelled
            // exactly like one of the names in KnownFirmwares.
            while (KnownFirmwares[std::size_t(profile)].Name != name)
                ++profile;
            testing::WriteWholeFile(file, testing::BuildFixtureImage(profile));
        }
        SeenBox box;
        {
            std::vector<ModalDriver::Action> answers;
            // Only an unrecognised file raises a message. For the others the script stays empty,
            // so that any box would be counted as unexpected.
            if (found < 0)
                answers.push_back(Answer(&box, QMessageBox::Ok));
            ModalDriver driver(std::move(answers));
            QVERIFY(DropOn(Form1->Label3,
                           {QUrl::fromLocalFile(QString::fromStdString(file.string()))}));
            // Waits for the index because the identification may follow after the drop event. In
            // the row where the version dropped is the one already selected this holds at once,
            // and the short wait below gives a late box time to appear.
            QTRY_COMPARE(Form1->rgFirmware->ItemIndex(), found);
            QTest::qWait(20);
            QCOMPARE(driver.Handled(), found < 0 ? std::size_t{1} : std::size_t{0});
            QCOMPARE(driver.Unexpected(), 0);
        }
        if (found < 0) {
            QCOMPARE(box.text, UnknownFirmwareText);
            QCOMPARE(box.itemIndex, selected);  // cleared once the box is closed, as «Анализ»
            QCOMPARE(Form1->Memo1->toPlainText(), text);
            return;
        }
        QVERIFY(CurrentStruct == DerivedFirmware(found));
        QCOMPARE(Form1->Memo1->toPlainText(), MemoTextFor(found));
        // No question: the file is the version selected, and its own layout is written.
        SeenBox done;
        // Started only after the first driver's block has ended. One answer is enough: a patch
        // that still saw the old selection would ask about the mismatch first and use it up there.
        ModalDriver driver({Answer(&done, QMessageBox::Ok)});
        QTest::mouseClick(Form1->btnGoNew, Qt::LeftButton);
        QCOMPARE(driver.Handled(), std::size_t{1});
        QCOMPARE(done.text, UpperDoneText);
        // The size shows whose layout was written: 12183072 bytes for the first two versions,
        // 12838432 for the other two.
        QCOMPARE(fs::file_size(file),
                 found < 2 ? std::uintmax_t{12183072} : std::uintmax_t{12838432});
    }

    void dropRefused_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("two files")
            << "two" << L("Перетащите только один файл прошивки.", "Drop only one firmware file.");
        QTest::newRow("a folder") << "folder"
                                  << L("Это папка. Перетащите сам файл прошивки.",
                                       "This is a folder. Drop the firmware file itself.");
        QTest::newRow("a web address")
            << "web"
            << L("Перетащите файл прошивки с этого компьютера, а не адрес в сети.",
                 "Drop a firmware file from this computer, not an address on the network.");
    }

    // Several files, a folder or an address that is no local file: a short message, and the
    // path box keeps its text.
    void dropRefused() {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        const fs::path a = dir_->Path() / "a.bin", b = dir_->Path() / "b.bin";
        testing::WriteWholeFile(a, testing::BuildFixtureImage(0));
        testing::WriteWholeFile(b, testing::BuildFixtureImage(1));
        fs::create_directory(dir_->Path() / "folder");
        const auto url = [](const fs::path& p) {
            return QUrl::fromLocalFile(QString::fromStdString(p.string()));
        };
        // The two files are real images of different versions and the folder exists, so the
        // refusal comes from what was dropped and not from a missing file. The web address is only
        // passed along as data.
        QList<QUrl> urls;
        if (kind == "two") {
            urls = {url(a), url(b)};
        } else if (kind == "folder") {
            urls = {url(dir_->Path() / "folder")};
        } else {
            urls = {QUrl(QStringLiteral("https://example.org/x600.bin"))};
        }
        // Two starting points: over the path box, which could take the address as text, and over a
        // label.
        for (QWidget* under :
             {static_cast<QWidget*>(Form1->edtBinFileName), static_cast<QWidget*>(Form1->Label3)}) {
            SeenBox box;
            ModalDriver driver({Answer(&box, QMessageBox::Ok)});
            QVERIFY(!DropOn(under, urls));
            // DropOn() has already reported the refusal at this point; the message may come
            // afterwards, so the count is waited for.
            QTRY_COMPARE(driver.Handled(), std::size_t{1});
            QCOMPARE(driver.Unexpected(), 0);
            QCOMPARE(box.text, message);
            QCOMPARE(box.icon, QMessageBox::NoIcon);
            QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
            QCOMPARE(box.title, QStringLiteral("Kalvoro"));
            // Checked after each target, so the second round also starts with the original text.
            QCOMPARE(Form1->edtBinFileName->text(), QStringLiteral(".\\X10XEWK2.bin"));
        }
    }

    // The form stays white under a dark theme; every text on it stays readable, and the
    // pictures window follows the theme.
    void darkTheme() {
        const QString style = QApplication::style()->name();
        const QPalette palette = QApplication::palette();
        // Style and palette belong to the whole application. The guard puts them back on each way
        // out, including the early return of a failed check, so that later tests do not run in the
        // dark theme.
        const auto restore = qScopeGuard([&] {
            QApplication::setStyle(style);
            QApplication::setPalette(palette);
        });
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setPalette(testing::DarkPalette());
        // A form of its own is needed, because Form1 was built by init() before the palette
        // changed and the test is about a window that starts under the dark theme.
        TForm1 form;
        form.FormCreate(&form);
        form.show();
        QCOMPARE(form.palette().color(QPalette::Window), QColor(Qt::white));
        QCOMPARE(form.Label1->palette().color(QPalette::WindowText), QColor(Qt::blue));
        QCOMPARE(form.Label4->palette().color(QPalette::WindowText), QColor(Qt::red));
        // The instruction text stays light on the white form, not the theme's grey.
        QVERIFY(Contrast(form.Memo1->palette().color(QPalette::Base), Qt::white) < 1.5);

        int onForm = 0, boxes = 0;
        for (QWidget* widget : form.findChildren<QWidget*>()) {
            const QPalette& p = widget->palette();
            const QByteArray name = widget->objectName().isEmpty()
                                        ? QByteArray(widget->metaObject()->className())
                                        : widget->objectName().toLatin1();
            if (qobject_cast<QLabel*>(widget) || qobject_cast<QRadioButton*>(widget) ||
                qobject_cast<QGroupBox*>(widget)) {
                // Red on white is the warning's own colour, the lowest contrast on the form.
                QVERIFY2(Contrast(p.color(QPalette::WindowText), p.color(QPalette::Window)) >= 3.9,
                         name.constData());
                QCOMPARE(p.color(QPalette::Window), QColor(Qt::white));
                ++onForm;
            } else if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget)) {
                QVERIFY2(Contrast(p.color(QPalette::Text), p.color(QPalette::Base)) >= 4.5,
                         name.constData());
                ++boxes;
            }
        }
        // The exact number makes sure that the loop met each of these widgets. A label or an entry
        // added to the form has to be counted here.
        QCOMPARE(onForm, 11 + 4 + 2);  // the labels, the entries, the radio group and GroupBox1
        QCOMPARE(boxes, 8);            // the edit boxes and Memo1

        // A checked entry's mark as drawn: a light disc like the form, and a dot that reads on it.
        for (int i = 0; i < form.rgFirmware->Count(); ++i) {
            QRadioButton* entry = form.rgFirmware->Button(i);
            // Marks each entry in turn from the program, so that the dot is drawn; the picture is
            // taken from the widget as the style paints it, not from the palette.
            entry->setChecked(true);
            QStyleOptionButton option;
            option.initFrom(entry);
            const QRect mark =
                entry->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, entry);
            const QImage shot = entry->grab().toImage();
            const QPointF centre = QRectF(mark).center();
            const double half = mark.width() / 2.0;
            // The ring between the dot and the rim, where only the disc is.
            QList<double> ring;
            QColor disc;
            for (int y = mark.top(); y <= mark.bottom(); ++y) {
                for (int x = mark.left(); x <= mark.right(); ++x) {
                    // Half a pixel is added to measure from the middle of each pixel. With a mark
                    // 14 wide, half is 7, and the ring takes the pixels between 3.85 and 4.9 from
                    // the centre.
                    const double r = std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y());
                    if (r > half * 0.55 && r < half * 0.7) {
                        const QColor c = shot.pixelColor(x, y);
                        ring << Contrast(c, Qt::white);
                        disc = c;
                    }
                }
            }
            QVERIFY(!ring.isEmpty());
            // The middle value of the sorted ring is judged, so a few pixels blended with the edge
            // of the dot or the rim do not decide the result.
            std::sort(ring.begin(), ring.end());
            const QColor dotColour = shot.pixelColor(int(centre.x()), int(centre.y()));
            QVERIFY2(ring[ring.size() / 2] < 1.5, qPrintable(disc.name()));
            // A ratio of 4.5 against white needs a luminance of at most about 0.18, so the dot has
            // to be clearly dark.
            QVERIFY2(Contrast(dotColour, Qt::white) >= 4.5, qPrintable(dotColour.name()));
        }

        // Not shown, only built: its palette is taken from the application when it is created, and
        // unlike the form it has to stay as dark as the theme.
        TPicturesWindow pictures;
        QCOMPARE(pictures.palette().color(QPalette::Window),
                 testing::DarkPalette().color(QPalette::Window));
        QCOMPARE(pictures.palette().color(QPalette::WindowText), QColor(Qt::white));
    }

    void closeWithPictures_data() {
        QTest::addColumn<bool>("change");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("saved");
        QTest::newRow("nothing unsaved") << false << int(QMessageBox::NoButton) << true << false;
        QTest::newRow("unsaved, Cancel") << true << int(QMessageBox::Cancel) << false << false;
        QTest::newRow("unsaved, Discard") << true << int(QMessageBox::Discard) << true << false;
        QTest::newRow("unsaved, Save") << true << int(QMessageBox::Save) << true << true;
    }

    // Closing the window closes the pictures windows it opened, after their own question about
    // unsaved changes; Cancel keeps both open.
    void closeWithPictures() {
        QFETCH(bool, change);
        QFETCH(int, answer);
        QFETCH(bool, closed);
        QFETCH(bool, saved);
        // An already patched file is used, because only then do the slots hold pictures and can a
        // slot be changed.
        const fs::path path = WritePatchedFixture();
        const fs::path photo = dir_->Path() / "photo.png";
        QImage image(80, 50, QImage::Format_RGB32);
        image.fill(QColor(200, 40, 90));
        QVERIFY(image.save(QString::fromStdString(photo.string()), "PNG"));
        SetPath(path);
        Form1->OpenPictures();
        const std::vector<TPicturesWindow*> open = PicturesWindows();
        QCOMPARE(open.size(), std::size_t{1});
        // The window deletes itself after closing, so the pointer has to notice; its turning null
        // is what the test waits for below.
        QPointer<TPicturesWindow> pictures = open.front();
        // The window reads the file in the background. Putting a photo before that has finished
        // would meet slots that are not filled yet, so the test waits until it is idle and the
        // first picture is there.
        QTRY_VERIFY_WITH_TIMEOUT(!pictures->Busy() && pictures->Slot(1)->IsPicture(), 30000);
        if (change) {
            pictures->PutPhotos(1, {QString::fromStdString(photo.string())});
            QTRY_VERIFY_WITH_TIMEOUT(pictures->HasChanges() && !pictures->Busy(), 30000);
        }
        // Read after the photo was put in and before the closing, so a difference later can only
        // come from the answer Save.
        const std::vector<uint8_t> before = testing::ReadWholeFile(path);

        SeenBox box;
        std::vector<ModalDriver::Action> answers;
        if (change)
            answers.push_back(Answer(&box, QMessageBox::StandardButton(answer)));
        {
            ModalDriver driver(answers);
            // close() returns only after the question has been answered, so the driver's counts
            // are final on the next line.
            Form1->close();
            QCOMPARE(driver.Handled(), answers.size());
            QCOMPARE(driver.Unexpected(), 0);
        }
        if (change)
            QCOMPARE(box.buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        QCOMPARE(Form1->isVisible(), !closed);
        // The deletion is put off to the event loop, so it is waited for. After Cancel the pointer
        // must still be valid, and this holds at once.
        QTRY_COMPARE(pictures.isNull(), closed);
        QCOMPARE(testing::ReadWholeFile(path) != before, saved);
        // After Cancel the change is still unsaved. The window is then closed with Discard, which
        // shows that the cancelled closing left it in working order.
        if (!closed) {
            QVERIFY(pictures->isVisible() && pictures->HasChanges());
            ModalDriver driver({Answer(&box, QMessageBox::Discard)});
            pictures->close();
            QTRY_VERIFY(pictures.isNull());
        }
    }

    // The visible way to the caller pictures: under the coordinates, last in the tab order,
    // pressed by no Enter, the only control with a tooltip.
    void picturesButton() {
        auto* button = Form1->findChild<QPushButton*>(QStringLiteral("btnPictures"));
        QVERIFY(button != nullptr);
        QCOMPARE(button->text(), L("Картинки абонентов…", "Caller pictures…"));
        QVERIFY(button->isVisible());
        QVERIFY(!button->isDefault() && !button->autoDefault());
        QVERIFY(!button->toolTip().isEmpty());
        QCOMPARE(button->parentWidget(), Form1->Label3->parentWidget());
        // The button takes the place where the hidden group box lies, and the two overlap when
        // that group is shown. For this reason the loop below looks only at siblings that are
        // visible.
        QVERIFY(Form1->GroupBox1->geometry().contains(button->geometry()));
        QVERIFY(button->geometry().top() > Form1->edtCoordX->geometry().bottom());
        for (QWidget* other : button->parentWidget()->findChildren<QWidget*>(
                 QString(), Qt::FindDirectChildrenOnly)) {
            if (other != button && other->isVisible())
                QVERIFY2(!other->geometry().intersects(button->geometry()),
                         qPrintable(other->objectName()));
        }
        for (QWidget* other : Form1->findChildren<QWidget*>()) {
            if (other != button)
                QVERIFY2(other->toolTip().isEmpty(), qPrintable(other->objectName()));
        }

        const fs::path path = WritePatchedFixture();
        SetPath(path);
        QTest::mouseClick(button, Qt::LeftButton);
        const std::vector<TPicturesWindow*> open = PicturesWindows();
        QCOMPARE(open.size(), std::size_t{1});
        QPointer<TPicturesWindow> pictures = open.front();
        // Both sides are cleaned, since the window may keep the path with other separators or
        // extra parts than the test wrote.
        QCOMPARE(QDir::cleanPath(pictures->FileName()),
                 QDir::cleanPath(QString::fromStdString(path.string())));
        // Loading has to be over before the window is closed; a closing during the reading is not
        // what this test is about.
        QTRY_VERIFY_WITH_TIMEOUT(!pictures->Busy(), 30000);
        pictures->close();
        QTRY_VERIFY(pictures.isNull());
    }

    // Screen readers name every control; no visible text changes for that.
    void accessibleNames() {
        QStringList names = {
            "edtBinFileName", "btnOpen",    "btnGo",        "Label1",       "Label2",   "Label4",
            "Memo1",          "rgFirmware", "btnAnalyze",   "btnGoNew",     "edtSizeX", "edtSizeY",
            "Label3",         "Label5",     "Label6",       "edtCoordY",    "Label7",   "edtCoordX",
            "GroupBox1",      "Label8",     "edtIconStart", "edtIconCount", "Label9",   "Label10",
            "Label11",        "btnPictures"};
        QStringList seen;
        for (const QString& name : names) {
            const auto* widget = Form1->findChild<QWidget*>(name);
            QVERIFY2(widget != nullptr, qPrintable(name));
            QVERIFY2(!widget->accessibleName().isEmpty(), qPrintable(name));
            // Names must differ as well as exist: two controls announced alike could not be told
            // apart by ear.
            QVERIFY2(!seen.contains(widget->accessibleName()), qPrintable(name));
            seen << widget->accessibleName();
        }
        for (int i = 0; i < Form1->rgFirmware->Count(); ++i)
            QCOMPARE(Form1->rgFirmware->Button(i)->accessibleName(),
                     Form1->rgFirmware->Button(i)->text());
        // The visible caption remains a bare "X", although the accessible name checked above is
        // free to say more.
        QCOMPARE(Form1->Label5->text(), QStringLiteral("X"));
        QCOMPARE(Form1->btnOpen->text(), L("Открыть", "Open"));
    }

    void contextMenu() {
        // With this policy Qt builds the menu from the widget's own actions, in the order they
        // were added, so reading actions() checks the menu without opening it.
        QCOMPARE(Form1->contextMenuPolicy(), Qt::ActionsContextMenu);
        QStringList entries;
        for (const QAction* action : Form1->actions()) {
            if (!action->isSeparator())
                entries << action->text();
        }
        // The last entry is written in both languages whatever the window uses, so that it can be
        // found by someone who does not read the current one.
        QCOMPARE(entries, QStringList({L("Картинки абонентов…", "Caller pictures…"),
                                       L("Вернуть исходный файл…", "Restore the original file…"),
                                       L("О программе", "About"), Utf8("Язык / Language")}));
    }

    void restoreOriginal_data() {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("Yes") << true;
        QTest::newRow("No") << false;
    }

    // «Вернуть исходный файл…» asks, naming the backup, and puts it back in one step.
    void restoreOriginal() {
        QFETCH(bool, confirm);
        const fs::path path = WriteFixture(0);
        const std::vector<uint8_t> original = testing::ReadWholeFile(path);
        SetPath(path);
        ClickEntry(Form1->rgFirmware, 0);
        // Patching through the window is what creates the backup; the same patch done directly on
        // the bytes would leave nothing to restore.
        QVERIFY(PatchUpperFromWindow());
        const std::vector<uint8_t> patched = testing::ReadWholeFile(path);
        QVERIFY(patched != original);

        SeenBox ask, result;
        // With No the second answer is not used, and Handled() stays at 1.
        ModalDriver driver({Answer(&ask, confirm ? QMessageBox::Yes : QMessageBox::No),
                            Answer(&result, QMessageBox::Ok)});
        QAction* restore = FormAction("actRestore");
        if (restore == nullptr)
            return;
        // trigger() runs the whole exchange, boxes included, before it returns, so the checks can
        // follow directly.
        restore->trigger();
        QCOMPARE(driver.Unexpected(), 0);
        QCOMPARE(ask.icon, QMessageBox::Question);
        QCOMPARE(ask.buttons, QMessageBox::Yes | QMessageBox::No);
        const QString backup =
            QDir::toNativeSeparators(QString::fromStdString(BackupPathOf(TPath(path.string()))));
        QVERIFY2(ask.text.contains(backup), qPrintable(ask.text));
        if (!confirm) {
            QCOMPARE(driver.Handled(), std::size_t{1});
            QVERIFY(testing::ReadWholeFile(path) == patched);
            return;
        }
        QCOMPARE(driver.Handled(), std::size_t{2});
        QVERIFY(testing::ReadWholeFile(path) == original);
        // The original is put back as a copy: the backup stays where it was and can be used again
        // after a later patch, as restoreAgain() does.
        QVERIFY(fs::exists(path.string() + ".orig"));
        QCOMPARE(result.icon, QMessageBox::NoIcon);
        // The message names the version of the file put back, besides the backup it came from.
        QVERIFY2(result.text.contains(backup) && result.text.contains(QStringLiteral("X10XEWK2")),
                 qPrintable(result.text));
        // The file it replaced is kept, and the message names it.
        const fs::path kept = path.string() + ".patched";
        QVERIFY(testing::ReadWholeFile(kept) == patched);
        QVERIFY2(
            result.text.contains(QDir::toNativeSeparators(QString::fromStdString(kept.string()))),
            qPrintable(result.text));
    }

    // Without a backup nothing changes, and the message says so.
    void restoreWithoutBackup() {
        const fs::path path = WriteFixture(0);
        const std::vector<uint8_t> original = testing::ReadWholeFile(path);
        SetPath(path);
        SeenBox ask, result;
        ModalDriver driver({Answer(&ask, QMessageBox::Yes), Answer(&result, QMessageBox::Ok)});
        QAction* restore = FormAction("actRestore");
        if (restore == nullptr)
            return;
        restore->trigger();
        // The question comes first even though there is no backup; only after Yes does the window
        // find that out and say so in a plain message, not an error box.
        QCOMPARE(driver.Handled(), std::size_t{2});
        QCOMPARE(driver.Unexpected(), 0);
        QCOMPARE(result.icon, QMessageBox::NoIcon);
        QVERIFY2(result.text.contains(L("не изменён", "was not changed")), qPrintable(result.text));
        QVERIFY(testing::ReadWholeFile(path) == original);
        QVERIFY(!fs::exists(path.string() + ".orig"));
    }

    // A file that cannot be read for the restore: the application's error box.
    void restoreErrorShowsErrorBox() {
#ifdef _WIN32
        QSKIP("a folder named NAME.orig is what fails here, on POSIX systems");
#else
        const fs::path path = WriteFixture(0);
        // A folder in the backup's place exists but cannot be read as a file. This fails for any
        // user, unlike a file without read permission, which an administrator could still open.
        fs::create_directory(path.string() + ".orig");
        SetPath(path);
        SeenBox ask, error;
        ModalDriver driver({Answer(&ask, QMessageBox::Yes), Answer(&error, QMessageBox::Ok)});
        QAction* restore = FormAction("actRestore");
        if (restore == nullptr)
            return;
        restore->trigger();
        QCOMPARE(driver.Handled(), std::size_t{2});
        QCOMPARE(error.icon, QMessageBox::Critical);
        QCOMPARE(error.title, QStringLiteral("Kalvoro"));
#endif
    }

    void restoreAgain_data() {
        QTest::addColumn<int>("choice");  // the button pressed: 0 replace, 1 keep both, -1 Cancel
        QTest::newRow("replace the older one") << 0;
        QTest::newRow("keep both") << 1;
        QTest::newRow("cancel") << -1;
    }

    // Patch, restore, patch, restore: the second restore meets the NAME.patched of the first and
    // offers to replace it or keep both, naming no command-line option.
    void restoreAgain() {
        QFETCH(int, choice);
        const fs::path path = WriteFixture(0);
        const std::vector<uint8_t> original = testing::ReadWholeFile(path);
        SetPath(path);
        ClickEntry(Form1->rgFirmware, 0);
        QAction* restore = FormAction("actRestore");
        if (restore == nullptr)
            return;
        QVERIFY(PatchUpperFromWindow());
        // The second file kept beside the first gets a number at the end, beginning with 2.
        const fs::path kept = path.string() + ".patched", beside = path.string() + ".patched.2";
        {
            // The first restore meets no NAME.patched, so the plain question with Yes and No comes
            // up. Its text already tells under which name the patched file will be kept.
            SeenBox ask, result;
            ModalDriver driver({Answer(&ask, QMessageBox::Yes), Answer(&result, QMessageBox::Ok)});
            restore->trigger();
            QCOMPARE(driver.Handled(), std::size_t{2});
            QVERIFY2(ask.text.contains(QDir::toNativeSeparators(U(kept.string()))),
                     qPrintable(ask.text));
        }
        QVERIFY(fs::exists(kept));
        // Three bytes no patch could produce take the place of the first NAME.patched. Both
        // patches write the same bytes, so without this it could not be seen which of them a file
        // holds afterwards.
        const std::vector<uint8_t> older{1, 2, 3};  // told apart from the second patch
        testing::WriteWholeFile(kept, older);
        QVERIFY(PatchUpperFromWindow());
        const std::vector<uint8_t> patched = testing::ReadWholeFile(path);

        const QStringList captions = {L("Заменить старый", "Replace the older one"),
                                      L("Оставить оба", "Keep both")};
        SeenBox ask, result;
        std::vector<ModalDriver::Action> answers;
        // Cancel is a standard button and ends the matter with one box. The other two choices are
        // found by their captions and are followed by the result box.
        if (choice < 0)
            answers.push_back(Answer(&ask, QMessageBox::Cancel));
        else
            answers = {AnswerWith(&ask, captions[choice]), Answer(&result, QMessageBox::Ok)};
        {
            ModalDriver driver(answers);
            restore->trigger();
            QCOMPARE(driver.Handled(), answers.size());
            QCOMPARE(driver.Unexpected(), 0);
        }
        QCOMPARE(ask.icon, QMessageBox::Question);
        QCOMPARE(ask.buttonCount, 3);
        // Of the three buttons only Cancel is a standard one, so the two choices do not show up
        // here.
        QCOMPARE(ask.buttons, QMessageBox::Cancel);
        QVERIFY2(ask.text.contains(QDir::toNativeSeparators(U(kept.string()))),
                 qPrintable(ask.text));
        // For Cancel there is no result box, and its empty text passes the check.
        for (const QString& text : {ask.text, result.text})
            QVERIFY2(!text.contains(QStringLiteral("--")), qPrintable(text));
        if (choice < 0) {
            QVERIFY(testing::ReadWholeFile(path) == patched);
            QVERIFY(testing::ReadWholeFile(kept) == older);
            QVERIFY(!fs::exists(beside));
            return;
        }
        QVERIFY(testing::ReadWholeFile(path) == original);
        QCOMPARE(result.icon, QMessageBox::NoIcon);
        // Replacing leaves one kept file with the second patch's bytes. Keeping both leaves the
        // older one as it was and puts the newer beside it, and the message then has to name that
        // file too.
        if (choice == 0) {
            QVERIFY(testing::ReadWholeFile(kept) == patched);
            QVERIFY(!fs::exists(beside));
        } else {
            QVERIFY(testing::ReadWholeFile(kept) == older);
            QVERIFY(testing::ReadWholeFile(beside) == patched);
            QVERIFY2(result.text.contains(QDir::toNativeSeparators(U(beside.string()))),
                     qPrintable(result.text));
        }
        QVERIFY2(result.text.contains(QDir::toNativeSeparators(U(kept.string()))),
                 qPrintable(result.text));
    }

    void restoreBesidePictures_data() {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("Yes") << true;
        QTest::newRow("No") << false;
    }

    // A pictures window with a photo not yet written: the restore's question names it and what
    // becomes NAME.patched; after Yes the window reads the file again, so that no save is left
    // that cannot succeed. No leaves both as they were.
    void restoreBesidePictures() {
        QFETCH(bool, confirm);
        const fs::path path = WriteFixture(0);
        const std::vector<uint8_t> original = testing::ReadWholeFile(path);
        SetPath(path);
        ClickEntry(Form1->rgFirmware, 0);
        QVERIFY(PatchUpperFromWindow());
        // Read before the photo is put in. The photo stays in the pictures window only, so this is
        // also what NAME.patched has to contain after the restore.
        const std::vector<uint8_t> patched = testing::ReadWholeFile(path);
        const fs::path photo = dir_->Path() / "photo.png";
        QImage image(80, 50, QImage::Format_RGB32);
        image.fill(QColor(200, 40, 90));
        QVERIFY(image.save(U(photo.string()), "PNG"));
        Form1->OpenPictures();
        const std::vector<TPicturesWindow*> open = PicturesWindows();
        QCOMPARE(open.size(), std::size_t{1});
        QPointer<TPicturesWindow> pictures = open.front();
        QTRY_VERIFY_WITH_TIMEOUT(!pictures->Busy() && pictures->Slot(1)->IsPicture(), 30000);
        pictures->PutPhotos(1, {U(photo.string())});
        QTRY_VERIFY_WITH_TIMEOUT(pictures->HasChanges() && !pictures->Busy(), 30000);

        QAction* restore = FormAction("actRestore");
        if (restore == nullptr)
            return;
        SeenBox ask, result;
        std::vector<ModalDriver::Action> answers{
            Answer(&ask, confirm ? QMessageBox::Yes : QMessageBox::No)};
        if (confirm)
            answers.push_back(Answer(&result, QMessageBox::Ok));
        {
            ModalDriver driver(answers);
            restore->trigger();
            QCOMPARE(driver.Handled(), answers.size());
            QCOMPARE(driver.Unexpected(), 0);
        }
        const QString kept = QDir::toNativeSeparators(U(path.string() + ".patched"));
        // Exactly one slot was changed, so the text has the number 1, in English with the singular
        // word.
        QVERIFY2(ask.text.contains(L("«Картинки абонентов» не записаны изменения ячеек: 1",
                                     "«Caller pictures» window has changes to 1 slot")),
                 qPrintable(ask.text));
        QVERIFY2(ask.text.contains(kept), qPrintable(ask.text));
        if (!confirm) {
            QVERIFY(testing::ReadWholeFile(path) == patched);
            // After No the photo is still waiting in the pictures window, to be saved or dropped
            // there.
            QVERIFY(pictures->HasChanges());
            return;
        }
        QVERIFY(testing::ReadWholeFile(path) == original);
        QVERIFY(testing::ReadWholeFile(path.string() + ".patched") == patched);
        QVERIFY2(result.text.contains(L("перечитало файл", "read the file again")),
                 qPrintable(result.text));
        // After the restore the window reads the file again in the background. Its state can be
        // judged only when that is over.
        QTRY_VERIFY_WITH_TIMEOUT(!pictures->Busy(), 30000);
        QVERIFY(!pictures->HasChanges());
        // The original holds no pictures: the window says so, and nothing is left to save.
        QVERIFY(!pictures->Model().IsOpen());
        ModalDriver driver;
        // With nothing open and nothing changed a save has to succeed quietly. The shortcut takes
        // the way a user would, and the idle driver would count any box it raised.
        QVERIFY(pictures->Save());
        QTest::keyClick(pictures, Qt::Key_S, Qt::ControlModifier);
        QTest::qWait(20);
        QCOMPARE(driver.Unexpected(), 0);
        // The save attempts must not have written the old pictures into the restored file.
        QVERIFY(testing::ReadWholeFile(path) == original);
    }

    // A backup of no known version: the window asks whether to put it back all the same, where
    // it once named a command-line option.
    void restoreBackupOfNoKnownVersion_data() {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("Yes") << true;
        QTest::newRow("No") << false;
    }

    void restoreBackupOfNoKnownVersion() {
        QFETCH(bool, confirm);
        const fs::path path = WriteFixture(0);
        const std::vector<uint8_t> file = testing::ReadWholeFile(path);
        const std::vector<uint8_t> unknown(4096, 0);
        // The backup is put there by hand, which gives a NAME.orig that no patch could have made.
        testing::WriteWholeFile(path.string() + ".orig", unknown);
        SetPath(path);
        QAction* restore = FormAction("actRestore");
        if (restore == nullptr)
            return;
        SeenBox ask, force, result;
        // Up to three boxes in a row: the usual question, then the one about the unknown backup,
        // and after a second Yes the result. A No to the second ends it there.
        std::vector<ModalDriver::Action> answers{
            Answer(&ask, QMessageBox::Yes),
            Answer(&force, confirm ? QMessageBox::Yes : QMessageBox::No)};
        if (confirm)
            answers.push_back(Answer(&result, QMessageBox::Ok));
        {
            ModalDriver driver(answers);
            restore->trigger();
            QCOMPARE(driver.Handled(), answers.size());
            QCOMPARE(driver.Unexpected(), 0);
        }
        QCOMPARE(force.icon, QMessageBox::Question);
        QCOMPARE(force.buttons, QMessageBox::Yes | QMessageBox::No);
        for (const QString& text : {ask.text, force.text, result.text})
            QVERIFY2(!text.contains(QStringLiteral("--")) &&
                         !text.contains(QStringLiteral("kalvoro-cli")),
                     qPrintable(text));
        // Yes puts back exactly the bytes of the backup although they are no firmware; No leaves
        // the file alone.
        QVERIFY(testing::ReadWholeFile(path) == (confirm ? unknown : file));
    }

    void about() {
        SeenBox box;
        ModalDriver driver({Answer(&box, QMessageBox::Ok)});
        QAction* about = FormAction("actAbout");
        if (about == nullptr)
            return;
        about->trigger();
        QCOMPARE(driver.Handled(), std::size_t{1});
        QCOMPARE(driver.Unexpected(), 0);
        QCOMPARE(box.title, QStringLiteral("Kalvoro"));
        // An empty version would make the check below worthless, because each text contains the
        // empty string.
        QVERIFY(!QApplication::applicationVersion().isEmpty());
        for (const QString& part : {QStringLiteral("Kalvoro"), QApplication::applicationVersion(),
                                    QStringLiteral("GPL-3.0-or-later"), L("ИМЯ.orig", "NAME.orig"),
                                    QStringLiteral("kalvoro-cli")})
            QVERIFY2(box.text.contains(part), qPrintable(part));
    }

    // A name of 251 to 255 bytes leaves no room for NAME.orig: the engine's refusal, with the
    // window's word that the file was not changed.
    void backupNameTooLong() {
#ifdef _WIN32
        QSKIP("Windows limits the whole path, not the name");
#else
        // The name is 248 + 4 = 252 bytes long, which fits the usual limit of 255, but ".orig"
        // makes it 257. A name of 250 bytes would still have room, since 250 + 5 is 255.
        const fs::path path = dir_->Path() / (std::string(248, 'a') + ".bin");
        testing::WriteWholeFile(path, testing::BuildFixtureImage(0));
        const std::vector<uint8_t> before = testing::ReadWholeFile(path);
        SetPath(path);
        ClickEntry(Form1->rgFirmware, 0);
        SeenBox box;
        ModalDriver driver({Answer(&box, QMessageBox::Ok)});
        QTest::mouseClick(Form1->btnGoNew, Qt::LeftButton);
        QCOMPARE(driver.Handled(), std::size_t{1});
        QCOMPARE(box.icon, QMessageBox::Critical);
        QVERIFY2(box.text.startsWith(
                     L("Не удаётся сохранить исходный \"", "Cannot keep the original of \"")),
                 qPrintable(box.text));
        QVERIFY2(box.text.contains(QString::fromLocal8Bit(std::strerror(ENAMETOOLONG))),
                 qPrintable(box.text));
        QVERIFY2(box.text.contains(L("Копию исходного файла сделать нельзя, поэтому файл не "
                                     "изменён.",
                                     "The original cannot be copied, so the file was not "
                                     "changed.")),
                 qPrintable(box.text));
        // The backup comes before the first change to the file, so when it cannot be made the file
        // is still whole.
        QVERIFY(testing::ReadWholeFile(path) == before);
#endif
    }

  private:
    // Uses one fixed name in the test's folder, so a second call within a test replaces the first
    // file. The number is the index of the version, the same as the radio entry's.
    fs::path WriteFixture(int profile) {
        const fs::path path = dir_->Path() / "firmware.bin";
        testing::WriteWholeFile(path, testing::BuildFixtureImage(profile));
        return path;
    }
    // Upper-memory patched, so that every slot holds a picture.
    fs::path WritePatchedFixture() {
        // Patched directly on the bytes, under a name of its own and without a NAME.orig beside
        // it.
        const fs::path path = dir_->Path() / "patched.bin";
        TMemoryStream stream(testing::BuildFixtureImage(0));
        ApplyPatch(stream, TPatchMethod::UpperMemory, DerivedFirmware(0), TIconParams{});
        testing::WriteWholeFile(path, stream.Bytes());
        return path;
    }
    // Only fills the path box, as typing would. Nothing is identified by it, so a test still has
    // to click btnAnalyze or choose an entry.
    static void SetPath(const fs::path& path) {
        Form1->edtBinFileName->setText(QString::fromStdString(path.string()));
    }
    // «Патчить! (метод харанения в верхней памяти)» pressed, its one result box answered: whether
    // that box was the one of a finished upper-memory patch.
    static bool PatchUpperFromWindow() {
        // Needs the path set and the matching version selected. With any other box first, such as
        // the mismatch question, the recorded text differs and the result is false. The driver
        // ends with the function, so the caller can start its own afterwards.
        SeenBox done;
        ModalDriver driver({Answer(&done, QMessageBox::Ok)});
        QTest::mouseClick(Form1->btnGoNew, Qt::LeftButton);
        return driver.Handled() == 1 && done.text == UpperDoneText;
    }

    // Held by pointer so that init() can make a new folder for each row and cleanup() can give it
    // up at a fixed point, after the windows are gone.
    std::unique_ptr<testing::TempDir> dir_;
    QString oldCurrent_;
};

class RadioGroupTest : public QObject {
    Q_OBJECT

  private slots:
    // Builds a group of four entries in two columns, outside the main window, so that its rules
    // are tested without what the form does on a change. The bare window_ owns group_ as its
    // child, and deleting the window in cleanup() deletes both.
    void init() {
        window_ = std::make_unique<QWidget>();
        group_ = new TRadioGroup(window_.get());
        group_->setTitle(QStringLiteral("Firmware"));
        group_->setGeometry(10, 10, 196, 136);
        group_->SetColumns(2);
        group_->SetItems({"A", "B", "C", "D"});
        fired_.clear();
        // Notes the index as a handler sees it, not merely that the signal came. The expected
        // lists therefore also require the index to be up to date before Click is sent.
        connect(group_, &TRadioGroup::Click, this, [this] { fired_ << group_->ItemIndex(); });
        window_->resize(220, 160);
        window_->show();
        window_->activateWindow();
        // The keyboard row needs a window that has the focus; without waiting, the key press could
        // come before the window is active.
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    }
    void cleanup() { window_.reset(); }

    void entriesFilledColumnByColumn() {
        // With four entries in two columns, A and B stand one above the other on the left, C and D
        // on the right. So 0 and 1 share an x, and 0 and 2 share a y.
        const auto at = [this](int i) { return group_->Button(i)->geometry(); };
        QCOMPARE(at(0).x(), at(1).x());
        QCOMPARE(at(2).x(), at(3).x());
        QVERIFY(at(0).right() < at(2).left());
        QCOMPARE(at(0).y(), at(2).y());
        QCOMPARE(at(1).y(), at(3).y());
        QVERIFY(at(0).bottom() < at(1).top());
        for (int i = 0; i < 4; ++i) {
            QVERIFY(group_->rect().contains(at(i)));
            QCOMPARE(group_->Button(i)->text(), QString(QChar(u'A' + i)));
        }
    }

    // Steps: "s<i>" sets the index from the program, "c<i>" clicks entry i, "k<i>" presses the
    // Down key on entry i, "f" clicks the caption and an empty corner of the frame.
    void selectionRules_data() {
        // The rows spell out when Click is sent: when an entry becomes selected that was not, no
        // matter whether the program or the user did it. Selecting the same entry again and
        // clearing with -1 are silent, and after clearing the same entry counts as new, hence the
        // two calls in "s1 s-1 c1".
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QList<int>>("fired");  // the index the handler read, per call
        QTest::addColumn<int>("final");
        QTest::newRow("program selects") << "s2" << QList<int>{2} << 2;
        QTest::newRow("program selects the selected entry") << "s2 s2" << QList<int>{2} << 2;
        QTest::newRow("program clears") << "s1 s-1" << QList<int>{1} << -1;
        QTest::newRow("clearing with nothing selected") << "s-1" << QList<int>{} << -1;
        QTest::newRow("click") << "c3" << QList<int>{3} << 3;
        QTest::newRow("click on the selected entry") << "c3 c3" << QList<int>{3} << 3;
        QTest::newRow("click on caption and frame") << "f" << QList<int>{} << -1;
        QTest::newRow("reselect after clearing") << "s1 s-1 c1" << QList<int>{1, 1} << 1;
        QTest::newRow("keyboard") << "c0 k0" << QList<int>{0, 1} << 1;
        // Traced: s0 sends 0, c2 sends 2, s3 sends 3, and c3 meets the entry already selected and
        // sends nothing.
        QTest::newRow("program and user mixed") << "s0 c2 s3 c3" << QList<int>{0, 2, 3} << 3;
    }

    void selectionRules() {
        QFETCH(QString, steps);
        QFETCH(QList<int>, fired);
        QFETCH(int, final);
        for (const QString& step : steps.split(u' ')) {
            // The rest of the step is the number: "s-1" gives -1. For "f" nothing is left and the
            // conversion gives 0, which that step does not use.
            const int i = step.mid(1).toInt();
            switch (step.at(0).toLatin1()) {
                case 's':
                    group_->SetItemIndex(i);
                    break;
                case 'c':
                    ClickEntry(group_, i);
                    break;
                case 'k':
                    // The arrow key moves on from the entry that has the focus, so that entry is
                    // focused first. From entry 0 the Down key selects entry 1.
                    group_->Button(i)->setFocus();
                    QTest::keyClick(group_->Button(i), Qt::Key_Down);
                    break;
                case 'f':
                    // The first point lies on the title, the second two pixels inside the lower
                    // right corner. Neither belongs to an entry, so the selection must not change.
                    QTest::mouseClick(group_, Qt::LeftButton, {}, QPoint(30, 4));
                    QTest::mouseClick(group_, Qt::LeftButton, {},
                                      QPoint(group_->width() - 2, group_->height() - 2));
                    break;
            }
        }
        QCOMPARE(fired_, fired);
        QCOMPARE(group_->ItemIndex(), final);
        // The marks have to agree with the index: one when an entry is selected, none after
        // clearing.
        QCOMPARE(CheckedEntries(group_), final < 0 ? 0 : 1);
        if (final >= 0) {
            QVERIFY(group_->Button(final)->isChecked());
        }
    }

  private:
    std::unique_ptr<QWidget> window_;
    TRadioGroup* group_ = nullptr;
    QList<int> fired_;
};

namespace {

// Raises from inside event delivery, as a failing handler would.
class Thrower : public QObject {
  public:
    // Throws for the one event type the test sends and handles all others normally. The exception
    // leaves through event(), so it travels up into the application's event delivery, where a
    // handler's exception would arrive.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) {
            throw EReadError();
        }
        return QObject::event(e);
    }
};

}  // namespace

class ErrorBoxTest : public QObject {
    Q_OBJECT

  private slots:
    // Taken together the rows give the rule: a full stop is added when the last character comes
    // after the full stop in character order. The hyphen just before it adds none, the slash just
    // after it does, and so do letters, digits and even the question mark. An empty message stays
    // empty.
    void finalStop_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Stream read error"
                                << "Stream read error.";
        QTest::newRow("full stop") << "Done."
                                   << "Done.";
        QTest::newRow("exclamation mark") << "Done!"
                                          << "Done!";
        QTest::newRow("closing parenthesis") << "(x)"
                                             << "(x)";
        QTest::newRow("hyphen, just below the full stop") << "a-"
                                                          << "a-";
        QTest::newRow("slash, just above the full stop") << "a/"
                                                         << "a/.";
        QTest::newRow("digit") << "error 5"
                               << "error 5.";
        QTest::newRow("question mark") << "why?"
                                       << "why?.";
        QTest::newRow("Cyrillic") << Utf8("ошибка") << Utf8("ошибка.");
        QTest::newRow("empty") << ""
                               << "";
    }

    void finalStop() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(ErrorBoxText(message), shown);
    }

    // An exception that escapes event delivery is shown, and events keep being delivered.
    void escapedExceptionIsShown() {
        Thrower thrower;
        SeenBox first, second;
        ModalDriver driver({Answer(&first, QMessageBox::Ok), Answer(&second, QMessageBox::Ok)});
        QEvent event(QEvent::User);
        // The exception does not come out of sendEvent(). It is shown in a box during the call,
        // and the event is reported as not handled.
        QCOMPARE(QCoreApplication::sendEvent(&thrower, &event), false);
        // The second event goes through the queue, the other way of delivery. A posted event must
        // be on the heap, since Qt deletes it, while the one sent above could live on the stack. A
        // second box shows that the first exception did not stop delivery.
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        QCoreApplication::sendPostedEvents(&thrower, QEvent::User);

        QCOMPARE(driver.Handled(), std::size_t{2});
        for (const SeenBox* box : {&first, &second}) {
            QCOMPARE(box->text, QStringLiteral("Stream read error."));
            QCOMPARE(box->icon, QMessageBox::Critical);
            QCOMPARE(box->buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
            QCOMPARE(box->title, QStringLiteral("Kalvoro"));
        }
    }
};

int main(int argc, char* argv[]) {
    // The tests answer Qt's own file dialog; a platform's native one cannot be driven.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    TApplication app(argc, argv);
    // As the window starts: its translation and Qt's own Russian one installed.
    testing::ApplyTestLanguage();
    // Has to follow the line above, because the shared texts are fixed in the language that is
    // active at this moment.
    SetTexts();
    int failed = 0;
    {
        // Each test object lives in its own block and is destroyed before the next one is made.
        // The form tests come last, after the error box and the radio group they rely on have been
        // tested alone.
        ErrorBoxTest test;
        failed += QTest::qExec(&test, argc, argv);
    }
    {
        RadioGroupTest test;
        failed += QTest::qExec(&test, argc, argv);
    }
    {
        MainWindowTest test;
        failed += QTest::qExec(&test, argc, argv);
    }
    // The number of failures is reduced to 0 or 1, since POSIX systems keep only the low eight
    // bits of an exit status and 256 failures would look like success.
    return failed == 0 ? 0 : 1;
}

#include "test_main_window.moc"
