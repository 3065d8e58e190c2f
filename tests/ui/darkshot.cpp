// kalvoro-darkshot OUT.png: the main window under Fusion with a dark palette, X10XEWK2 selected
// so that the instruction text shows too, saved as a PNG (tools/screenshot --dark).

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QStyle>
#include <QTest>
#include <cstdio>

#include "tests/ui/DarkPalette.h"
#include "ui/Application.h"
#include "ui/RadioGroup.h"
#include "ui/uMain.h"

int main(int argc, char* argv[]) {
    kalvoro::TApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: kalvoro-darkshot OUT.png\n");
        return 2;
    }
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setPalette(kalvoro::testing::DarkPalette());
    kalvoro::TForm1 form;
    form.FormCreate(&form);
    form.rgFirmware->SetItemIndex(0);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;
    QTest::qWait(200);  // the first paint
    if (!form.grab().toImage().save(args.at(1), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args.at(1)));
        return 1;
    }
    return 0;
}
