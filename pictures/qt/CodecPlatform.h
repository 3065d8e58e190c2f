#pragma once
// What the codec module asks of the system: opening an image file, the cores it may use, and
// libheif's calls. One file a platform (CodecPosix.cpp, CodecWindows.cpp), chosen by the build.

#include <QFile>
#include <memory>
#include <string>

#include "file/ShownName.h"

namespace kalvoro {

// A refusal of one image; the message is complete.
struct TRefusal {
    std::string Message;
};

[[noreturn]] inline void Refuse(const std::string& path, const std::string& why) {
    throw TRefusal{"Cannot read image \"" + ShownName(path) + "\": " + why};
}

// A regular file only, whatever bytes its name holds; refused otherwise.
std::unique_ptr<QFile> OpenImage(const std::string& path);

// The cores this process may run on.
unsigned Cores();

#ifdef KALVORO_WITH_HEIF
struct THeifCalls;
// libheif's calls: a module of their own where the build makes one, else linked in.
const THeifCalls& HeifCalls(const std::string& path);
#endif

}  // namespace kalvoro
