#pragma once
// A caption wrapped into a fixed rectangle whatever the font: the lines as the font sets them
// where they fit, else closer together (down to their ink), and only then a smaller font.

#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>

class QPainter;
class QPushButton;

namespace kalvoro {

struct TFittedCaption {
    QFont Font;              // the font given, or a smaller one where the lines did not fit
    QStringList Lines;       // as wrapped at the area's width ('\n' breaks a line too)
    qreal Pitch = 0;         // from one baseline to the next
    qreal Baseline = 0;      // of the first line, from the area's top
    bool Tightened = false;  // closer than the font's own line spacing
};

// Lays out text in area.size() with font: vertical is Qt::AlignTop or Qt::AlignVCenter, for
// where the lines go when they fit as the font sets them.
TFittedCaption FitCaption(const QString& text, const QFont& font, const QSize& area,
                          Qt::Alignment vertical = Qt::AlignVCenter);

// Draws the lines centred across area, with the painter's pen.
void DrawCaption(QPainter& painter, const QRect& area, const TFittedCaption& caption);

// A push button's caption fitted into its style's contents rectangle (ButtonCaptionArea).
QRect ButtonCaptionArea(const QPushButton& button);
TFittedCaption FitButtonCaption(const QPushButton& button);

}  // namespace kalvoro
