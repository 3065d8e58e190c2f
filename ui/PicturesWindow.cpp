#include "ui/PicturesWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSlider>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <utility>

#include "file/Path.h"
#include "firmware/uOffsets.h"
#include "qtimage/QtPicture.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

namespace kalvoro {

namespace {

constexpr int kColumns = 9;
// The grid shows a slot at the largest integer zoom that keeps it within this many pixels
// (at least 1); the preview within kPreviewSide.
constexpr int kGridSide = 64;
constexpr int kPreviewSide = 192;
constexpr int kZoomSteps = 100;  // the zoom slider's value is the zoom in percent
constexpr int kPanSteps = 100;   // the pan sliders run from -kPanSteps to kPanSteps

QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

int IntegerZoom(int width, int height, int side) {
    return std::max(1, side / std::max({width, height, 1}));
}

QString SizeText(const IconTableEntry& entry) {
    return QString::number(entry.Width) + U("×") + QString::number(entry.Height);
}

QString SlotText(int slot) {
    return QString::fromStdString(SlotLabel(slot));
}

std::string Utf8(const QString& text) {
    return text.toStdString();
}

// The path as the engine takes it: absolute, backslashes taken as folder separators.
QFileInfo FileInfo(const QString& path) {
    return QFileInfo(QString::fromStdString(TPath(Utf8(path)).String()));
}

// The image drawn at zoom, centred in area.
void DrawZoomed(QPainter& painter, const QRect& area, const QImage& image, int zoom) {
    const QSize size(image.width() * zoom, image.height() * zoom);
    const QRect target(area.x() + (area.width() - size.width()) / 2,
                       area.y() + (area.height() - size.height()) / 2, size.width(), size.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, image);
}

}  // namespace

QStringList LocalFiles(const QMimeData* data) {
    QStringList files;
    if (data == nullptr || !data->hasUrls()) {
        return files;
    }
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            files << url.toLocalFile();
        }
    }
    return files;
}

// ---- the window ---------------------------------------------------------------------------

TPicturesWindow::TPicturesWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowIcon(ApplicationIcon());
    // Several photos decode at once, but not so many that large ones exhaust memory.
    pool_.setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, 4));
    CreateControls();
    Clear(U("Откройте пропатченный файл прошивки."));
}

TPicturesWindow::~TPicturesWindow() {
    pool_.clear();
    pool_.waitForDone();
}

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
        auto* view = new TSlotView(this, slot);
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
    lblSlot_->setTextFormat(Qt::PlainText);
    lblSlot_->setWordWrap(true);
    preview_ = new TPicturePreview(this);
    cbFit_ = new QComboBox(this);
    cbFit_->addItems({U("Обрезать"), U("Вписать"), U("Растянуть")});
    cbDither_ = new QComboBox(this);
    cbDither_->addItems(
        {U("Флойд–Стейнберг"), U("Упорядоченное (узор 8×8)"), U("Без сглаживания")});
    const auto makeSlider = [this](int minimum, int maximum, int value) {
        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setRange(minimum, maximum);
        slider->setValue(value);
        connect(slider, &QSlider::valueChanged, this,
                [this] { Guarded([this] { ViewControlsChanged(); }); });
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

    const auto onClick = [this](QPushButton* button, auto handler) {
        connect(button, &QPushButton::clicked, this,
                [this, handler] { Guarded([&] { (this->*handler)(); }); });
    };
    onClick(btnOpen_, &TPicturesWindow::ChooseFile);
    onClick(btnChoose_, &TPicturesWindow::ChoosePhotos);
    onClick(btnUndo_, &TPicturesWindow::Undo);
    onClick(btnExport_, &TPicturesWindow::ChooseExportSlot);
    onClick(btnExportAll_, &TPicturesWindow::ChooseExportAll);
    connect(btnSave_, &QPushButton::clicked, this, [this] { Guarded([this] { Save(); }); });
    connect(btnClear_, &QPushButton::clicked, this,
            [this] { Guarded([this] { ClearSlot(selected_); }); });
    connect(cbFit_, &QComboBox::activated, this, [this](int index) {
        Guarded([this, index] {
            SetFit(index == 1 ? TFit::Pad : index == 2 ? TFit::Stretch : TFit::Crop);
        });
    });
    connect(cbDither_, &QComboBox::activated, this, [this](int index) {
        Guarded([this, index] {
            SetDither(index == 1   ? TDither::Ordered
                      : index == 2 ? TDither::None
                                   : TDither::FloydSteinberg);
        });
    });
    const auto shortcut = [this](const char* keys, void (TPicturesWindow::*handler)()) {
        auto* key = new QShortcut(QKeySequence(QString::fromLatin1(keys)), this);
        connect(key, &QShortcut::activated, this,
                [this, handler] { Guarded([&] { (this->*handler)(); }); });
    };
    shortcut("Ctrl+Z", &TPicturesWindow::Undo);
    shortcut("Ctrl+O", &TPicturesWindow::ChooseFile);
    auto* save = new QShortcut(QKeySequence(QStringLiteral("Ctrl+S")), this);
    connect(save, &QShortcut::activated, this, [this] { Guarded([this] { Save(); }); });

    preview_->Dragged = [this](QPoint delta) {
        // A drag across the whole preview moves the crop from one edge to the other.
        const int side = std::max(1, preview_->width());
        slPanX_->setValue(slPanX_->value() - delta.x() * 2 * kPanSteps / side);
        slPanY_->setValue(slPanY_->value() - delta.y() * 2 * kPanSteps / side);
    };
    preview_->Wheeled = [this](int steps) {
        slZoom_->setValue(slZoom_->value() + steps * kZoomSteps / 10);
    };
}

void TPicturesWindow::Clear(const QString& status) {
    file_.reset();
    slots_.clear();
    undo_.clear();
    batch_.reset();
    refitNext_.reset();
    for (TSlotView* view : views_) {
        view->SetContent({}, false, {}, false);
    }
    grid_->setEnabled(false);
    lblVersion_->clear();
    status_ = status;
    UpdateState();
}

bool TPicturesWindow::OpenFile(const QString& path) {
    if (!SettleChanges()) {
        return false;
    }
    const int generation = ++generation_;
    path_ = path;
    lblFile_->setText(path.isEmpty() ? QString() : U("Файл: ") + QDir::toNativeSeparators(path));
    setWindowTitle(path.isEmpty() ? U("Картинки абонентов")
                                  : U("Картинки абонентов — ") + FileInfo(path).fileName());
    if (path.isEmpty()) {
        opening_ = false;
        Clear(U("Откройте пропатченный файл прошивки."));
        return true;
    }
    opening_ = true;
    Clear(U("Чтение файла…"));
    pool_.start([this, generation, file = Utf8(path)] {
        std::shared_ptr<TPictureFile> result;
        std::vector<QImage> shown;
        QString error;
        try {
            result = std::make_shared<TPictureFile>(ReadPictureFile(TPath(file)));
            for (const auto& picture : result->Pictures) {
                // The file's own pixels are RGB565 already: shown as they are.
                shown.push_back(picture ? ToImage(*picture) : QImage());
            }
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        QMetaObject::invokeMethod(
            this,
            [this, generation, result, shown, error] {
                Guarded([&] { Opened(generation, result, shown, error); });
            },
            Qt::QueuedConnection);
    });
    return true;
}

void TPicturesWindow::Opened(int generation, std::shared_ptr<TPictureFile> file,
                             std::vector<QImage> shown, QString error) {
    if (generation != generation_) {
        return;
    }
    opening_ = false;
    if (!file) {
        Clear(U("Картинки этого файла показать нельзя.\n") + error);
        return;
    }
    file_ = std::move(file);
    slots_.assign(std::size_t(IconTableEntries), TSlot{});
    int first = 0;
    for (int slot = 1; slot <= IconTableEntries; ++slot) {
        TSlot& s = slots_[std::size_t(slot - 1)];
        s.Entry = file_->Table.Table[std::size_t(slot - 1)];
        s.IsPicture = file_->Pictures[std::size_t(slot - 1)].has_value();
        s.FileShown = shown[std::size_t(slot - 1)];
        views_[std::size_t(slot - 1)]->SetContent(s.Entry, s.IsPicture, s.FileShown, false);
        if (first == 0 && s.IsPicture) {
            first = slot;
        }
    }
    const TPictureFirmware& firmware = file_->Table.Firmware;
    lblVersion_->setText(
        U("Прошивка ") + QString::fromStdString(KnownFirmwares[std::size_t(firmware.Index)].Name) +
        (firmware.Source == TVersionSource::Signature ? U(", определена по сигнатуре")
                                                      : U(", распознана по таблице иконок")));
    grid_->setEnabled(true);
    status_ = U("Ячеек с картинками: ") +
              QString::number(PictureSlots(file_->Table.Table, file_->Table.FileSize).size()) +
              U(". Перетащите фото на ячейку или выберите их кнопкой.");
    SelectSlot(first);
    views_[std::size_t(first - 1)]->setFocus();
    UpdateState();
}

void TPicturesWindow::PutPhotos(int slot, const QStringList& paths) {
    if (!file_ || paths.isEmpty()) {
        return;
    }
    if (batch_) {
        ShowMessage(this, U("Подождите, пока загрузятся прежние фото."));
        return;
    }
    const TImportPlan plan = PlanPictureImport(file_->Table.Table, file_->Table.FileSize, slot,
                                               static_cast<std::size_t>(paths.size()));
    if (plan.Problem == TImportProblem::NotPictures) {
        ShowMessage(this, U(plan.BadSlots.size() == 1 ? "Ячейка " : "Ячейки ") +
                              QString::fromStdString(FormatSlotList(plan.BadSlots)) +
                              U(" не принимает 16-битных картинок. Ничего не изменено."));
        return;
    }
    if (plan.Problem != TImportProblem::None) {
        ShowMessage(this, U("Фото: ") + QString::number(paths.size()) + U(", а ячеек с ") +
                              QString::number(slot) + U(" по 81 только ") +
                              QString::number(IconTableEntries - slot + 1) +
                              U(". Ничего не изменено."));
        return;
    }
    TBatch batch;
    batch.Id = ++batches_;
    batch.Paths = paths;
    batch.Results.resize(plan.Slots.size());
    batch.Remaining = static_cast<int>(plan.Slots.size());
    for (const TImportSlot& target : plan.Slots) {
        batch.Slots.push_back(target.Slot);
    }
    batch_ = std::move(batch);
    progress_->setRange(0, static_cast<int>(plan.Slots.size()));
    progress_->setValue(0);
    for (std::size_t i = 0; i < plan.Slots.size(); ++i) {
        const IconTableEntry entry = plan.Slots[i].Entry;
        pool_.start([this, id = batch_->Id, i, entry, fit = fit_, dither = dither_,
                     path = paths.at(qsizetype(i))] {
            std::optional<TChange> change;
            QString error;
            try {
                TChange made;
                made.Picture = LoadPicture(Utf8(path), entry.Width, entry.Height, fit);
                made.Shown = ToImage(AsWritten(made.Picture, dither));
                made.ShownWith = dither;
                made.Source = path;
                made.Fit = fit;
                change = std::move(made);
            } catch (const std::exception& e) {
                error = QString::fromUtf8(e.what());
            }
            QMetaObject::invokeMethod(
                this,
                [this, id, i, change = std::move(change), error]() mutable {
                    Guarded(
                        [&] { PhotoLoaded(id, static_cast<int>(i), std::move(change), error); });
                },
                Qt::QueuedConnection);
        });
    }
    UpdateState();
}

void TPicturesWindow::PhotoLoaded(int batch, int index, std::optional<TChange> change,
                                  QString error) {
    if (!batch_ || batch_->Id != batch) {
        return;
    }
    batch_->Results[std::size_t(index)] = std::move(change);
    if (!error.isEmpty()) {
        batch_->Errors << error;
    }
    --batch_->Remaining;
    progress_->setValue(progress_->maximum() - batch_->Remaining);
    if (batch_->Remaining > 0) {
        UpdateState();
        return;
    }
    TBatch done = std::move(*batch_);
    batch_.reset();
    UpdateState();
    if (!done.Errors.isEmpty()) {
        ShowErrorBox(this, done.Errors.join(QStringLiteral("\n")) + U("\nНичего не изменено"));
        return;
    }
    std::vector<std::pair<int, std::optional<TChange>>> after;
    for (std::size_t i = 0; i < done.Slots.size(); ++i) {
        after.emplace_back(done.Slots[i], std::move(done.Results[i]));
    }
    Apply(std::move(after), 0);
    SelectSlot(done.Slots.front());
}

void TPicturesWindow::ClearSlot(int slot) {
    if (!file_ || slot < 1 || slot > IconTableEntries || !slots_[std::size_t(slot - 1)].IsPicture) {
        return;
    }
    const IconTableEntry& entry = slots_[std::size_t(slot - 1)].Entry;
    TChange change;
    change.Picture = BuiltInPicture(entry.Width, entry.Height);
    change.Shown = ToImage(AsWritten(change.Picture, dither_));
    change.ShownWith = dither_;
    Apply({{slot, std::move(change)}}, 0);
}

void TPicturesWindow::Apply(std::vector<std::pair<int, std::optional<TChange>>> after,
                            int viewSlot) {
    TUndoStep step;
    step.ViewSlot = viewSlot;
    for (auto& [slot, change] : after) {
        step.Before.emplace_back(slot, slots_[std::size_t(slot - 1)].Change);
        SetChange(slot, std::move(change));
    }
    // A run of crop edits of one slot is taken back at once.
    const bool continues = viewSlot != 0 && !undo_.empty() && undo_.back().ViewSlot == viewSlot;
    if (!continues) {
        undo_.push_back(std::move(step));
    }
    ShowSelection();
    UpdateState();
}

void TPicturesWindow::SetChange(int slot, std::optional<TChange> change) {
    TSlot& s = slots_[std::size_t(slot - 1)];
    s.Change = std::move(change);
    if (s.Change && s.Change->ShownWith != dither_) {
        s.Change->Shown = ToImage(AsWritten(s.Change->Picture, dither_));
        s.Change->ShownWith = dither_;
    }
    views_[std::size_t(slot - 1)]->SetContent(
        s.Entry, s.IsPicture, s.Change ? s.Change->Shown : s.FileShown, s.Change.has_value());
}

void TPicturesWindow::Undo() {
    if (undo_.empty()) {
        return;
    }
    TUndoStep step = std::move(undo_.back());
    undo_.pop_back();
    for (auto it = step.Before.rbegin(); it != step.Before.rend(); ++it) {
        SetChange(it->first, std::move(it->second));
    }
    refitNext_.reset();
    ShowSelection();
    UpdateState();
}

bool TPicturesWindow::Save() {
    if (!HasChanges()) {
        return true;
    }
    std::vector<int> changed;
    std::vector<TPicture> pictures;
    for (int slot = 1; slot <= IconTableEntries; ++slot) {
        if (const auto& change = slots_[std::size_t(slot - 1)].Change) {
            changed.push_back(slot);
            pictures.push_back(change->Picture);
        }
    }
    TCommitResult written;
    try {
        written = ImportPicturesIntoFile(TPath(Utf8(path_)), file_->Table.S.IconTable, changed,
                                         pictures, dither_);
    } catch (const std::exception& e) {
        ShowErrorBox(this, QString::fromUtf8(e.what()));
        return false;
    }
    for (std::size_t i = 0; i < changed.size(); ++i) {
        TSlot& s = slots_[std::size_t(changed[i] - 1)];
        s.FileShown = s.Change->Shown;
        file_->Pictures[std::size_t(changed[i] - 1)] = AsWritten(pictures[i], dither_);
        SetChange(changed[i], std::nullopt);
    }
    undo_.clear();
    const QString backup = QDir::toNativeSeparators(QString::fromStdString(written.BackupFile));
    status_ = U("Записано ячеек: ") + QString::number(changed.size()) + U(".") +
              (written.Backup == TBackupState::Made ? U(" Прежний файл сохранён как ") + backup
               : written.Backup == TBackupState::Kept ? U(" Самый первый файл остаётся в ") + backup
                                                      : QString());
    ShowSelection();
    UpdateState();
    return true;
}

void TPicturesWindow::ExportSlot(int slot, const QString& path) {
    if (!file_ || slot < 1 || slot > IconTableEntries || !slots_[std::size_t(slot - 1)].IsPicture) {
        return;
    }
    const auto& change = slots_[std::size_t(slot - 1)].Change;
    SavePicturePng(
        change ? AsWritten(change->Picture, dither_) : *file_->Pictures[std::size_t(slot - 1)],
        Utf8(path));
}

void TPicturesWindow::ExportAll(const QString& folder) {
    if (!file_) {
        return;
    }
    QDir().mkpath(folder);
    for (int slot = 1; slot <= IconTableEntries; ++slot) {
        if (slots_[std::size_t(slot - 1)].IsPicture) {
            ExportSlot(slot, QDir(folder).filePath(QString::fromStdString(PictureFileName(slot))));
        }
    }
}

void TPicturesWindow::SetFit(TFit fit) {
    fit_ = fit;
    if (!file_) {
        return;
    }
    const auto& change = slots_[std::size_t(selected_ - 1)].Change;
    if (change && !change->Source.isEmpty() && change->Fit != fit) {
        TRefit refit{selected_, *change, false, generation_};
        refit.Change.Fit = fit;
        StartRefit(std::move(refit));
    }
    ShowSelection();
}

void TPicturesWindow::SetDither(TDither dither) {
    dither_ = dither;
    cbDither_->setCurrentIndex(dither == TDither::Ordered ? 1 : dither == TDither::None ? 2 : 0);
    if (!file_) {
        return;
    }
    // Small pictures: the previews are made again here at once.
    for (int slot = 1; slot <= IconTableEntries; ++slot) {
        if (slots_[std::size_t(slot - 1)].Change) {
            SetChange(slot, std::move(slots_[std::size_t(slot - 1)].Change));
        }
    }
    ShowSelection();
    UpdateState();
}

void TPicturesWindow::SetCropView(const TCropView& view) {
    if (!file_) {
        return;
    }
    const auto& change = slots_[std::size_t(selected_ - 1)].Change;
    if (change && !change->Source.isEmpty() && change->Fit == TFit::Crop &&
        !(change->View == view)) {
        TRefit refit{selected_, *change, true, generation_};
        refit.Change.View = view;
        StartRefit(std::move(refit));
    }
}

void TPicturesWindow::StartRefit(TRefit refit) {
    if (refitRunning_) {
        refitNext_ = std::move(refit);  // only the newest request matters
        return;
    }
    refitRunning_ = true;
    const IconTableEntry entry = slots_[std::size_t(refit.Slot - 1)].Entry;
    pool_.start([this, refit = std::move(refit), entry, dither = dither_]() mutable {
        QString error;
        try {
            // The codec decodes only the part the view keeps, so reading the file again for
            // each view is cheaper than keeping the whole photo.
            refit.Change.Picture = LoadPicture(Utf8(refit.Change.Source), entry.Width, entry.Height,
                                               refit.Change.Fit, refit.Change.View);
            refit.Change.Shown = ToImage(AsWritten(refit.Change.Picture, dither));
            refit.Change.ShownWith = dither;
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        QMetaObject::invokeMethod(
            this,
            [this, refit = std::move(refit), error]() mutable {
                Guarded([&] { Refitted(std::move(refit), error); });
            },
            Qt::QueuedConnection);
    });
    UpdateState();
}

void TPicturesWindow::Refitted(TRefit refit, QString error) {
    refitRunning_ = false;
    if (refit.Generation != generation_ || !file_) {
        refitNext_.reset();
        UpdateState();
        return;
    }
    if (!error.isEmpty()) {
        refitNext_.reset();
        UpdateState();
        ShowErrorBox(this, error);
        return;
    }
    const int slot = refit.Slot;
    // The slot may have taken another photo, or been taken back, meanwhile.
    const auto& current = slots_[std::size_t(slot - 1)].Change;
    if (!current || current->Source != refit.Change.Source) {
        refitNext_.reset();
        UpdateState();
        return;
    }
    const bool viewEdit = refit.ViewEdit;
    Apply({{slot, std::move(refit.Change)}}, viewEdit ? slot : 0);
    if (refitNext_) {
        TRefit next = std::move(*refitNext_);
        refitNext_.reset();
        StartRefit(std::move(next));
    }
}

void TPicturesWindow::SelectSlot(int slot) {
    if (slot < 1 || slot > IconTableEntries) {
        return;
    }
    selected_ = slot;
    ShowSelection();
    UpdateState();
}

void TPicturesWindow::MoveSelection(int slot, int dx, int dy) {
    const int column = (slot - 1) % kColumns + dx;
    const int target = slot + dx + dy * kColumns;
    if (column < 0 || column >= kColumns || target < 1 || target > IconTableEntries) {
        return;
    }
    views_[std::size_t(target - 1)]->setFocus(Qt::TabFocusReason);
    SelectSlot(target);
}

void TPicturesWindow::ShowSelection() {
    const bool haveSlot = file_ && selected_ >= 1 && selected_ <= IconTableEntries;
    const TSlot* s = haveSlot ? &slots_[std::size_t(selected_ - 1)] : nullptr;
    const TChange* change = s != nullptr && s->Change ? &*s->Change : nullptr;
    const bool photo = change != nullptr && !change->Source.isEmpty();
    if (s == nullptr) {
        lblSlot_->clear();
    } else if (!s->IsPicture) {
        lblSlot_->setText(U("Ячейка ") + SlotText(selected_) + U(": нет 16-битной картинки"));
    } else {
        lblSlot_->setText(U("Ячейка ") + SlotText(selected_) + U(", ") + SizeText(s->Entry) +
                          (change == nullptr ? U(", как в файле")
                           : photo ? U(", фото ") + QFileInfo(change->Source).fileName()
                                   : U(", встроенная картинка")));
    }
    preview_->SetPicture(Shown(selected_), photo && change->Fit == TFit::Crop);

    settingControls_ = true;
    // The fit shown is the one the next photos get.
    if (photo) {
        fit_ = change->Fit;
    }
    const TFit fit = fit_;
    cbFit_->setCurrentIndex(fit == TFit::Pad ? 1 : fit == TFit::Stretch ? 2 : 0);
    const TCropView view = photo ? change->View : TCropView{};
    slZoom_->setValue(static_cast<int>(std::lround(view.Zoom * kZoomSteps)));
    slPanX_->setValue(static_cast<int>(std::lround(view.PanX * kPanSteps)));
    slPanY_->setValue(static_cast<int>(std::lround(view.PanY * kPanSteps)));
    const bool croppable = photo && change->Fit == TFit::Crop;
    slZoom_->setEnabled(croppable);
    slPanX_->setEnabled(croppable);
    slPanY_->setEnabled(croppable);
    settingControls_ = false;
}

void TPicturesWindow::ViewControlsChanged() {
    if (!settingControls_) {
        SetCropView(ViewFromControls());
    }
}

TCropView TPicturesWindow::ViewFromControls() const {
    return {double(slZoom_->value()) / kZoomSteps, double(slPanX_->value()) / kPanSteps,
            double(slPanY_->value()) / kPanSteps};
}

void TPicturesWindow::UpdateState() {
    const bool open = file_ != nullptr;
    const bool pictureSlot = open && selected_ >= 1 && selected_ <= IconTableEntries &&
                             slots_[std::size_t(selected_ - 1)].IsPicture;
    btnChoose_->setEnabled(pictureSlot && !batch_);
    btnClear_->setEnabled(pictureSlot);
    btnExport_->setEnabled(pictureSlot);
    btnExportAll_->setEnabled(open);
    btnUndo_->setEnabled(!undo_.empty());
    btnSave_->setEnabled(HasChanges());
    cbFit_->setEnabled(open);
    cbDither_->setEnabled(open);
    progress_->setVisible(batch_.has_value());

    QString text = status_;
    if (batch_) {
        text = U("Загрузка фото: ") + QString::number(progress_->value()) + U(" из ") +
               QString::number(progress_->maximum()) + U("…");
    } else if (HasChanges()) {
        int changed = 0;
        for (const TSlot& s : slots_) {
            changed += s.Change ? 1 : 0;
        }
        text = U("Изменено ячеек: ") + QString::number(changed) +
               U(". Ctrl+S записывает все изменения в файл.");
    }
    lblStatus_->setText(text);
}

bool TPicturesWindow::SettleChanges() {
    if (!HasChanges()) {
        return true;
    }
    switch (AskSaveChanges(this, U("Картинки в файле ") + QDir::toNativeSeparators(path_) +
                                     U(" изменены. Записать изменения?"))) {
        case TSaveAnswer::Save:
            return Save();
        case TSaveAnswer::Discard:
            for (int slot = 1; slot <= IconTableEntries; ++slot) {
                SetChange(slot, std::nullopt);
            }
            undo_.clear();
            UpdateState();
            return true;
        case TSaveAnswer::Cancel:
            break;
    }
    return false;
}

void TPicturesWindow::closeEvent(QCloseEvent* event) {
    bool close = false;
    Guarded([&] { close = SettleChanges(); });
    if (close) {
        event->accept();
    } else {
        event->ignore();
    }
}

void TPicturesWindow::ChoosePhotos() {
    const QStringList files = QFileDialog::getOpenFileNames(
        this, U("Фото для ячейки ") + SlotText(selected_) + U(" и следующих"), QString(),
        U("Изображения (*.png *.jpg *.jpeg *.bmp *.gif *.webp *.tif *.tiff *.heic *.heif "
          "*.avif);;Все файлы (*)"));
    PutPhotos(selected_, files);
}

void TPicturesWindow::ChooseExportSlot() {
    const QString path = QFileDialog::getSaveFileName(
        this, U("Сохранить картинку ячейки ") + SlotText(selected_),
        QString::fromStdString(PictureFileName(selected_)), U("PNG (*.png)"));
    if (!path.isEmpty()) {
        ExportSlot(selected_, path);
    }
}

void TPicturesWindow::ChooseExportAll() {
    const QString folder =
        QFileDialog::getExistingDirectory(this, U("Папка для картинок 01.png … 81.png"));
    if (!folder.isEmpty()) {
        ExportAll(folder);
    }
}

void TPicturesWindow::ChooseFile() {
    const QString path =
        QFileDialog::getOpenFileName(this, U("Пропатченный файл прошивки"), QString(),
                                     U("Файлы прошивки (*.bin);;Все файлы (*)"));
    if (!path.isEmpty()) {
        OpenFile(path);
    }
}

bool TPicturesWindow::Busy() const {
    return opening_ || batch_.has_value() || refitRunning_;
}

bool TPicturesWindow::HasChanges() const {
    return std::any_of(slots_.begin(), slots_.end(),
                       [](const TSlot& s) { return s.Change.has_value(); });
}

TSlotView* TPicturesWindow::Slot(int slot) const {
    return views_.at(std::size_t(slot - 1));
}

QImage TPicturesWindow::Shown(int slot) const {
    if (!file_ || slot < 1 || slot > IconTableEntries) {
        return {};
    }
    const TSlot& s = slots_[std::size_t(slot - 1)];
    return s.Change ? s.Change->Shown : s.FileShown;
}

QString TPicturesWindow::VersionText() const {
    return lblVersion_->text();
}

QString TPicturesWindow::StatusText() const {
    return lblStatus_->text();
}

// ---- one slot -----------------------------------------------------------------------------

TSlotView::TSlotView(TPicturesWindow* window, int slot) : window_(window), slot_(slot) {
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    setObjectName(QStringLiteral("slot") + SlotText(slot));
}

void TSlotView::SetContent(const IconTableEntry& entry, bool isPicture, const QImage& shown,
                           bool changed) {
    entry_ = entry;
    isPicture_ = isPicture;
    changed_ = changed;
    zoomed_ = shown;
    setAccessibleName(U("Ячейка ") + SlotText(slot_) + U(", ") +
                      (isPicture ? SizeText(entry) : U("нет картинки")) +
                      (changed ? U(", изменена") : QString()));
    updateGeometry();
    update();
}

QSize TSlotView::sizeHint() const {
    const int zoom = IntegerZoom(entry_.Width, entry_.Height, kGridSide);
    const int side =
        isPicture_ ? std::max({kGridSide, entry_.Width * zoom, entry_.Height * zoom}) : kGridSide;
    return {std::max(side, 70) + 8, side + 8 + 2 * fontMetrics().height()};
}

void TSlotView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QRect all = rect();
    painter.fillRect(all, isPicture_ ? palette().base() : palette().window());
    const int textHeight = fontMetrics().height();
    const QRect imageArea(4, 4, all.width() - 8, all.height() - 8 - 2 * textHeight);
    if (isPicture_ && !zoomed_.isNull()) {
        DrawZoomed(painter, imageArea, zoomed_,
                   IntegerZoom(zoomed_.width(), zoomed_.height(), kGridSide));
    } else {
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(imageArea, Qt::AlignCenter | Qt::TextWordWrap, U("нет\nкартинки"));
    }
    painter.setPen(palette().color(QPalette::Text));
    QFont bold = font();
    bold.setBold(changed_);
    painter.setFont(bold);
    const QRect textArea(0, all.height() - 4 - 2 * textHeight, all.width(), 2 * textHeight);
    painter.drawText(textArea, Qt::AlignHCenter | Qt::AlignTop,
                     SlotText(slot_) + (changed_ ? U(" *") : QString()) + QStringLiteral("\n") +
                         (isPicture_ ? SizeText(entry_) : U("—")));
    if (hasFocus() || changed_) {
        QPen pen(hasFocus() ? palette().color(QPalette::Highlight) : QColor(230, 120, 0));
        pen.setWidth(2);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(all.adjusted(1, 1, -1, -1));
    }
}

void TSlotView::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void TSlotView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Left:
            Guarded([this] { window_->MoveSelection(slot_, -1, 0); });
            return;
        case Qt::Key_Right:
            Guarded([this] { window_->MoveSelection(slot_, 1, 0); });
            return;
        case Qt::Key_Up:
            Guarded([this] { window_->MoveSelection(slot_, 0, -1); });
            return;
        case Qt::Key_Down:
            Guarded([this] { window_->MoveSelection(slot_, 0, 1); });
            return;
        case Qt::Key_Delete:
            Guarded([this] { window_->ClearSlot(slot_); });
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Guarded([this] { window_->ChoosePhotos(); });
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void TSlotView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (window_->SelectedSlot() != slot_) {
        Guarded([this] { window_->SelectSlot(slot_); });
    }
    update();
}

void TSlotView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void TSlotView::dragEnterEvent(QDragEnterEvent* event) {
    if (isPicture_ && !LocalFiles(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TSlotView::dragMoveEvent(QDragMoveEvent* event) {
    if (isPicture_ && !LocalFiles(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TSlotView::dropEvent(QDropEvent* event) {
    const QStringList files = LocalFiles(event->mimeData());
    if (!isPicture_ || files.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // After the drop has finished: a message box inside it would hold the file manager's drag.
    QMetaObject::invokeMethod(
        window_,
        [window = window_, slot = slot_, files] {
            Guarded([&] { window->PutPhotos(slot, files); });
        },
        Qt::QueuedConnection);
}

// ---- the preview --------------------------------------------------------------------------

TPicturePreview::TPicturePreview(QWidget* parent) : QWidget(parent) {
    setMinimumSize(kPreviewSide, kPreviewSide);
}

void TPicturePreview::SetPicture(const QImage& image, bool croppable) {
    image_ = image;
    croppable_ = croppable;
    setCursor(croppable ? Qt::OpenHandCursor : Qt::ArrowCursor);
    update();
}

QSize TPicturePreview::sizeHint() const {
    return {kPreviewSide, kPreviewSide};
}

void TPicturePreview::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (!image_.isNull()) {
        DrawZoomed(painter, rect(), image_,
                   IntegerZoom(image_.width(), image_.height(), kPreviewSide));
    }
}

void TPicturePreview::mousePressEvent(QMouseEvent* event) {
    last_ = event->position().toPoint();
}

void TPicturePreview::mouseMoveEvent(QMouseEvent* event) {
    const QPoint now = event->position().toPoint();
    if (croppable_ && (event->buttons() & Qt::LeftButton) && Dragged) {
        const QPoint delta = now - last_;
        Guarded([&] { Dragged(delta); });
    }
    last_ = now;
}

void TPicturePreview::wheelEvent(QWheelEvent* event) {
    const int steps = event->angleDelta().y() / 120;
    if (croppable_ && steps != 0 && Wheeled) {
        Guarded([&] { Wheeled(steps); });
    }
    event->accept();
}

// ---- opening ------------------------------------------------------------------------------

TPicturesWindow* ShowPicturesWindow(const QString& path) {
    // One window a file, so that two never edit it against each other.
    if (!path.isEmpty()) {
        const QString wanted = FileInfo(path).absoluteFilePath();
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* open = dynamic_cast<TPicturesWindow*>(widget);
            if (open != nullptr && open->isVisible() && !open->FileName().isEmpty() &&
                FileInfo(open->FileName()).absoluteFilePath() == wanted) {
                open->raise();
                open->activateWindow();
                return open;
            }
        }
    }
    auto* window = new TPicturesWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    window->OpenFile(path);
    return window;
}

}  // namespace kalvoro
