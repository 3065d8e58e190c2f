// The captions drawn in fixed rectangles fit them in the font in use: the main window's two
// wrapping patch buttons and a changed slot of the pictures window, under the system's font, a
// larger one and a wide family.

#include <QFontDatabase>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QtTest>

#include <memory>

#include "patch/uImage.h"
#include "ui/Application.h"
#include "ui/FittedCaption.h"
#include "ui/PictureViews.h"
#include "ui/uMain.h"

using namespace kalvoro;

namespace {

enum class TFontCase { AsSet, System, Larger, SystemLarger, Wide, Serif, Arial };

QFont FontFor(TFontCase which, const QFont& asSet) {
    QFont font = asSet;
    switch (which) {
        case TFontCase::AsSet:
            break;
        case TFontCase::System:
        case TFontCase::SystemLarger:
            font = QApplication::font();
            break;
        case TFontCase::Wide:
            font.setFamily(QStringLiteral("DejaVu Sans"));
            break;
        case TFontCase::Serif:
            font.setFamily(QStringLiteral("DejaVu Serif"));
            break;
        case TFontCase::Arial:
            font.setFamily(QStringLiteral("Arial"));
            break;
        case TFontCase::Larger:
            break;
    }
    if (which == TFontCase::Larger || which == TFontCase::SystemLarger) {
        if (font.pixelSize() > 0)
            font.setPixelSize(qRound(font.pixelSize() * 1.25));
        else
            font.setPointSizeF(font.pointSizeF() * 1.25);
    }
    return font;
}

void AddFontRows() {
    QTest::addColumn<TFontCase>("fontCase");
    QTest::newRow("as set") << TFontCase::AsSet;
    QTest::newRow("system") << TFontCase::System;
    QTest::newRow("as set x1.25") << TFontCase::Larger;
    QTest::newRow("system x1.25") << TFontCase::SystemLarger;
    if (QFontDatabase::hasFamily(QStringLiteral("DejaVu Sans")))
        QTest::newRow("DejaVu Sans") << TFontCase::Wide;
    else
        qInfo("DejaVu Sans is not installed: the wide family is not tried");
    // Its bold is taller than its regular.
    if (QFontDatabase::hasFamily(QStringLiteral("DejaVu Serif")))
        QTest::newRow("DejaVu Serif") << TFontCase::Serif;
    // Whatever family stands for it: one with a line gap, as Windows' fonts have.
    QTest::newRow("Arial") << TFontCase::Arial;
}

// The height the caption needs in area with the font drawn: the ink from the first line's top
// to the last line's bottom at the pitch drawn, the lines' ink kept apart; and where the lines
// keep the font's own spacing, the font's own wrapped text.
int NeededHeight(const QString& caption, const TFittedCaption& fit, const QRect& area) {
    const QFontMetricsF metrics(fit.Font);
    qreal top = 0, bottom = 0, lastBottom = 0;
    for (int i = 0; i < fit.Lines.size(); ++i) {
        const QRectF ink = metrics.tightBoundingRect(fit.Lines[i]);
        const qreal baseline = fit.Baseline + fit.Pitch * i;
        if (i == 0)
            top = baseline + ink.top();
        else if (baseline + ink.top() <= lastBottom)
            return 100000;  // the lines' ink would touch
        lastBottom = baseline + ink.bottom();
        bottom = std::max(bottom, lastBottom);
    }
    if (top < 0)
        return 100000;  // above the area
    int needed = int(std::ceil(bottom));
    const QRect wrapped = QFontMetrics(fit.Font).boundingRect(
        QRect(0, 0, area.width(), 100000), Qt::AlignHCenter | Qt::TextWordWrap, caption);
    if (!fit.Tightened)
        needed = std::max(needed, wrapped.height());
    return needed;
}

// The caption's dark pixels outside area, drawn black on white in a canvas three times its size.
int InkOutside(const TFittedCaption& fit, const QSize& area) {
    QImage canvas(area.width() * 3, area.height() * 3, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    const QRect inside(area.width(), area.height(), area.width(), area.height());
    {
        QPainter painter(&canvas);
        painter.setPen(Qt::black);
        DrawCaption(painter, inside, fit);
    }
    int outside = 0;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (!inside.contains(x, y) && qGray(canvas.pixel(x, y)) < 160)
                ++outside;
    return outside;
}

void CheckFits(const QString& caption, const TFittedCaption& fit, const QRect& area) {
    QVERIFY(!fit.Lines.isEmpty());
    // Every word kept, each line within the width.
    QCOMPARE(fit.Lines.join(QLatin1Char(' ')).simplified(),
             QString(caption).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified());
    const QFontMetricsF metrics(fit.Font);
    for (const QString& line : fit.Lines)
        QVERIFY2(metrics.horizontalAdvance(line) <= area.width(), qPrintable(line));
    const int needed = NeededHeight(caption, fit, area);
    QVERIFY2(needed <= area.height(),
             qPrintable(QStringLiteral("\"%1\" in %2 %3px needs %4 px of %5")
                            .arg(caption, fit.Font.family())
                            .arg(QFontInfo(fit.Font).pixelSize())
                            .arg(needed)
                            .arg(area.height())));
    QCOMPARE(InkOutside(fit, area.size()), 0);
}

}  // namespace

Q_DECLARE_METATYPE(TFontCase)

class CaptionsTest : public QObject {
    Q_OBJECT

  private slots:
    void patchButtons_data() { AddFontRows(); }
    void patchButtons() {
        QFETCH(TFontCase, fontCase);
        TForm1 form;
        for (QPushButton* button : {form.btnGo, form.btnGoNew}) {
            const QRect geometry = button->geometry();
            button->setFont(FontFor(fontCase, button->font()));
            const QRect area = ButtonCaptionArea(*button);
            const TFittedCaption fit = FitButtonCaption(*button);
            CheckFits(button->text(), fit, area);
            qInfo("%s: %lld lines, %d px at a pitch of %g px in %d px",
                  qPrintable(button->objectName()), qlonglong(fit.Lines.size()),
                  QFontInfo(fit.Font).pixelSize(), fit.Pitch, area.height());
            QCOMPARE(button->geometry(), geometry);
        }
    }

    // Where the font's own line spacing fits, it is kept and so is the font.
    void roomyCaptionAsTheFontSetsIt() {
        QFont font = QApplication::font();
        font.setPixelSize(12);
        const QFontMetrics metrics(font);
        const QString text = QStringLiteral("one\ntwo");
        const QSize area(200, 4 * metrics.lineSpacing());
        const TFittedCaption fit = FitCaption(text, font, area, Qt::AlignTop);
        QCOMPARE(fit.Font, font);
        QVERIFY(!fit.Tightened);
        QVERIFY(fit.Pitch >= QFontMetricsF(font).lineSpacing());
        CheckFits(text, fit, QRect(QPoint(), area));
    }

    // A caption much longer than the button, as a translation may be, still fits it.
    void longerCaption() {
        TForm1 form;
        QPushButton* button = form.btnGoNew;
        button->setText(
            QStringLiteral("Patch! (the method that keeps the pictures in the upper "
                           "memory of the phone)"));
        CheckFits(button->text(), FitButtonCaption(*button), ButtonCaptionArea(*button));
    }

    void changedSlot_data() { AddFontRows(); }
    void changedSlot() {
        QFETCH(TFontCase, fontCase);
        TSlotView view(1);
        view.setFont(FontFor(fontCase, QApplication::font()));
        IconTableEntry entry;
        entry.Width = 60;
        entry.Height = 60;
        QImage picture(60, 60, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        view.SetContent(entry, true, picture, true, QStringLiteral("01"));
        view.resize(view.sizeHint());
        const TFittedCaption fit = view.Caption();
        QCOMPARE(fit.Lines, QStringList({QStringLiteral("01 *"), QString::fromUtf8("60×60")}));
        QVERIFY(fit.Font.bold());
        const QRect area = view.CaptionArea();
        QVERIFY(view.rect().contains(area));
        CheckFits(fit.Lines.join(QLatin1Char('\n')), fit, area);
    }
};

int main(int argc, char* argv[]) {
    TApplication app(argc, argv);
    CaptionsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_captions.moc"
