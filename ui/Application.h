#pragma once
// The application object: its name, version and desktop entry, font substitutes for the
// layout's Windows fonts, the application icon, and the last stop for an exception that leaves
// an event handler.

#include <QApplication>
#include <QIcon>

namespace kalvoro {

class TApplication : public QApplication {
  public:
    TApplication(int& argc, char** argv);

    // An exception that leaves an event handler is shown in the error box; the event counts
    // as not handled and the message loop goes on.
    bool notify(QObject* receiver, QEvent* event) override;
};

// "MS Sans Serif", "Arial" and "Times New Roman" are not on Linux; the Liberation fonts are
// metric-compatible with the last two.
void RegisterFontSubstitutes();

// 32 x 32 pixels, 16 colours, and the same picture in the desktop's other icon sizes 16 to 256.
QIcon ApplicationIcon();

// Decodes the icon's pictures on a thread of their own while the application object is made
// (about 1.5 ms off the window's start); ApplicationIcon takes them. Call it on the main
// thread before anything else of Qt; without it ApplicationIcon decodes them itself.
void StartDecodingIcon();

}  // namespace kalvoro
