#include "ui/FittedCaption.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <vector>

namespace kalvoro {

namespace {

struct TWrapped {
    QStringList Lines;
    qreal Ascent = 0, Descent = 0;  // the tallest line's, fallback fonts included
};

// The text's lines at width, or none when a word is wider than width.
TWrapped Wrap(const QString& text, const QFont& font, qreal width) {
    QString flow = text;
    flow.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(flow, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    TWrapped wrapped;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (line.naturalTextWidth() > width) {
            layout.endLayout();
            return {};
        }
        QString part = flow.mid(line.textStart(), line.textLength());
        while (!part.isEmpty() && (part.back().isSpace() || part.back() == QChar::LineSeparator))
            part.chop(1);
        wrapped.Lines << part;
        wrapped.Ascent = std::max(wrapped.Ascent, line.ascent());
        wrapped.Descent = std::max(wrapped.Descent, line.descent());
    }
    layout.endLayout();
    return wrapped;
}

struct TInk {
    qreal Top, Bottom;  // from the baseline, Top negative
};

// The lines' ink at pitch fits height: the first line's top to the last line's bottom.
qreal InkHeight(const std::vector<TInk>& ink, qreal pitch) {
    return ink.back().Bottom + pitch * qreal(ink.size() - 1) - ink.front().Top;
}

// The fit at font, or false when even the lines' ink touching does not fit.
bool FitAt(const QString& text, const QFont& font, const QSize& area, Qt::Alignment vertical,
           TFittedCaption* fit) {
    const QFontMetricsF metrics(font);
    const TWrapped wrapped = Wrap(text, font, area.width());
    const QStringList& lines = wrapped.Lines;
    if (lines.isEmpty()) {
        return false;
    }
    fit->Font = font;
    fit->Lines = lines;
    // As QPainter::drawText sets them: the font's leading above each line.
    const qreal leading = std::max<qreal>(metrics.leading(), 0);
    const qreal natural = leading + wrapped.Ascent + wrapped.Descent;
    const qreal block = natural * qreal(lines.size());
    if (block <= area.height()) {
        // As the font sets them: a caption that always fitted looks as it did.
        fit->Pitch = natural;
        const qreal top = (vertical & Qt::AlignVCenter) ? (area.height() - block) / 2 : 0;
        fit->Baseline = top + leading + wrapped.Ascent;
        return true;
    }
    std::vector<TInk> ink;
    for (const QString& line : lines) {
        const QRectF r = metrics.tightBoundingRect(line.isEmpty() ? QStringLiteral(" ") : line);
        ink.push_back({std::min<qreal>(r.top(), 0), std::max<qreal>(r.bottom(), 0)});
    }
    // Closer lines, at least a pixel of air between one's descenders and the next's capitals.
    qreal tightest = 1;
    for (std::size_t i = 1; i < ink.size(); ++i)
        tightest = std::max(tightest, ink[i - 1].Bottom - ink[i].Top + 1);
    tightest = std::ceil(tightest);
    qreal pitch = std::ceil(natural) - 1;
    while (pitch > tightest && InkHeight(ink, pitch) > area.height())
        --pitch;
    pitch = std::max(pitch, tightest);
    fit->Pitch = pitch;
    fit->Tightened = true;
    fit->Baseline = (area.height() - InkHeight(ink, pitch)) / 2 - ink.front().Top;
    return InkHeight(ink, pitch) <= area.height();
}

QFont Scaled(const QFont& font, qreal factor) {
    QFont smaller = font;
    if (font.pixelSize() > 0) {
        smaller.setPixelSize(std::max(1, int(std::floor(font.pixelSize() * factor))));
    } else {
        smaller.setPointSizeF(std::max<qreal>(1, font.pointSizeF() * factor));
    }
    return smaller;
}

}  // namespace

TFittedCaption FitCaption(const QString& text, const QFont& font, const QSize& area,
                          Qt::Alignment vertical) {
    TFittedCaption fit;
    if (FitAt(text, font, area, vertical, &fit)) {
        return fit;
    }
    // A smaller font only where closer lines were not enough; below half size it stops, and
    // the last try's lines are drawn as they come.
    for (int step = 1; step <= 10; ++step) {
        TFittedCaption smaller;
        const bool fits = FitAt(text, Scaled(font, 1 - 0.05 * step), area, vertical, &smaller);
        if (!smaller.Lines.isEmpty()) {
            fit = smaller;
        }
        if (fits) {
            break;
        }
    }
    if (fit.Lines.isEmpty()) {
        fit.Font = font;
        fit.Lines = text.split(QLatin1Char('\n'));
        fit.Pitch = QFontMetricsF(font).lineSpacing();
        fit.Baseline = QFontMetricsF(font).ascent();
    }
    return fit;
}

void DrawCaption(QPainter& painter, const QRect& area, const TFittedCaption& caption) {
    painter.save();
    painter.setFont(caption.Font);
    const QFontMetricsF metrics(caption.Font);
    qreal baseline = area.top() + caption.Baseline;
    for (const QString& line : caption.Lines) {
        const qreal x = area.left() + (area.width() - metrics.horizontalAdvance(line)) / 2;
        painter.drawText(QPointF(x, baseline), line);
        baseline += caption.Pitch;
    }
    painter.restore();
}

namespace {

QStyleOptionButton ButtonOption(const QPushButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.features = QStyleOptionButton::None;
    if (button.isFlat())
        option.features |= QStyleOptionButton::Flat;
    if (button.menu() != nullptr)
        option.features |= QStyleOptionButton::HasMenu;
    if (button.autoDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
    if (button.isDefault())
        option.features |= QStyleOptionButton::DefaultButton;
    if (button.isDown())
        option.state |= QStyle::State_Sunken;
    if (!button.isFlat() && !button.isDown())
        option.state |= QStyle::State_Raised;
    return option;
}

}  // namespace

QRect ButtonCaptionArea(const QPushButton& button) {
    const QStyleOptionButton option = ButtonOption(button);
    return button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
}

TFittedCaption FitButtonCaption(const QPushButton& button) {
    return FitCaption(button.text(), button.font(), ButtonCaptionArea(button).size());
}

}  // namespace kalvoro
