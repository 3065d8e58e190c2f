// Start-up: the command line, then the application (only now a display is needed), the one
// main window, and the message loop until it is closed.

#include <QLineEdit>
#include <csignal>
#include <string>

#include "app/CommandLine.h"
#include "app/Startup.h"
#include "ui/Application.h"
#include "ui/GroupBoxFrame.h"
#include "ui/Language.h"
#include "ui/PicturesJobs.h"
#include "ui/PicturesWindow.h"
#include "ui/uMain.h"

int main(int argc, char* argv[]) {
#ifdef SIGXFSZ
    // A file size limit then fails the write with an error box instead of killing the process.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    const kalvoro::TCommandLine line = kalvoro::ParseCommandLine(argc, argv);
    if (line.exitCode)
        return *line.exitCode;
    const kalvoro::TStartOptions& options = line.options;
    kalvoro::StartReadingFontConfiguration();
    // Without a display Qt would print its plug-in text and abort.
    if (const std::string problem = kalvoro::WindowProblem(options); !problem.empty()) {
        kalvoro::ShowStartupError(problem);
        return 1;
    }

    kalvoro::TApplication app(argc, argv);
    kalvoro::EndDisplayCheck();
    kalvoro::ApplyLanguage(kalvoro::ChooseLanguage(options.language));
    kalvoro::PreloadGroupBoxFrame();
    if (options.pictures) {
        kalvoro::ShowPicturesWindow(options.file);
        return kalvoro::TPicturesJobs::EndWithoutWaiting(app.exec());
    }

    kalvoro::Form1 = new kalvoro::TForm1;
    kalvoro::Form1->FormCreate(kalvoro::Form1);
    // A file named on the command line replaces the default path.
    if (!options.file.isEmpty())
        kalvoro::Form1->SetPath(options.file);
    kalvoro::Form1->show();
    const int result = app.exec();
    delete kalvoro::Form1;
    kalvoro::Form1 = nullptr;
    return kalvoro::TPicturesJobs::EndWithoutWaiting(result);
}
