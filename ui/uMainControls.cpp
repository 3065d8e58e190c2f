// The main window's controls, at their fixed places, and their colours under any theme.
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
#include "ui/PicturesWindow.h"
#include "ui/RadioGroup.h"
#include "ui/uMainShared.h"
namespace kalvoro {

using namespace main_window;

namespace {

// Sizes are in pixels, not points, to match the pixel rectangles the controls are placed in; a
// point size would grow with the screen's DPI and overrun them.
QFont PixelFont(const char* family, int pixelSize, bool bold = false) {
    QFont font(InstalledFamily(QString::fromLatin1(family)));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// Changes one role for the active, inactive and disabled groups alike and leaves the others as
// they were. Children inherit the colour unless they set the same role themselves.
void SetColor(QWidget* widget, QPalette::ColorRole role, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

// The parent owns the widget, and geometry is relative to that parent: controls inside GroupBox1
// count from its corner, not from the client area's.
template <class Widget>
Widget* Make(QWidget* parent, const char* name, const QRect& geometry) {
    auto* widget = new Widget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    return widget;
}

// A label of fixed size, or one whose size follows its text when autoSize is set.
QLabel* MakeLabel(QWidget* parent, const char* name, const QRect& geometry, const QString& text,
                  bool autoSize, Qt::Alignment alignment = Qt::AlignLeft) {
    auto* label = Make<QLabel>(parent, name, geometry);
    // Plain text keeps Qt from guessing: a translation that happens to look like markup is shown
    // as written.
    label->setTextFormat(Qt::PlainText);
    // Callers choose only the horizontal alignment; without AlignTop, QLabel would centre the text
    // vertically in its rectangle.
    label->setAlignment(alignment | Qt::AlignTop);
    label->setText(text);
    // Must follow setText, since the text is what gets measured. The position stays, but the width
    // and height given in geometry are replaced.
    if (autoSize) {
        label->adjustSize();
    }
    return label;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, const QRect& geometry, const QString& text) {
    auto* edit = Make<QLineEdit>(parent, name, geometry);
    edit->setText(text);
    // A dropped file goes to the form, which names it in the path box; an edit box would insert
    // its address into its text.
    edit->setAcceptDrops(false);
    return edit;
}

// The relative luminance of sRGB, as WCAG defines it.
double Luminance(const QColor& colour) {
    // Turns one gamma-encoded component, 0..1, into linear light. The three weights below add up
    // to 1, so black gives 0 and white gives 1.
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

// Order of the arguments does not matter, as the lighter one is always on top. The 0.05 keeps the
// divisor above zero: black and white give 1.05 / 0.05 = 21, equal colours give 1.
double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The theme's text colour where it reads well on background (so a light theme looks as it
// always did), else black or white, whichever reads better.
QColor ReadableOn(const QColor& background, const QColor& text) {
    // 4.5 is the WCAG AA minimum for normal text. White text on a white background gives 1 and
    // fails, so black, with 21, is taken below.
    if (Contrast(text, background) >= 4.5) {
        return text;
    }
    // A tie goes to black.
    return Contrast(Qt::black, background) >= Contrast(Qt::white, background) ? QColor(Qt::black)
                                                                              : QColor(Qt::white);
}

// A push button whose caption wraps at its width: the patch buttons' captions are wider than
// the buttons, which are just tall enough for two lines.
class TWrapButton : public QPushButton {
  public:
    using QPushButton::QPushButton;

  protected:
    // Lets the style draw the button without its caption, then draws the wrapped caption on top.
    // The caption has to come last, or the button face would cover it.
    void paintEvent(QPaintEvent* /*event*/) override {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        // After initStyleOption, which copies the button's text in; left there, the style would
        // draw it on one line under the wrapped one.
        option.text.clear();
        painter.drawControl(QStyle::CE_PushButton, option);
        // The two lines fit the fixed height in any font: closer together, or smaller.
        painter.setPen(option.palette.color(QPalette::ButtonText));
        DrawCaption(painter, ButtonCaptionArea(*this), FitButtonCaption(*this));
    }
};

// Button may be a subclass such as TWrapButton; callers still get a plain QPushButton pointer,
// which is what the form's fields hold.
template <class Button = QPushButton>
QPushButton* MakeButton(QWidget* parent, const char* name, const QRect& geometry,
                        const QString& text) {
    auto* button = Make<Button>(parent, name, geometry);
    button->setText(text);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    setFont(PixelFont("MS Sans Serif", 11));
    SetColor(this, QPalette::Window, Qt::white);
    setAutoFillBackground(true);
    setAcceptDrops(true);
    // The window shows the application icon (TApplication sets it once the window is painted).

    // Controls keep their pixel positions; a smaller window scrolls instead of squeezing them.
    scrollArea_ = new QScrollArea(this);
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setFocusPolicy(Qt::NoFocus);
    clientArea_ = new QWidget;
    clientArea_->setFixedSize(ClientWidth, ClientHeight);
    clientArea_->setAutoFillBackground(true);
    scrollArea_->setWidget(clientArea_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scrollArea_);

    CreateControls();
    ApplyColours();

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        FitInto(screen->availableGeometry());
    } else {
        resize(ClientWidth, ClientHeight);
    }
}

void TForm1::FitInto(const QRect& available) {
    // Centred by the client area. The frame's size is not known before the window is shown:
    // room for a usual title bar is kept, so that on a low screen (1366 x 768 at 150 %) the
    // window stays on it and its bottom row scrolls into view instead of lying below the
    // screen's edge.
    const QSize frame(16, 40);
    const int titleBar = 32;
    const QSize clientSize = QSize(ClientWidth, ClientHeight).boundedTo(available.size() - frame);
    QRect placed = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, clientSize, available);
    if (placed.top() < available.top() + titleBar)
        placed.moveTop(available.top() + titleBar);
    setGeometry(placed);
}

void TForm1::CreateControls() {
    QWidget* c = clientArea_;

    Label1 = MakeLabel(c, "Label1", {5, 5, 501, 31}, U("Kalvoro by Varnek build 022"), false,
                       Qt::AlignHCenter);
    Label1->setFont(PixelFont("Times New Roman", 19));
    SetColor(Label1, QPalette::WindowText, Qt::blue);

    Label2 = MakeLabel(c, "Label2", {5, 30, 501, 16}, tr("Выберите файл с прошивкой:"), false);
    Label2->setFont(PixelFont("Arial", 13, true));

    Label4 = MakeLabel(c, "Label4", {5, 75, 296, 116},
                       tr("ВНИМАНИЕ!!! ПАТЧ ПРОИЗВОДИТ СЕРЬЁЗНЫЕ ИЗМЕНЕНИЯ В ПРОШИВКЕ, КОТОРЫЕ "
                          "МОГУТ ПОВРЕДИТЬ ВАШ ТЕЛЕФОН. ИСПОЛЬЗУЙТЕ ЕГО ТОЛЬКО НА СВОЙ СТРАХ И "
                          "РИСК. НЕ ИСПОЛЬЗУЙТЕ ЭТОТ ПАТЧ ДВАЖДЫ, Т.К. ИЗМЕНЕНИЯ "
                          "НЕСИММЕТРИЧНЫ.\nАВТОР НИ ЗА КАКИЕ ПОСЛЕДСТВИЯ, СВЯЗАННЫЕ С "
                          "ИСПОЛЬЗОВАНИЕМ ПАТЧА ОТВЕТСТВЕННОСТИ НЕ НЕСЁТ!!!"),
                       false, Qt::AlignHCenter);
    Label4->setFont(PixelFont("MS Sans Serif", 11, true));
    Label4->setWordWrap(true);
    SetColor(Label4, QPalette::WindowText, Qt::red);

    Label3 = MakeLabel(c, "Label3", {335, 165, 141, 13}, tr("Делать иконки размером:"), false,
                       Qt::AlignHCenter);
    Label5 = Make<QLabel>(c, "Label5", {400, 180, 11, 20});
    Label5->setFont(PixelFont("MS Sans Serif", 16));
    Label5->setText(U("X"));
    Label5->adjustSize();
    Label6 = MakeLabel(c, "Label6", {335, 215, 141, 13}, tr("Координаты вывода:"), false,
                       Qt::AlignHCenter);
    Label7 = Make<QLabel>(c, "Label7", {400, 230, 11, 20});
    Label7->setFont(PixelFont("MS Sans Serif", 16));
    Label7->setText(U("X"));
    Label7->adjustSize();

    edtBinFileName = MakeEdit(c, "edtBinFileName", {5, 50, 151, 21}, U(DefaultFileName));
    btnOpen = MakeButton(c, "btnOpen", {160, 50, 66, 21}, tr("Открыть"));
    btnGo = MakeButton<TWrapButton>(c, "btnGo", {5, 425, 246, 36},
                                    tr("Патчить! (метод удаления языков)"));
    btnGo->setFont(PixelFont("Arial", 16));

    Memo1 = Make<QPlainTextEdit>(c, "Memo1", {5, 195, 301, 226});
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setTabChangesFocus(true);
    Memo1->setFocusPolicy(Qt::StrongFocus);
    Memo1->setAcceptDrops(false);
    Memo1->viewport()->setAcceptDrops(false);

    rgFirmware = Make<TRadioGroup>(c, "rgFirmware", {310, 25, 196, 136});
    rgFirmware->setTitle(tr("Выберите вашу прошивку:"));
    rgFirmware->SetColumns(2);
    QStringList versions;
    for (const TOffsetsStruct& known : KnownFirmwares)
        versions << U(known.Name);
    rgFirmware->SetItems(versions);

    btnAnalyze = MakeButton(c, "btnAnalyze", {230, 50, 71, 21}, tr("Анализ"));
    btnGoNew = MakeButton<TWrapButton>(c, "btnGoNew", {260, 425, 246, 36},
                                       tr("Патчить! (метод харанения в верхней памяти)"));
    btnGoNew->setFont(PixelFont("Arial", 16));
    edtSizeX = MakeEdit(c, "edtSizeX", {335, 180, 56, 21}, U(std::to_string(DefaultSizeX)));
    edtSizeY = MakeEdit(c, "edtSizeY", {420, 180, 56, 21}, U(std::to_string(DefaultSizeY)));
    edtCoordY = MakeEdit(c, "edtCoordY", {420, 230, 56, 21}, U(std::to_string(DefaultCoordY)));
    edtCoordX = MakeEdit(c, "edtCoordX", {335, 230, 56, 21}, U(std::to_string(DefaultCoordX)));

    // Only the second method reads these boxes, and the group is never shown.
    GroupBox1 = Make<QGroupBox>(c, "GroupBox1", {310, 355, 196, 66});
    GroupBox1->setTitle(tr("Только для второго способа:"));
    GroupBox1->setVisible(false);
    Label8 = MakeLabel(GroupBox1, "Label8", {5, 20, 97, 13}, tr("Патчить начиная с "), true);
    Label9 = MakeLabel(GroupBox1, "Label9", {5, 45, 41, 13}, tr("Патчить"), true);
    Label10 = MakeLabel(GroupBox1, "Label10", {160, 20, 15, 13}, tr("-ой"), true);
    Label11 = MakeLabel(GroupBox1, "Label11", {105, 45, 24, 13}, tr("штук"), true);
    edtIconStart = MakeEdit(GroupBox1, "edtIconStart", {105, 15, 51, 21}, U("1"));
    edtIconCount = MakeEdit(GroupBox1, "edtIconCount", {50, 40, 51, 21}, U("81"));

    // In the empty place of the hidden group box, under the coordinates' column.
    btnPictures = MakeButton(c, "btnPictures", {335, 375, 141, 23}, tr("Картинки абонентов…"));
    btnPictures->setToolTip(
        tr("Открыть картинки абонентов пропатченного файла в отдельном окне: "
           "заменить их своими фото (Ctrl+P)"));

    // For screen readers; no visible text changes.
    const std::pair<QWidget*, const char*> accessible[] = {
        {edtBinFileName, QT_TRANSLATE_NOOP("kalvoro::TForm1", "Файл с прошивкой")},
        {btnOpen, QT_TRANSLATE_NOOP("kalvoro::TForm1", "Открыть")},
        {btnGo, QT_TRANSLATE_NOOP("kalvoro::TForm1", "Патчить! (метод удаления языков)")},
        {Label1, "Kalvoro by Varnek build 022"},
        {Label2, QT_TRANSLATE_NOOP("kalvoro::TForm1", "Выберите файл с прошивкой:")},
        {Label4, QT_TRANSLATE_NOOP("kalvoro::TForm1", "Внимание")},
        {Memo1, QT_TRANSLATE_NOOP("kalvoro::TForm1", "Инструкция")},
        {rgFirmware, QT_TRANSLATE_NOOP("kalvoro::TForm1", "Выберите вашу прошивку:")},
        {btnAnalyze, QT_TRANSLATE_NOOP("kalvoro::TForm1", "Анализ")},
        {btnGoNew,
         QT_TRANSLATE_NOOP("kalvoro::TForm1", "Патчить! (метод хранения в верхней памяти)")},
        {edtSizeX, QT_TRANSLATE_NOOP("kalvoro::TForm1", "Ширина иконки")},
        {edtSizeY, QT_TRANSLATE_NOOP("kalvoro::TForm1", "Высота иконки")},
        {Label3, QT_TRANSLATE_NOOP("kalvoro::TForm1", "Делать иконки размером:")},
        {Label5, QT_TRANSLATE_NOOP("kalvoro::TForm1", "X (ширина на высоту)")},
        {Label6, QT_TRANSLATE_NOOP("kalvoro::TForm1", "Координаты вывода:")},
        {edtCoordY, QT_TRANSLATE_NOOP("kalvoro::TForm1", "Координата Y")},
        {Label7, QT_TRANSLATE_NOOP("kalvoro::TForm1", "X (координата X на координату Y)")},
        {edtCoordX, QT_TRANSLATE_NOOP("kalvoro::TForm1", "Координата X")},
        {GroupBox1, QT_TRANSLATE_NOOP("kalvoro::TForm1", "Только для второго способа:")},
        {Label8, QT_TRANSLATE_NOOP("kalvoro::TForm1", "Патчить начиная с")},
        {edtIconStart, QT_TRANSLATE_NOOP("kalvoro::TForm1", "Первая иконка")},
        {edtIconCount, QT_TRANSLATE_NOOP("kalvoro::TForm1", "Количество иконок")},
        {Label9, QT_TRANSLATE_NOOP("kalvoro::TForm1", "Патчить")},
        {Label10, QT_TRANSLATE_NOOP("kalvoro::TForm1", "-ой")},
        {Label11, QT_TRANSLATE_NOOP("kalvoro::TForm1", "штук")},
        {btnPictures, QT_TRANSLATE_NOOP("kalvoro::TForm1", "Картинки абонентов…")}};
    for (const auto& [widget, name] : accessible) {
        widget->setAccessibleName(tr(name));
    }
    for (int i = 0; i < rgFirmware->Count(); ++i) {
        rgFirmware->Button(i)->setAccessibleName(rgFirmware->Button(i)->text());
    }

    const QList<QWidget*> focusOrder = {edtBinFileName,
                                        btnOpen,
                                        btnGo,
                                        Memo1,
                                        rgFirmware->Button(0),
                                        rgFirmware->Button(1),
                                        rgFirmware->Button(2),
                                        rgFirmware->Button(3),
                                        btnAnalyze,
                                        btnGoNew,
                                        edtSizeX,
                                        edtSizeY,
                                        edtCoordY,
                                        edtCoordX,
                                        edtIconStart,
                                        edtIconCount,
                                        btnPictures};
    for (qsizetype i = 1; i < focusOrder.size(); ++i) {
        QWidget::setTabOrder(focusOrder.at(i - 1), focusOrder.at(i));
    }

    const auto onClick = [this](QPushButton* button, void (TForm1::*handler)(QObject*)) {
        connect(button, &QPushButton::clicked, this,
                [this, button, handler] { Guarded([&] { (this->*handler)(button); }); });
    };
    onClick(btnOpen, &TForm1::btnOpenClick);
    onClick(btnGo, &TForm1::btnGoClick);
    onClick(btnAnalyze, &TForm1::btnAnalyzeClick);
    onClick(btnGoNew, &TForm1::btnGoNewClick);
    connect(rgFirmware, &TRadioGroup::Click, this,
            [this] { Guarded([this] { rgFirmwareClick(rgFirmware); }); });
    connect(btnPictures, &QPushButton::clicked, this,
            [this] { Guarded([this] { OpenPictures(); }); });

    // An action, not a control: it shows only in the form's context menu and as Ctrl+P.
    auto* pictures = new QAction(tr("Картинки абонентов…"), this);
    pictures->setObjectName(QStringLiteral("actPictures"));
    pictures->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    pictures->setShortcutContext(Qt::WindowShortcut);
    connect(pictures, &QAction::triggered, this, [this] { Guarded([this] { OpenPictures(); }); });
    addAction(pictures);
    auto* restore = new QAction(tr("Вернуть исходный файл…"), this);
    restore->setObjectName(QStringLiteral("actRestore"));
    connect(restore, &QAction::triggered, this,
            [this] { Guarded([this] { RestoreOriginalFile(); }); });
    addAction(restore);
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    addAction(separator);
    auto* about = new QAction(tr("О программе"), this);
    about->setObjectName(QStringLiteral("actAbout"));
    connect(about, &QAction::triggered, this, [this] { Guarded([this] { ShowAbout(); }); });
    addAction(about);
    // In both languages, so that a person who reads only one of them finds it.
    auto* language = new QAction(QStringLiteral("Язык / Language"), this);
    language->setObjectName(QStringLiteral("actLanguage"));
    auto* languages = new QMenu(this);
    auto* choices = new QActionGroup(languages);
    for (const auto& [code, name] :
         {std::pair{TLanguage::Russian, "Русский"}, std::pair{TLanguage::English, "English"}}) {
        QAction* choice = languages->addAction(QString::fromUtf8(name));
        choice->setObjectName(QStringLiteral("actLanguage_") + LanguageCode(code));
        choice->setCheckable(true);
        choice->setChecked(code == CurrentLanguage());
        choices->addAction(choice);
        connect(choice, &QAction::triggered, this, [this, code = code] {
            Guarded([this, code] { ChooseLanguage(static_cast<int>(code)); });
        });
    }
    language->setMenu(languages);
    addAction(language);
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void TForm1::ApplyColours() {
    const QPalette theme = QApplication::palette();
    SetColor(this, QPalette::WindowText, ReadableOn(Qt::white, theme.color(QPalette::WindowText)));
    // The instruction text's background is the theme's button-highlight colour; a dark theme's
    // is a grey that would stand out on the white form, which it then matches.
    const QColor light = theme.color(QPalette::Light);
    const QColor memo = Luminance(light) >= 0.5 ? light : QColor(Qt::white);
    SetColor(Memo1, QPalette::Base, memo);
    SetColor(Memo1, QPalette::Text, ReadableOn(memo, theme.color(QPalette::Text)));
    for (QLineEdit* edit : findChildren<QLineEdit*>()) {
        SetColor(edit, QPalette::Text,
                 ReadableOn(theme.color(QPalette::Base), theme.color(QPalette::Text)));
    }
    // A radio button's mark is a disc of its Base with a dot of its Text, a little darkened
    // (Fusion on Qt 6.4.2): a dark theme's dark disc with a grey dot on the white form. The
    // marks take the form's white, and a dot readable on it; darkTheme renders them to check.
    const QColor dot = ReadableOn(Qt::white, theme.color(QPalette::Text));
    for (QRadioButton* radio : findChildren<QRadioButton*>()) {
        SetColor(radio, QPalette::Base, Qt::white);
        SetColor(radio, QPalette::Text, dot);
    }
}

// Reacts to the application's palette only. SetColor sends PaletteChange to the form, so answering
// that type too would call ApplyColours from within itself. Font and palette events can also
// arrive from the constructor before Memo1 is set, so handling for other types must not touch the
// controls.
void TForm1::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ApplicationPaletteChange) {
        ApplyColours();
    }
    // QWidget still has to see every change, including the one handled above, to do its own
    // updating.
    QWidget::changeEvent(event);
}

}  // namespace kalvoro
