#pragma once
// What the codec module asks of the system: opening an image file and libheif's calls. One file
// a platform (CodecPosix.cpp, CodecWindows.cpp), chosen by the build.

#include <QFile>
#include <memory>
#include <string>
#include <utility>

#include "base/Message.h"

namespace kalvoro {

// A refusal of one image; the message is complete. Its words are templates, the libraries' and
// the system's own words put in as they are.
struct TRefusal {
    TMessage Message;
};

[[noreturn]] inline void Refuse(const std::string& path, const TMessage& why) {
    throw TRefusal{
        Msg("Pictures", QT_TRANSLATE_NOOP("Pictures", "Cannot read image \"%1\": %2"), path, why)};
}

template <class... Args>
TMessage Why(const char* text, Args&&... args) {
    return Msg("Pictures", text, std::forward<Args>(args)...);
}

// A regular file only, whatever bytes its name holds; refused otherwise.
std::unique_ptr<QFile> OpenImage(const std::string& path);

#ifdef KALVORO_WITH_HEIF
struct THeifCalls;
// libheif's calls: a module of their own where the build makes one, else linked in.
const THeifCalls& HeifCalls(const std::string& path);
#endif

}  // namespace kalvoro
