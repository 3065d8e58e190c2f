// Start-up: the command line, then the application (only now a display is needed), the one
// main window, and the message loop until it is closed.

#include <QFileInfo>
#include <QImageReader>
#include <QLineEdit>
#include <QPixmap>
#include <QPixmapCache>
#include <csignal>
#include <string>

#include "app/CommandLine.h"
#include "app/Startup.h"
#include "ui/Application.h"
#include "ui/Language.h"
#include "ui/PicturesWindow.h"
#include "ui/uMain.h"

namespace {

// Fusion draws a group box's frame from a PNG in Qt's resources, loaded by file name, which
// first asks every image plug-in whether it reads it: ten plug-ins with libtiff, libwebp, libmng
// and lcms2 loaded before the first paint. Read by the built-in PNG reader, the picture goes
// into the pixmap cache under the key QPixmap::load looks for (Qt 6's: path, then time, size and
// pixmap type as little-endian nibbles); should the key ever differ, the style loads it as before.
void PreloadGroupBoxFrame() {
    const QFileInfo info(
        QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png"));
    if (!info.exists())
        return;
    QImageReader reader(info.filePath(), "png");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (image.isNull())
        return;
    const auto hex = [](auto value) {
        QString text;
        const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
        for (std::size_t i = 0; i < sizeof value; ++i) {
            text += QLatin1Char("0123456789abcdef"[bytes[i] & 0xf]);
            text += QLatin1Char("0123456789abcdef"[bytes[i] >> 4]);
        }
        return text;
    };
    const QString key = QStringLiteral("qt_pixmap") + info.absoluteFilePath() +
                        hex(static_cast<uint>(info.lastModified().toSecsSinceEpoch())) +
                        hex(static_cast<quint64>(info.size())) + hex(0u);
    QPixmapCache::insert(key, QPixmap::fromImage(image));
}

}  // namespace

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
    kalvoro::ApplyLanguage(kalvoro::ChooseLanguage(options.language));
    PreloadGroupBoxFrame();
    if (options.pictures) {
        kalvoro::ShowPicturesWindow(options.file);
        return app.exec();
    }

    kalvoro::Form1 = new kalvoro::TForm1;
    kalvoro::Form1->FormCreate(kalvoro::Form1);
    // A file named on the command line replaces the default path.
    if (!options.file.isEmpty())
        kalvoro::Form1->edtBinFileName->setText(options.file);
    kalvoro::Form1->show();
    const int result = app.exec();
    delete kalvoro::Form1;
    kalvoro::Form1 = nullptr;
    return result;
}
