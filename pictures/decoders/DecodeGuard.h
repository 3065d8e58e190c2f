#pragma once
// What the image plug-ins and the libraries under them (libjpeg, libpng, libtiff, ...) say
// while one image is read on this thread: kept off the terminal and collected, so that the
// codec judges it and puts it into its own message.

#include <string>
#include <vector>

namespace kalvoro {

struct TDecodeWarning {
    std::string Category;  // Qt's logging category; "tiff" for libtiff's handlers
    std::string Text;
    bool Error = false;  // the library called it an error
};

class TDecodeGuard {
  public:
    // Installs the Qt message handler once; collects on this thread until destroyed.
    TDecodeGuard();
    ~TDecodeGuard();
    TDecodeGuard(const TDecodeGuard&) = delete;
    TDecodeGuard& operator=(const TDecodeGuard&) = delete;

    const std::vector<TDecodeWarning>& Warnings() const { return warnings_; }
    // The texts joined by "; ".
    std::string Text() const;

    // libtiff prints to stderr unless given handlers; called once its plug-in is loaded.
    static void HookTiff();

  private:
    std::vector<TDecodeWarning> warnings_;
    std::vector<TDecodeWarning>* outer_ = nullptr;
};

}  // namespace kalvoro
