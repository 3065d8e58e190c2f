#pragma once
// A file name as a person reads it: what a message or a listing prints, and the checksum line.

#include <string>
#include <string_view>

namespace kalvoro {

// The name as it is when it holds nothing a terminal would act on; otherwise C-style escaped,
// as GNU's "c" quoting style does: BEL, BS, TAB, LF, VT, FF and CR as \a \b \t \n \v \f \r,
// every other control character (C0, DEL, C1 such as U+009B) and every byte that is not part of
// valid UTF-8 as three octal digits (ESC: \033), and then also \ and " as \\ and \" so that the
// escaped form reads one way only. Printable UTF-8 (Cyrillic included) stays as written, and a
// name that needs no escape keeps its backslashes (Windows folders).
std::string ShownName(std::string_view name);

// The line GNU `sha256sum --tag` prints for name, byte for byte: "SHA256 (NAME) = HEX"; a name
// holding a backslash, LF or CR gets a leading \ and just those three escaped (\\ \n \r). Other
// control characters stay raw there, as GNU leaves them, so that `sha256sum -c` takes the line.
// On Windows the backslash is the folder separator, in no name, and stays as it is.
std::string Sha256Line(std::string_view name, std::string_view hexDigest);

}  // namespace kalvoro
