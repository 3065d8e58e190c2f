// Start-up: the application, the one main window, and the message loop until it is closed.

#include <csignal>

#include "ui/Application.h"
#include "ui/uMain.h"

int main(int argc, char* argv[]) {
#ifdef SIGXFSZ
    // A file size limit then fails the write with an error box instead of killing the process.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    kalvoro::TApplication app(argc, argv);

    kalvoro::Form1 = new kalvoro::TForm1;
    kalvoro::Form1->FormCreate(kalvoro::Form1);
    kalvoro::Form1->show();
    const int result = app.exec();
    delete kalvoro::Form1;
    kalvoro::Form1 = nullptr;
    return result;
}
