#pragma once
// The pictures window's own views: a slot of the grid and the preview of the selected slot.
// They show what they are given and report what the user does as signals.

#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <span>

#include "patch/uImage.h"
#include "pictures/Geometry.h"
#include "pictures/ImageCodec.h"
#include "pictures/Pictures.h"
#include "ui/FittedCaption.h"

class QMimeData;

namespace kalvoro {

// The grid shows a slot at the largest integer zoom that keeps it within this many pixels
// (at least 1); the preview within kPreviewSide.
constexpr int kGridSide = 64;
constexpr int kPreviewSide = 192;
constexpr int kColumns = 9;      // of the grid
constexpr int kZoomSteps = 100;  // the zoom slider's value is the zoom in percent
constexpr int kPanSteps = 100;   // the pan sliders run from -kPanSteps to kPanSteps

// "01" ... "81".
QString SlotText(int slot);
// "60×60".
QString SizeText(const IconTableEntry& entry);

// Why a slot holds no picture, in words: "нет места: при удалении языков 60×60 помещается 72
// картинки"; empty for a slot that holds one.
QString NoPictureText(const TSlotStatus& status);

// One slot in the grid: its picture at an integer zoom, its number and size. It takes focus,
// arrow keys and Delete, and drops of image files when it holds a picture.
class TSlotView : public QWidget {
    Q_OBJECT

  public:
    explicit TSlotView(int slot, QWidget* parent = nullptr);

    int Number() const { return slot_; }
    // description: what the slot holds, in words, for screen readers and the tooltip.
    void SetContent(const IconTableEntry& entry, bool isPicture, const QImage& shown, bool changed,
                    const QString& description);
    bool IsPicture() const { return isPicture_; }
    bool Changed() const { return changed_; }
    // Marked while photos dragged over the grid would fill it.
    void SetDropTarget(bool target);
    bool DropTarget() const { return dropTarget_; }
    QSize sizeHint() const override;
    // The number and size under the picture, and the band they are drawn in.
    QRect CaptionArea() const;
    TFittedCaption Caption() const;

  signals:
    void Focused(int slot);
    // An arrow key: a step of dx columns and dy rows.
    void MoveAsked(int slot, int dx, int dy);
    void ClearAsked(int slot);
    void ChooseAsked(int slot);
    // Emitted once the drop has finished: a message box inside it would hold the file
    // manager's drag.
    void PhotosDropped(int slot, QStringList paths);
    // Photos are dragged over this slot (count of them), or the drag left it or ended.
    void DragOver(int slot, int count);
    void DragLeft(int slot);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    int slot_;
    IconTableEntry entry_;
    bool isPicture_ = false;
    bool changed_ = false;
    bool dropTarget_ = false;
    QImage zoomed_;
};

// The selected slot, larger, at an integer zoom; dragging moves a crop, the wheel zooms it.
class TPicturePreview : public QWidget {
    Q_OBJECT

  public:
    explicit TPicturePreview(QWidget* parent);
    void SetPicture(const QImage& image, bool croppable);
    QImage Picture() const { return image_; }
    QSize sizeHint() const override;

  signals:
    // The movement in the preview's pixels, or the wheel's steps; only for a crop.
    void Dragged(QPoint delta);
    void Wheeled(int steps);
    // A press that may start a drag: the drag's moves are one change, undone at once.
    void Pressed();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    QImage image_;
    bool croppable_ = false;
    QPoint last_;
};

// The selected slot's photo whole, reduced, with the part the slot keeps of it framed and the
// rest dimmed.
class TWholePhoto : public QWidget {
    Q_OBJECT

  public:
    explicit TWholePhoto(QWidget* parent);
    // A null image shows nothing.
    void SetPhoto(const QImage& whole);
    void SetKept(const TShare& kept);
    QImage Photo() const { return photo_; }
    // Where the photo and the frame are drawn, in the view's pixels.
    QRectF PhotoArea() const;
    QRectF Frame() const;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage photo_;
    TShare kept_;
};

// A combo box's items and the values they stand for, in the order shown.
template <class Value>
struct TChoice {
    Value Value_;
    const char* Text;
    const char* Tip;  // what the choice does, in a line
};

inline constexpr TChoice<TFit> kFitChoices[] = {
    {TFit::Crop, QT_TRANSLATE_NOOP("kalvoro::TPicturesWindow", "Обрезать"),
     QT_TRANSLATE_NOOP(
         "kalvoro::TPicturesWindow",
         "Фото заполняет ячейку, лишнее обрезается поровну с двух сторон; кадр можно сдвинуть и "
         "увеличить ползунками ниже")},
    {TFit::Pad, QT_TRANSLATE_NOOP("kalvoro::TPicturesWindow", "Вписать"),
     QT_TRANSLATE_NOOP("kalvoro::TPicturesWindow",
                       "Фото видно целиком, свободные края ячейки чёрные")},
    {TFit::Stretch, QT_TRANSLATE_NOOP("kalvoro::TPicturesWindow", "Растянуть"),
     QT_TRANSLATE_NOOP("kalvoro::TPicturesWindow",
                       "Фото растягивается по размеру ячейки, пропорции не сохраняются")}};
inline constexpr TChoice<TDither> kDitherChoices[] = {
    {TDither::FloydSteinberg, QT_TRANSLATE_NOOP("kalvoro::TPicturesWindow", "Флойд–Стейнберг"),
     QT_TRANSLATE_NOOP(
         "kalvoro::TPicturesWindow",
         "Флойд–Стейнберг: ошибку цвета каждой точки переносит на соседние — плавные переходы без "
         "полос, средний цвет сохраняется")},
    {TDither::Ordered, QT_TRANSLATE_NOOP("kalvoro::TPicturesWindow", "Упорядоченное (узор 8×8)"),
     QT_TRANSLATE_NOOP("kalvoro::TPicturesWindow",
                       "Упорядоченное: постоянный узор 8×8, каждая точка сама по себе — ровная "
                       "сетка вместо шума")},
    {TDither::None, QT_TRANSLATE_NOOP("kalvoro::TPicturesWindow", "Без сглаживания"),
     QT_TRANSLATE_NOOP(
         "kalvoro::TPicturesWindow",
         "Без сглаживания: каждая точка к ближайшему цвету — на плавных переходах видны полосы")}};

// A choice's tip, translated.
template <class Value>
QString ChoiceTip(const TChoice<Value>& choice) {
    return QCoreApplication::translate("kalvoro::TPicturesWindow", choice.Tip);
}

// A combo box of the choices' texts, each with its tip.
template <class Value>
void AddChoices(QComboBox* box, std::span<const TChoice<Value>> choices) {
    for (const TChoice<Value>& choice : choices) {
        box->addItem(QCoreApplication::translate("kalvoro::TPicturesWindow", choice.Text));
        box->setItemData(box->count() - 1, ChoiceTip(choice), Qt::ToolTipRole);
    }
}
// The value at a combo box index (the first for one out of range), and the index of a value.
template <class Value>
Value ChoiceAt(std::span<const TChoice<Value>> choices, int index) {
    return index >= 0 && index < static_cast<int>(choices.size())
               ? choices[std::size_t(index)].Value_
               : choices.front().Value_;
}
template <class Value>
int ChoiceIndex(std::span<const TChoice<Value>> choices, Value value) {
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (choices[i].Value_ == value) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

// The photo chooser's filter: every format the codec reads (ReadableImageFormats), then all
// files. Only all files when the codec cannot be loaded; loading the photos then says why.
QString PhotoFileFilter();

// The file image files dropped or pasted as URLs name, local files only.
QStringList LocalFiles(const QMimeData* data);

}  // namespace kalvoro
