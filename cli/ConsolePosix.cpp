// POSIX systems take and print UTF-8 as it is.
#include "cli/Console.h"

#include <iostream>

namespace kalvoro::cli {

struct TConsole::TImpl {
    int argc;
    char** argv;
};

TConsole::TConsole(int argc, char** argv) : impl_(std::make_unique<TImpl>(TImpl{argc, argv})) {}
TConsole::~TConsole() = default;
int TConsole::Argc() const {
    return impl_->argc;
}
const char* const* TConsole::Argv() const {
    return impl_->argv;
}
std::ostream& TConsole::Out() {
    return std::cout;
}
std::ostream& TConsole::Err() {
    return std::cerr;
}

}  // namespace kalvoro::cli
