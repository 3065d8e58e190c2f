#include "base/ShownName.h"

#include <cstdint>
#include <filesystem>

namespace kalvoro {

namespace {

// The length of the valid UTF-8 sequence at text[at] (no overlong forms, no surrogates, nothing
// past U+10FFFF), 0 when the bytes there are not one; *code gets its code point.
std::size_t Utf8Length(std::string_view text, std::size_t at, uint32_t* code) {
    const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(text[at + i]); };
    const uint8_t first = byte(0);
    std::size_t length;
    uint32_t value;
    uint32_t lowest;
    if (first < 0x80) {
        *code = first;
        return 1;
    } else if ((first & 0xE0) == 0xC0) {
        length = 2, value = first & 0x1F, lowest = 0x80;
    } else if ((first & 0xF0) == 0xE0) {
        length = 3, value = first & 0x0F, lowest = 0x800;
    } else if ((first & 0xF8) == 0xF0) {
        length = 4, value = first & 0x07, lowest = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (byte(i) & 0x3F);
    }
    if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *code = value;
    return length;
}

// Where the backslash separates folders (Windows) no name holds one: it stays as it is.
constexpr bool kBackslashSeparates = std::filesystem::path::preferred_separator == '\\';

// What a terminal acts on or reorders: C0, DEL and C1 controls, and the bidi and line controls
// that turn the rest of a line around or break it (U+202E, U+2028 and their kin).
bool Control(uint32_t code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x061C || code == 0x200E ||
           code == 0x200F || code == 0x2028 || code == 0x2029 ||
           (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

// A backslash of a name is escaped too wherever it is not a separator, so that a name holding
// the four characters \033 never prints as one holding ESC.
bool NeedsEscape(std::string_view name, bool keepNewline) {
    for (std::size_t at = 0; at < name.size();) {
        uint32_t code = 0;
        const std::size_t length = Utf8Length(name, at, &code);
        if (length == 0 || (Control(code) && !(keepNewline && code == '\n')) ||
            (code == '\\' && !kBackslashSeparates))
            return true;
        at += length;
    }
    return false;
}

void AppendOctal(std::string& out, uint8_t byte) {
    out += '\\';
    out += static_cast<char>('0' + ((byte >> 6) & 7));
    out += static_cast<char>('0' + ((byte >> 3) & 7));
    out += static_cast<char>('0' + (byte & 7));
}

std::string Escaped(std::string_view name, bool quotes, bool keepNewline) {
    if (!NeedsEscape(name, keepNewline))
        return std::string(name);
    std::string out;
    out.reserve(name.size() + 16);
    for (std::size_t at = 0; at < name.size();) {
        uint32_t code = 0;
        std::size_t length = Utf8Length(name, at, &code);
        if (length == 0) {
            AppendOctal(out, static_cast<uint8_t>(name[at]));
            ++at;
            continue;
        }
        if (!Control(code)) {
            if (code == '\\' || (quotes && code == '"'))
                out += '\\';
            out.append(name.substr(at, length));
        } else if (keepNewline && code == '\n') {
            out += '\n';
        } else {
            switch (code) {
                case '\a':
                    out += "\\a";
                    break;
                case '\b':
                    out += "\\b";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                case '\n':
                    out += "\\n";
                    break;
                case '\v':
                    out += "\\v";
                    break;
                case '\f':
                    out += "\\f";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                default:
                    for (std::size_t i = 0; i < length; ++i)
                        AppendOctal(out, static_cast<uint8_t>(name[at + i]));
            }
        }
        at += length;
    }
    return out;
}

}  // namespace

std::string ShownName(std::string_view name) {
    return Escaped(name, true, false);
}

std::string ShownText(std::string_view text, bool keepNewlines) {
    return Escaped(text, false, keepNewlines);
}

std::string Sha256Line(std::string_view name, std::string_view hexDigest, TShaLineFor reader) {
    if (reader == TShaLineFor::Person) {
        const std::string shown = ShownName(name);
        return std::string(shown != name ? "\\" : "") + "SHA256 (" + shown +
               ") = " + std::string(hexDigest);
    }
    constexpr bool separator = kBackslashSeparates;
    std::string shown;
    bool escaped = false;
    for (const char c : name) {
        switch (c) {
            case '\\':
                if (separator) {
                    shown += c;
                    break;
                }
                shown += "\\\\";
                escaped = true;
                break;
            case '\n':
                shown += "\\n";
                escaped = true;
                break;
            case '\r':
                shown += "\\r";
                escaped = true;
                break;
            default:
                shown += c;
        }
    }
    return std::string(escaped ? "\\" : "") + "SHA256 (" + shown + ") = " + std::string(hexDigest);
}

}  // namespace kalvoro
