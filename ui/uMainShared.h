#pragma once
// What the main window's source files share (internal to ui/).

#include <QString>
#include <string>

namespace kalvoro::main_window {

inline const char* const DefaultFileName = ".\\X10XEWK2.bin";

// The layout's client area: the controls reach from (5, 5) to (506, 461).
inline constexpr int ClientWidth = 511;
inline constexpr int ClientHeight = 466;

inline QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}
inline QString U(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

}  // namespace kalvoro::main_window
