// The yardstick for the window's start-up: the least a Qt Widgets program can show, one label in
// a top-level window, built with the same compiler, flags and Qt as the window.
#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Kalvoro"));
    label.resize(519, 497);
    label.show();
    return app.exec();
}
