// Makes Qt's GUI application object and ends: the start-up tests read which platforms Qt tries
// on its own.

#include <QGuiApplication>

int main(int argc, char* argv[]) {
    const QGuiApplication app(argc, argv);
    return 0;
}
