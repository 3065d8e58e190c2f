#pragma once
// A file name as a person reads it: what a message or a listing prints, and the checksum line.

#include <string>
#include <string_view>

namespace kalvoro {

// The name as it is when it holds nothing a terminal would act on; otherwise C-style escaped,
// as GNU's "c" quoting style does: BEL, BS, TAB, LF, VT, FF and CR as \a \b \t \n \v \f \r,
// every other control character (C0, DEL, C1 such as U+009B, the bidi and line controls U+061C,
// U+200E, U+200F, U+2028, U+2029, U+202A-U+202E, U+2066-U+2069) byte by byte as three octal
// digits (ESC: \033, U+202E: \342\200\256), so is every byte that is not part of valid UTF-8,
// and then also \ and " as \\ and \" so that the escaped form reads one way only. A backslash
// alone makes a name escaped (a\b prints as a\\b), so that a name holding the characters \033
// never prints like one holding ESC; on Windows, where it separates folders, it does not.
// Printable UTF-8 (Cyrillic included) stays as written.
std::string ShownName(std::string_view name);

// A message or one of its parts that may hold what a person typed (an option's value): escaped as
// ShownName does, except that a " stays as it is and, with keepNewlines, a newline stays a line
// break.
std::string ShownText(std::string_view text, bool keepNewlines = true);

enum class TShaLineFor {
    Gnu,     // a pipe or a file, where `sha256sum -c` reads it
    Person,  // a terminal
};

// Gnu: the line GNU `sha256sum --tag` (coreutils 9.1) prints for name, byte for byte:
// "SHA256 (NAME) = HEX"; a name holding a backslash, LF or CR gets a leading \ and just those
// three escaped (\\ \n \r). Other control characters stay raw there, as GNU leaves them, since
// `sha256sum -c` takes no other escape. On Windows the backslash is the folder separator, in no
// name, and stays as it is.
// Person: the name as ShownName shows it, with the leading \ when it was escaped.
std::string Sha256Line(std::string_view name, std::string_view hexDigest,
                       TShaLineFor reader = TShaLineFor::Gnu);

}  // namespace kalvoro
