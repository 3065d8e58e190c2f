// What Qt itself does, for the start-up tests to compare the window's copies of Qt's rules with:
//   qt_probe platforms [Qt's options]  makes a GUI application object, which names each platform
//                                      it tries when none starts;
//   qt_probe options                   prints the help a widget application gives with Qt's
//                                      options (--help-all);
//   qt_probe window [Qt's options]     makes a widget application object and shows a label;
//   qt_probe widgets [Qt's options]    makes a widget application object and prints the style
//                                      and style sheet it took.

#include <QApplication>
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QLabel>
#include <QStyle>
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char* argv[]) {
    if (argc >= 2 && std::strcmp(argv[1], "options") == 0) {
        // A platform that needs no display, so that the application object can be made.
        char platformOption[] = "-platform";
        char platform[] = "offscreen";
        std::vector<char*> args = {argv[0], platformOption, platform, nullptr};
        int count = 3;
        QApplication app(count, args.data());
        QCommandLineParser parser;
        parser.addHelpOption();
        parser.process(QStringList{QApplication::applicationFilePath(), "--help-all"});
        return 1;  // process() has printed the help and ended the program
    }
    if (argc >= 2 && std::strcmp(argv[1], "platforms") == 0) {
        argv[1] = argv[0];
        --argc;
        const QGuiApplication app(argc, argv + 1);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "window") == 0) {
        argv[1] = argv[0];
        --argc;
        const QApplication app(argc, argv + 1);
        QLabel window(QStringLiteral("Kalvoro"));
        window.show();
        QCoreApplication::processEvents();
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "widgets") == 0) {
        argv[1] = argv[0];
        --argc;
        const QApplication app(argc, argv + 1);
        std::printf("style: %s\nstylesheet: %s\n", QApplication::style()->metaObject()->className(),
                    qPrintable(app.styleSheet()));
        return 0;
    }
    std::fprintf(stderr, "usage: %s platforms|window|widgets [Qt options] | options\n", argv[0]);
    return 2;
}
