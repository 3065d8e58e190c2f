/*
 * Paints the grid's slots, the enlarged preview and the whole photo with its kept part, and turns
 * mouse, keyboard and drag input into signals. The setters store what to show and ask for a
 * repaint, and the paint methods work from that stored state alone. Input does not change a
 * picture here: a slot reports its number with what was asked, and the receiver answers by setting
 * new content. Dropped files pass through one test, which both the drag and the drop use, so a
 * slot takes on release what it accepted while hovered.
 */
#include "ui/PictureViews.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <algorithm>

#include "ui/Dialogs.h"
#include "ui/LocalPath.h"
#include "ui/Plural.h"

namespace kalvoro {

namespace {

// The whole number of times the longer side fits in side: 60×60 gives 1 in 64 and 3 in 192. The
// inner 1 avoids dividing by zero for an empty size; the outer one keeps an image larger than side
// at its own size, so it may exceed side.
int IntegerZoom(int width, int height, int side) {
    return std::max(1, side / std::max({width, height, 1}));
}

// The image drawn at zoom, centred in area.
void DrawZoomed(QPainter& painter, const QRect& area, const QImage& image, int zoom) {
    const QSize size(image.width() * zoom, image.height() * zoom);
    // An image larger than the area gets a negative offset, so it overhangs both sides alike.
    const QRect target(area.x() + (area.width() - size.width()) / 2,
                       area.y() + (area.height() - size.height()) / 2, size.width(), size.height());
    // Without smoothing each image pixel becomes an even square of zoom by zoom, so the preview
    // shows the exact pixels.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, image);
}

QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

}  // namespace

QString SlotText(int slot) {
    return QString::fromStdString(SlotLabel(slot));
}

QString SizeText(const IconTableEntry& entry) {
    return QString::number(entry.Width) + U("×") + QString::number(entry.Height);
}

// The switch has no default, so a compiler can warn when a new reason is left out. None leaves the
// switch and gives the empty string.
QString NoPictureText(const TSlotStatus& status) {
    switch (status.Reason) {
        case TNoPicture::None:
            break;
        case TNoPicture::NoRoom: {
            // A plain int: lupdate does not read a cast among the arguments.
            const int room = static_cast<int>(status.Room);
            // translate puts room in place of %n and picks the plural form by it; %1 and %2 stay
            // for the arg calls after it.
            return QCoreApplication::translate(
                       "kalvoro::TPicturesWindow",
                       "нет места: при удалении языков %1×%2 помещается %n картинок", "", room)
                .arg(status.Width)
                .arg(status.Height);
        }
        case TNoPicture::NotPatched:
            return QCoreApplication::translate("kalvoro::TPicturesWindow",
                                               "файл не пропатчен: здесь иконка самой прошивки");
        case TNoPicture::PastEnd:
            return QCoreApplication::translate("kalvoro::TPicturesWindow",
                                               "данные картинки выходят за конец файла");
        case TNoPicture::OtherIcon:
            return QCoreApplication::translate(
                "kalvoro::TPicturesWindow",
                "здесь значок самой прошивки, картинку абонента сюда не поставить");
    }
    return {};
}

QString PhotoFileFilter() {
    QStringList patterns;
    try {
        for (const TImageFormat& format : ReadableImageFormats()) {
            for (const std::string& extension : format.Extensions) {
                // Extensions are taken without their dot: "png" becomes "*.png".
                patterns << QStringLiteral("*.") + QString::fromStdString(extension);
            }
        }
    } catch (const EImageError&) {
    }
    const QString all = QCoreApplication::translate("kalvoro::TPicturesWindow", "Все файлы (*)");
    if (patterns.isEmpty()) {
        // With no patterns the image filter would read "()", so it is left out.
        return all;
    }
    return QCoreApplication::translate("kalvoro::TPicturesWindow", "Изображения (%1)")
               .arg(patterns.join(QLatin1Char(' '))) +
           QStringLiteral(";;") + all;
}

// Null data or data without URLs gives an empty list. The files are not checked for existence or
// type; whoever loads them finds that out.
QStringList LocalFiles(const QMimeData* data) {
    QStringList files;
    if (data == nullptr || !data->hasUrls()) {
        return files;
    }
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            files << PathOfUrl(url);
        }
    }
    return files;
}

// ---- one slot -----------------------------------------------------------------------------

TSlotView::TSlotView(int slot, QWidget* parent) : QWidget(parent), slot_(slot) {
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    setObjectName(QStringLiteral("slot") + SlotText(slot));
}

void TSlotView::SetContent(const IconTableEntry& entry, bool isPicture, const QImage& shown,
                           bool changed, const QString& description) {
    entry_ = entry;
    isPicture_ = isPicture;
    changed_ = changed;
    zoomed_ = shown;
    setAccessibleName(description);
    setToolTip(description);
    // sizeHint depends on the entry and on isPicture, so the layout must ask for it again; update
    // alone would only repaint.
    updateGeometry();
    update();
}

QSize TSlotView::sizeHint() const {
    // A 60×60 picture has zoom 1 and side 64, so the hint is 78 wide: at least 70 for the caption,
    // plus margins of 4 on each side. A 100×100 one stays at zoom 1 and widens the slot to 108.
    const int zoom = IntegerZoom(entry_.Width, entry_.Height, kGridSide);
    const int side =
        isPicture_ ? std::max({kGridSide, entry_.Width * zoom, entry_.Height * zoom}) : kGridSide;
    return {std::max(side, 70) + 8, side + 8 + 2 * fontMetrics().height()};
}

QRect TSlotView::CaptionArea() const {
    const int textHeight = fontMetrics().height();
    // The band begins where paintEvent's image area ends, at height() - 4 - 2 * textHeight. The
    // two must change together or the caption would overlap the picture.
    return {0, height() - 4 - 2 * textHeight, width(), 2 * textHeight};
}

TFittedCaption TSlotView::Caption() const {
    QFont bold = font();
    bold.setBold(changed_);
    // Bold, or another font's line spacing, may need more than the two regular lines.
    return FitCaption(SlotText(slot_) + (changed_ ? U(" *") : QString()) + QStringLiteral("\n") +
                          (isPicture_ ? SizeText(entry_) : U("—")),
                      bold, CaptionArea().size(), Qt::AlignTop);
}

void TSlotView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QRect all = rect();
    painter.fillRect(all, isPicture_ ? palette().base() : palette().window());
    const int textHeight = fontMetrics().height();
    const QRect imageArea(4, 4, all.width() - 8, all.height() - 8 - 2 * textHeight);
    // A slot marked as a picture but given a null image also shows the "no picture" text.
    if (isPicture_ && !zoomed_.isNull()) {
        DrawZoomed(painter, imageArea, zoomed_,
                   IntegerZoom(zoomed_.width(), zoomed_.height(), kGridSide));
    } else {
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(imageArea, Qt::AlignCenter | Qt::TextWordWrap,
                         QCoreApplication::translate("kalvoro::TPicturesWindow", "нет\nкартинки"));
    }
    painter.setPen(palette().color(QPalette::Text));
    DrawCaption(painter, CaptionArea(), Caption());
    // The drop mark takes the place of the focus and change borders while it is set. Its fill is
    // translucent, so the picture stays visible beneath.
    if (dropTarget_) {
        QColor mark = palette().color(QPalette::Highlight);
        mark.setAlpha(90);
        painter.fillRect(all, mark);
        QPen pen(palette().color(QPalette::Highlight));
        pen.setWidth(3);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // Insets that keep the 3-pixel pen inside the widget: at width 78 the right line is
        // centred on 76 and covers 75 to 77.
        painter.drawRect(all.adjusted(1, 1, -2, -2));
    } else if (hasFocus() || changed_) {
        // Focus wins over the change colour; a focused changed slot is still told by its bold
        // caption and asterisk.
        QPen pen(hasFocus() ? palette().color(QPalette::Highlight) : QColor(230, 120, 0));
        pen.setWidth(2);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(all.adjusted(1, 1, -1, -1));
    }
}

void TSlotView::mousePressEvent(QMouseEvent* event) {
    // Selection runs through focus: a click here and the Tab key both end in focusInEvent, which
    // emits Focused.
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

// The slot does not know its neighbours, so arrows are reported as a step and the receiver finds
// the slot to go to, the grid's edges included.
void TSlotView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Left:
            emit MoveAsked(slot_, -1, 0);
            return;
        case Qt::Key_Right:
            emit MoveAsked(slot_, 1, 0);
            return;
        case Qt::Key_Up:
            emit MoveAsked(slot_, 0, -1);
            return;
        case Qt::Key_Down:
            emit MoveAsked(slot_, 0, 1);
            return;
        case Qt::Key_Delete:
            emit ClearAsked(slot_);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            emit ChooseAsked(slot_);
            return;
        default:
            // The base class ignores a key it does not use, so it goes on to the parent.
            QWidget::keyPressEvent(event);
    }
}

void TSlotView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    emit Focused(slot_);
    update();
}

void TSlotView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void TSlotView::SetDropTarget(bool target) {
    // Repaints only on a real change, so the mark can be set again and again during a drag.
    if (dropTarget_ != target) {
        dropTarget_ = target;
        update();
    }
}

void TSlotView::dragEnterEvent(QDragEnterEvent* event) {
    // Entering uses the same test as moving, so the two cannot disagree. DragOver is emitted only
    // for an accepted drag.
    dragMoveEvent(event);
    if (event->isAccepted()) {
        emit DragOver(slot_, static_cast<int>(LocalFiles(event->mimeData()).size()));
    }
}

void TSlotView::dragLeaveEvent(QDragLeaveEvent* event) {
    QWidget::dragLeaveEvent(event);
    emit DragLeft(slot_);
}

void TSlotView::dragMoveEvent(QDragMoveEvent* event) {
    if (isPicture_ && !LocalFiles(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TSlotView::dropEvent(QDropEvent* event) {
    // Qt sends no leave event when a drag ends in a drop, so the end is reported here, before the
    // checks, and a refused drop clears the marks too.
    emit DragLeft(slot_);
    const QStringList files = LocalFiles(event->mimeData());
    if (!isPicture_ || files.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // files is copied into the lambda because the event and its data are gone when it runs. With
    // this as the context, Qt discards the call if the view is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, files] { emit PhotosDropped(slot_, files); }, Qt::QueuedConnection);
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
        // The zoom comes from kPreviewSide, not from the widget's size, so a larger preview only
        // gains margin.
        DrawZoomed(painter, rect(), image_,
                   IntegerZoom(image_.width(), image_.height(), kPreviewSide));
    }
}

TWholePhoto::TWholePhoto(QWidget* parent) : QWidget(parent) {
    setMinimumSize(kPreviewSide, kPreviewSide / 2);
}

void TWholePhoto::SetPhoto(const QImage& whole) {
    photo_ = whole;
    update();
}

void TWholePhoto::SetKept(const TShare& kept) {
    kept_ = kept;
    update();
}

QSize TWholePhoto::sizeHint() const {
    return minimumSize();
}

QRectF TWholePhoto::PhotoArea() const {
    if (photo_.isNull())
        return {};
    // A 400×200 photo in a 192×192 view is fitted to 192×96 and starts at y 48. A null photo gives
    // an empty area, and so an empty frame.
    const QSizeF fitted = QSizeF(photo_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    return {(width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(),
            fitted.height()};
}

QRectF TWholePhoto::Frame() const {
    const QRectF area = PhotoArea();
    // kept_ holds shares of the photo, not pixels: X 0.25 and W 0.5 on an area 192 wide at x 0
    // give a frame from 48, 96 wide. The frame thus follows a resize by itself.
    return {area.x() + kept_.X * area.width(), area.y() + kept_.Y * area.height(),
            kept_.W * area.width(), kept_.H * area.height()};
}

void TWholePhoto::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (photo_.isNull())
        return;
    const QRectF area = PhotoArea(), frame = Frame();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(area, photo_);
    // What the slot leaves out, dimmed; what it keeps, framed in both light and dark.
    QPainterPath outside;
    outside.addRect(area);
    QPainterPath kept;
    kept.addRect(frame);
    painter.fillPath(outside.subtracted(kept), QColor(0, 0, 0, 140));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 3));
    painter.drawRect(frame);
    // Drawn second, the thin white line lies inside the black one and leaves a dark edge on both
    // sides.
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(frame);
}

void TPicturePreview::mousePressEvent(QMouseEvent* event) {
    // Recorded for a press of any button, so the first move is measured from the press and not
    // from an older position.
    last_ = event->position().toPoint();
    if (croppable_ && event->button() == Qt::LeftButton) {
        emit Pressed();
    }
}

void TPicturePreview::mouseMoveEvent(QMouseEvent* event) {
    const QPoint now = event->position().toPoint();
    if (croppable_ && (event->buttons() & Qt::LeftButton)) {
        // Each signal carries the movement since the last event, not since the press: from (10,
        // 10) over (13, 10) to (15, 12) it sends (3, 0) and (2, 2), to be added up.
        emit Dragged(now - last_);
    }
    last_ = now;
}

void TPicturePreview::wheelEvent(QWheelEvent* event) {
    // One notch of a common wheel is 120: 240 gives 2 steps and -120 gives -1.
    const int steps = event->angleDelta().y() / 120;
    if (croppable_ && steps != 0) {
        emit Wheeled(steps);
    }
    // Accepted even when nothing is emitted, so the wheel does not scroll a parent instead.
    event->accept();
}

}  // namespace kalvoro
