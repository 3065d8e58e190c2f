#include "pictures/decoders/CodecPlatform.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sched.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#ifdef KALVORO_WITH_HEIF
#include "pictures/decoders/HeifImage.h"
#endif

namespace kalvoro {

// Opened without waiting, so that a FIFO or a device cannot hang the command, and checked to be
// a regular file before anything is read. The name's bytes go to the system unchanged.
std::unique_ptr<QFile> OpenImage(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        Refuse(path, std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        Refuse(path,
               Why(S_ISDIR(st.st_mode) ? QT_TRANSLATE_NOOP("Pictures", "it is a folder, not a file")
                   : S_ISFIFO(st.st_mode)
                       ? QT_TRANSLATE_NOOP("Pictures", "it is a pipe, not a regular file")
                       : QT_TRANSLATE_NOOP("Pictures", "it is not a regular file")));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        Refuse(path, file->errorString().toStdString());
    }
    return file;
}

#ifdef KALVORO_WITH_HEIF

#if defined(KALVORO_HEIF_MODULE_NAME)

// libheif's module, beside this one, opened on the first file that needs it.
namespace {

const THeifCalls* OpenHeifModule(std::string& why) {
    Dl_info self{};
    if (::dladdr(reinterpret_cast<void*>(&OpenHeifModule), &self) == 0 ||
        self.dli_fname == nullptr) {
        why = "this module's own folder is not known";
        return nullptr;
    }
    const std::string own = self.dli_fname;
    const std::string folder = own.substr(0, own.find_last_of('/') + 1);
    const std::string name = folder + KALVORO_HEIF_MODULE_NAME;
    void* module = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* error = ::dlerror();
        why = error != nullptr ? error : name;
        return nullptr;
    }
    using TEntry = const THeifCalls* (*)();
    if (auto entry = reinterpret_cast<TEntry>(::dlsym(module, "KalvoroHeifCalls2")))
        return entry();
    why = name + ": another version of the HEIF support (left from an older build?)";
    ::dlclose(module);
    return nullptr;
}

}  // namespace

const THeifCalls& HeifCalls(const std::string& path) {
    static std::string why;
    static const THeifCalls* const calls = OpenHeifModule(why);
    if (calls == nullptr)
        Refuse(path, "the HEIF support of Kalvoro cannot be loaded: " + why);
    return *calls;
}

#else

const THeifCalls& HeifCalls(const std::string&) {
    return LinkedHeifCalls();
}

#endif

#endif

}  // namespace kalvoro
