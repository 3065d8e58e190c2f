// The pictures window's controls and their layout: the slot grid, the side panel of the
// selected slot, the status line.

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include "ui/PicturesWindow.h"

namespace kalvoro {

namespace {

QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

}  // namespace

void TPicturesWindow::CreateControls() {
    setWindowTitle(U("Картинки абонентов"));

    lblFile_ = new QLabel(this);
    lblFile_->setTextFormat(Qt::PlainText);
    lblFile_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    btnOpen_ = new QPushButton(U("Открыть…"), this);
    lblVersion_ = new QLabel(this);
    lblVersion_->setTextFormat(Qt::PlainText);

    grid_ = new QWidget;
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
    scroll->setWidget(grid_);
    scroll->setWidgetResizable(false);
    scroll->setFocusPolicy(Qt::NoFocus);

    lblSlot_ = new QLabel(this);
    lblSlot_->setObjectName(QStringLiteral("slotText"));
    lblSlot_->setTextFormat(Qt::PlainText);
    lblSlot_->setWordWrap(true);
    preview_ = new TPicturePreview(this);
    cbFit_ = new QComboBox(this);
    AddChoices<TFit>(cbFit_, kFitChoices);
    cbDither_ = new QComboBox(this);
    AddChoices<TDither>(cbDither_, kDitherChoices);
    const auto makeSlider = [this](int minimum, int maximum, int value) {
        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setRange(minimum, maximum);
        slider->setValue(value);
        return slider;
    };
    slZoom_ = makeSlider(kZoomSteps, 4 * kZoomSteps, kZoomSteps);
    slPanX_ = makeSlider(-kPanSteps, kPanSteps, 0);
    slPanY_ = makeSlider(-kPanSteps, kPanSteps, 0);
    btnChoose_ = new QPushButton(U("Выбрать фото…"), this);
    btnClear_ = new QPushButton(U("Встроенная картинка"), this);
    btnUndo_ = new QPushButton(U("Отменить"), this);
    btnExport_ = new QPushButton(U("Экспорт ячейки в PNG…"), this);
    btnExportAll_ = new QPushButton(U("Экспорт всех в PNG…"), this);
    btnSave_ = new QPushButton(U("Сохранить"), this);

    auto* sidePanel = new QWidget(this);
    sidePanel->setFixedWidth(kPreviewSide + 40);
    auto* side = new QVBoxLayout(sidePanel);
    side->setContentsMargins(0, 0, 0, 0);
    side->addWidget(lblSlot_);
    side->addWidget(preview_, 0, Qt::AlignHCenter);
    side->addWidget(new QLabel(U("Подгонка фото:"), this));
    side->addWidget(cbFit_);
    side->addWidget(new QLabel(U("Сглаживание цветов (16 бит):"), this));
    side->addWidget(cbDither_);
    side->addWidget(new QLabel(U("Масштаб обрезки:"), this));
    side->addWidget(slZoom_);
    side->addWidget(new QLabel(U("Сдвиг по горизонтали:"), this));
    side->addWidget(slPanX_);
    side->addWidget(new QLabel(U("Сдвиг по вертикали:"), this));
    side->addWidget(slPanY_);
    side->addWidget(btnChoose_);
    side->addWidget(btnClear_);
    side->addWidget(btnUndo_);
    side->addWidget(btnExport_);
    side->addWidget(btnExportAll_);
    side->addStretch();
    side->addWidget(btnSave_);

    auto* top = new QHBoxLayout;
    top->addWidget(lblFile_, 1);
    top->addWidget(btnOpen_);
    auto* middle = new QHBoxLayout;
    middle->addWidget(scroll, 1);
    middle->addWidget(sidePanel);
    progress_ = new QProgressBar(this);
    progress_->setVisible(false);
    lblStatus_ = new QLabel(this);
    lblStatus_->setTextFormat(Qt::PlainText);
    lblStatus_->setWordWrap(true);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblStatus_, 1);
    bottom->addWidget(progress_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(lblVersion_);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);
    scroll->setMinimumWidth(grid_->sizeHint().width() + 24);
    resize(scroll->minimumWidth() + sidePanel->width() + 30, 700);
}

}  // namespace kalvoro
