// The pictures window's controls and their layout: the slot grid, the side panel of the
// selected slot, the status line.

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/PicturesWindow.h"

namespace kalvoro {

namespace {

// For literals with characters outside ASCII, such as the dash in the tooltips.
QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

}  // namespace

void TPicturesWindow::CreateControls() {
    setWindowTitle(tr("Картинки абонентов"));
    const auto named = [](QWidget* widget, const QString& name) {
        widget->setAccessibleName(name);
        return widget;
    };
    // A caption over a control: the control's accessible name, the caption's buddy.
    const auto caption = [this, named](const char* text, QWidget* control) {
        auto* label = new QLabel(tr(text), this);
        QString name = label->text();
        name.chop(1);  // the colon
        named(label, name);
        named(control, name);
        label->setBuddy(control);
        return label;
    };

    lblFile_ = new QLabel(this);
    lblFile_->setTextFormat(Qt::PlainText);
    lblFile_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    named(lblFile_, tr("Файл прошивки"));
    btnOpen_ = new QPushButton(tr("Открыть…"), this);
    named(btnOpen_, tr("Открыть файл прошивки"));
    lblVersion_ = new QLabel(this);
    lblVersion_->setTextFormat(Qt::PlainText);
    named(lblVersion_, tr("Версия прошивки"));

    grid_ = new QWidget;
    named(grid_, tr("Ячейки 01–81"));
    auto* gridLayout = new QGridLayout(grid_);
    gridLayout->setSpacing(2);
    gridLayout->setContentsMargins(2, 2, 2, 2);
    for (int slot = 1; slot <= IconTableEntries; ++slot) {
        auto* view = new TSlotView(slot);
        views_.push_back(view);
        gridLayout->addWidget(view, (slot - 1) / kColumns, (slot - 1) % kColumns);
    }
    for (int i = 1; i < IconTableEntries; ++i) {
        QWidget::setTabOrder(views_[std::size_t(i - 1)], views_[std::size_t(i)]);
    }
    auto* scroll = new QScrollArea(this);
    gridScroll_ = scroll;
    scroll->setWidget(grid_);
    scroll->setWidgetResizable(false);
    scroll->setFocusPolicy(Qt::NoFocus);
    named(scroll, tr("Ячейки"));

    lblSlot_ = new QLabel(this);
    lblSlot_->setObjectName(QStringLiteral("slotText"));
    lblSlot_->setTextFormat(Qt::PlainText);
    lblSlot_->setWordWrap(true);
    named(lblSlot_, tr("Выбранная ячейка"));
    preview_ = new TPicturePreview(this);
    named(preview_, tr("Выбранная ячейка крупно"));
    preview_->setToolTip(tr("Обрезку можно сдвинуть мышью и увеличить колесом"));
    whole_ = new TWholePhoto(this);
    named(whole_, tr("Фото целиком, в рамке — часть, которая останется в ячейке"));
    whole_->setToolTip(whole_->accessibleName());
    whole_->setVisible(false);
    cbFit_ = new QComboBox(this);
    AddChoices<TFit>(cbFit_, kFitChoices);
    QStringList fitTips{tr("Как фото приводится к размеру ячейки:")};
    for (const auto& choice : kFitChoices) {
        fitTips << tr(choice.Text) + U(" — ") + ChoiceTip(choice);
    }
    cbFit_->setToolTip(fitTips.join(QLatin1Char('\n')));
    cbDither_ = new QComboBox(this);
    AddChoices<TDither>(cbDither_, kDitherChoices);
    QStringList ditherTips{
        tr("Как цвета фото сводятся к 65 536 цветам телефона (16 бит), в предпросмотре и при "
           "записи:")};
    for (const auto& choice : kDitherChoices) {
        ditherTips << ChoiceTip(choice);
    }
    cbDither_->setToolTip(ditherTips.join(QLatin1Char('\n')));
    const auto makeSlider = [this](int minimum, int maximum, int value, const QString& tip) {
        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setRange(minimum, maximum);
        slider->setValue(value);
        slider->setToolTip(tip);
        return slider;
    };
    slZoom_ =
        makeSlider(kZoomSteps, 4 * kZoomSteps, kZoomSteps,
                   tr("Увеличение обрезанного кадра: 100 % — фото заполняет ячейку, до 400 %. "
                      "Колесо мыши над картинкой делает то же"));
    slPanX_ = makeSlider(-kPanSteps, kPanSteps, 0,
                         tr("Какую часть фото оставить: влево — ближе к левому краю, вправо — к "
                            "правому. Можно тянуть картинку мышью"));
    slPanY_ = makeSlider(-kPanSteps, kPanSteps, 0,
                         tr("Какую часть фото оставить: влево — ближе к верхнему краю, вправо — к "
                            "нижнему. Можно тянуть картинку мышью"));
    btnChoose_ = new QPushButton(tr("Выбрать фото…"), this);
    btnClear_ = new QPushButton(tr("Встроенная картинка"), this);
    btnUndo_ = new QPushButton(tr("Отменить"), this);
    btnExport_ = new QPushButton(tr("Экспорт ячейки в PNG…"), this);
    btnExportAll_ = new QPushButton(tr("Экспорт всех в PNG…"), this);
    btnSave_ = new QPushButton(tr("Сохранить"), this);
    named(btnChoose_, tr("Выбрать фото для ячейки"));
    named(btnClear_, tr("Вернуть встроенную картинку"));
    named(btnUndo_, tr("Отменить последнее изменение"));
    named(btnExport_, tr("Экспорт ячейки в PNG"));
    named(btnExportAll_, tr("Экспорт всех ячеек в PNG"));
    named(btnSave_, tr("Сохранить изменения в файл"));

    // The side panel scrolls when the screen is low; the actions and Save stay below it, always
    // in view, however long the slot's description.
    auto* sidePanel = new QWidget;
    named(sidePanel, tr("Выбранная ячейка"));
    auto* side = new QVBoxLayout(sidePanel);
    side->setContentsMargins(0, 0, 0, 0);
    side->addWidget(lblSlot_);
    side->addWidget(preview_, 0, Qt::AlignHCenter);
    side->addWidget(whole_, 0, Qt::AlignHCenter);
    side->addWidget(caption(QT_TR_NOOP("Подгонка фото:"), cbFit_));
    side->addWidget(cbFit_);
    side->addWidget(caption(QT_TR_NOOP("Сглаживание цветов (16 бит):"), cbDither_));
    side->addWidget(cbDither_);
    side->addWidget(caption(QT_TR_NOOP("Масштаб обрезки:"), slZoom_));
    side->addWidget(slZoom_);
    side->addWidget(caption(QT_TR_NOOP("Сдвиг по горизонтали:"), slPanX_));
    side->addWidget(slPanX_);
    side->addWidget(caption(QT_TR_NOOP("Сдвиг по вертикали:"), slPanY_));
    side->addWidget(slPanY_);
    side->addStretch();
    auto* actions = new QWidget;
    named(actions, tr("Действия"));
    auto* actionsLayout = new QVBoxLayout(actions);
    actionsLayout->setContentsMargins(0, 0, 0, 0);
    actionsLayout->setSpacing(2);
    for (QPushButton* button : {btnChoose_, btnClear_, btnUndo_, btnExport_, btnExportAll_})
        actionsLayout->addWidget(button);
    // The preview and a little air; wider texts widen it. At 1024 pixels the grid's nine columns
    // then fit beside it without a horizontal scroll bar.
    sidePanel->setMinimumWidth(kPreviewSide + 8);
    auto* sideScroll = new QScrollArea(this);
    sideScroll->setWidget(sidePanel);
    sideScroll->setWidgetResizable(true);
    sideScroll->setFrameShape(QFrame::NoFrame);
    sideScroll->setFocusPolicy(Qt::NoFocus);
    sideScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    named(sideScroll, tr("Выбранная ячейка"));
    const int sideWidth = std::max({sidePanel->sizeHint().width(), sidePanel->minimumWidth(),
                                    actions->sizeHint().width(), btnSave_->sizeHint().width()}) +
                          sideScroll->verticalScrollBar()->sizeHint().width();
    sideScroll->setFixedWidth(sideWidth);
    sideScroll->setMinimumHeight(4 * fontMetrics().height());
    actions->setFixedWidth(sideWidth);
    auto* sideColumn = new QVBoxLayout;
    sideColumn->addWidget(sideScroll, 1);
    sideColumn->addWidget(actions);
    sideColumn->addWidget(btnSave_);

    auto* top = new QHBoxLayout;
    top->addWidget(lblFile_, 1);
    top->addWidget(btnOpen_);
    auto* middle = new QHBoxLayout;
    middle->addWidget(scroll, 1);
    middle->addLayout(sideColumn);
    progress_ = new QProgressBar(this);
    // Its room is kept while it is hidden: appearing, it then moves nothing, and the grid with
    // its scroll bars is not laid out and painted again as the photos start decoding.
    QSizePolicy keep = progress_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    progress_->setSizePolicy(keep);
    progress_->setVisible(false);
    named(progress_, tr("Загрузка фото"));
    btnCancel_ = new QPushButton(tr("Отмена"), this);
    named(btnCancel_, tr("Отменить загрузку фото"));
    btnCancel_->setToolTip(tr("Остановить загрузку фото; ячейки остаются как были (Esc)"));
    QSizePolicy keepCancel = btnCancel_->sizePolicy();
    keepCancel.setRetainSizeWhenHidden(true);
    btnCancel_->setSizePolicy(keepCancel);
    btnCancel_->setVisible(false);
    lblStatus_ = new QLabel(this);
    lblStatus_->setTextFormat(Qt::PlainText);
    lblStatus_->setWordWrap(true);
    named(lblStatus_, tr("Состояние"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblStatus_, 1);
    bottom->addWidget(progress_);
    bottom->addWidget(btnCancel_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(lblVersion_);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);
    // The grid scrolls rather than push the window off a small screen.
    scroll->setMinimumWidth(3 * views_.front()->sizeHint().width());
    preferred_ = QSize(grid_->sizeHint().width() + 24 + sideWidth + 30, 700);
    FitInto(screen()->availableGeometry());
}

void TPicturesWindow::FitInto(const QRect& available) {
    // The frame's size is known once shown; before that, room for a usual title bar.
    const QRect frame = frameGeometry(), inner = geometry();
    const bool known = isVisible() && frame != inner;
    const QSize extra = known ? frame.size() - inner.size() : QSize(16, 40);
    const QSize room = available.size() - extra;
    // resize() sets the size without the frame, hence room. An area of 1024 x 768 less 16 x 40
    // leaves 1008 x 728, so a wish of 1100 x 700 becomes 1008 x 700. The minimum is applied last
    // and wins, even over the area.
    resize(preferred_.boundedTo(room).expandedTo(minimumSizeHint()));
    const QSize outer = size() + extra;
    // pos() and move() refer to the frame's corner, so the outer size counts. right() is the last
    // pixel inside, hence the + 1: from 0 to 1023 with an outer width of 1000, x may be 0 to 24.
    // The inner max keeps the upper bound from falling below the lower, which std::clamp requires;
    // a window too wide then sits at the left edge.
    const int x = std::clamp(pos().x(), available.left(),
                             std::max(available.left(), available.right() + 1 - outer.width()));
    const int y = std::clamp(pos().y(), available.top(),
                             std::max(available.top(), available.bottom() + 1 - outer.height()));
    move(x, y);
}

}  // namespace kalvoro
