#pragma once
// The application object: its name, version and desktop entry, font substitutes for the
// layout's Windows fonts, the application icon once the first window shows, and the last stop
// for an exception that leaves an event handler.

#include <QApplication>
#include <QIcon>

namespace kalvoro {

class TApplication : public QApplication {
  public:
    TApplication(int& argc, char** argv);

    // An exception that leaves an event handler is shown in the error box; the event counts
    // as not handled and the message loop goes on. The first window's first exposure is
    // followed by the application icon.
    bool notify(QObject* receiver, QEvent* event) override;

  private:
    bool iconSet_ = false;
};

// "MS Sans Serif", "Arial" and "Times New Roman" are not on Linux; the Liberation fonts are
// metric-compatible with the last two.
void RegisterFontSubstitutes();
// The family where it is installed, else the first of its substitutes that is, else the family.
QString InstalledFamily(const QString& family);

// 32 x 32 pixels, 16 colours, and the same picture in the desktop's other icon sizes 16 to 256.
QIcon ApplicationIcon();

// Sets the application icon, which every window without one of its own shows, unless set.
// TApplication does it after its first window is painted: a window that has its icon when it
// is shown converts all eight pictures for the display before its first paint (Qt 6.4.2's xcb
// platform, Debian 12); given later, the desktop takes them a moment after the window appears.
// Setting it before the window is shown would cost nothing where the platform converts the
// pictures only when the desktop asks for them.
void SetApplicationIcon();

}  // namespace kalvoro
