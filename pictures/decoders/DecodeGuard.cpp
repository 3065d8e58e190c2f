#include "pictures/decoders/DecodeGuard.h"

#include <QString>
#include <QtGlobal>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#ifdef __linux__
#include <dlfcn.h>
#endif

namespace kalvoro {

namespace {

thread_local std::vector<TDecodeWarning>* tCollected = nullptr;
QtMessageHandler gPrevious = nullptr;

void Collect(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (tCollected != nullptr && type != QtDebugMsg && type != QtFatalMsg) {
        tCollected->push_back({context.category != nullptr ? context.category : "",
                               text.toStdString(), type == QtCriticalMsg});
        // libpng's warnings come as info messages (Qt's PNG handler), libjpeg's as warnings.
        return;
    }
    if (gPrevious != nullptr)
        gPrevious(type, context, text);
    else
        qt_message_output(type, context, text);
}

#ifdef __linux__
void TiffSays(bool error, const char* module, const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    // The module is a libtiff function's name or the file's, which Qt's TIFF reader gives as
    // "foo": neither tells the person anything.
    (void)module;
    const std::string line = text;
    if (tCollected != nullptr)
        tCollected->push_back({"tiff", line, error});
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}
void TiffWarning(const char* module, const char* format, va_list args) {
    TiffSays(false, module, format, args);
}
void TiffError(const char* module, const char* format, va_list args) {
    TiffSays(true, module, format, args);
}
#endif

}  // namespace

TDecodeGuard::TDecodeGuard() {
    static std::once_flag installed;
    std::call_once(installed, [] { gPrevious = qInstallMessageHandler(Collect); });
    outer_ = tCollected;
    tCollected = &warnings_;
}

TDecodeGuard::~TDecodeGuard() {
    tCollected = outer_;
}

std::string TDecodeGuard::Text() const {
    std::string text;
    for (const TDecodeWarning& w : warnings_)
        text += (text.empty() ? "" : "; ") + w.Text;
    return text;
}

void TDecodeGuard::HookTiff() {
#ifdef __linux__
    static std::once_flag hooked;
    std::call_once(hooked, [] {
        // Qt's TIFF plug-in links libtiff; only a copy already loaded is asked.
        void* tiff = ::dlopen("libtiff.so.6", RTLD_NOW | RTLD_NOLOAD);
        if (tiff == nullptr)
            tiff = ::dlopen("libtiff.so.5", RTLD_NOW | RTLD_NOLOAD);
        if (tiff == nullptr)
            return;
        using THandler = void (*)(const char*, const char*, va_list);
        using TSet = THandler (*)(THandler);
        if (auto set = reinterpret_cast<TSet>(::dlsym(tiff, "TIFFSetWarningHandler")))
            set(&TiffWarning);
        if (auto set = reinterpret_cast<TSet>(::dlsym(tiff, "TIFFSetErrorHandler")))
            set(&TiffError);
    });
#endif
}

}  // namespace kalvoro
