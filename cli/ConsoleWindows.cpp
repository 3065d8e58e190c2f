// Windows: the arguments come from the wide command line (argv is in the ANSI code page), and
// text for a console goes out as UTF-16 through WriteConsoleW, so that the console's code page,
// which the programs started after this one in the same window share, is never touched. A pipe
// or a file gets the UTF-8 bytes.
#include "cli/Console.h"

#include <algorithm>
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

namespace kalvoro::cli {
namespace {

std::string Utf8(const wchar_t* wide) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string text(n > 0 ? static_cast<std::size_t>(n - 1) : 0, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), n, nullptr, nullptr);
    return text;
}

// Bytes of the UTF-8 sequence that `lead` starts (1 for a stray byte, which converts to U+FFFD).
std::size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    if (lead >= 0xE0)
        return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2)
        return 2;
    return 1;
}

// UTF-8 in, UTF-16 to the console. A character split between two writes waits for its rest.
class TConsoleBuffer : public std::streambuf {
  public:
    explicit TConsoleBuffer(HANDLE console) : console_(console) {}
    ~TConsoleBuffer() override { Flush(true); }

  protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return Flush(false) ? traits_type::not_eof(c) : traits_type::eof();
        pending_ += traits_type::to_char_type(c);
        if (c == '\n' || pending_.size() >= 4096)
            return Flush(false) ? c : traits_type::eof();
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        pending_.append(s, static_cast<std::size_t>(n));
        if (pending_.size() >= 4096 || pending_.find('\n') != std::string::npos) {
            if (!Flush(false))
                return 0;
        }
        return n;
    }
    int sync() override { return Flush(false) ? 0 : -1; }

  private:
    // Writes all complete characters; with `all`, an unfinished one too (as U+FFFD).
    bool Flush(bool all) {
        std::size_t end = pending_.size();
        if (!all) {
            // Hold back the start of a sequence whose continuation bytes have not come yet.
            for (std::size_t back = 1; back <= 3 && back <= end; ++back) {
                const auto byte = static_cast<unsigned char>(pending_[end - back]);
                if ((byte & 0xC0) == 0x80)
                    continue;
                if (SequenceLength(byte) > back)
                    end -= back;
                break;
            }
        }
        if (end == 0)
            return true;
        const int size = static_cast<int>(end);
        const int n = MultiByteToWideChar(CP_UTF8, 0, pending_.data(), size, nullptr, 0);
        std::wstring wide(static_cast<std::size_t>(n), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, pending_.data(), size, wide.data(), n);
        pending_.erase(0, end);
        for (std::size_t at = 0; at < wide.size();) {
            DWORD written = 0;
            const auto chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - at, 8192));
            if (!WriteConsoleW(console_, wide.data() + at, chunk, &written, nullptr) ||
                written == 0)
                return false;
            at += written;
        }
        return true;
    }

    HANDLE console_;
    std::string pending_;
};

// The console behind a standard handle, or null when it is a pipe, a file or nothing.
HANDLE ConsoleOf(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)
               ? handle
               : nullptr;
}

}  // namespace

struct TConsole::TImpl {
    std::vector<std::string> utf8;
    std::vector<const char*> argv;
    std::unique_ptr<TConsoleBuffer> outBuffer, errBuffer;
    std::unique_ptr<std::ostream> out, err;
};

TConsole::TConsole(int argc, char** argv) : impl_(std::make_unique<TImpl>()) {
    int count = 0;
    if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i)
            impl_->utf8.push_back(Utf8(wide[i]));
        LocalFree(wide);
    }
    if (impl_->utf8.empty()) {
        for (int i = 0; i < argc; ++i)
            impl_->utf8.emplace_back(argv[i]);
    }
    for (const std::string& a : impl_->utf8)
        impl_->argv.push_back(a.c_str());
    impl_->argv.push_back(nullptr);

    if (HANDLE console = ConsoleOf(STD_OUTPUT_HANDLE)) {
        impl_->outBuffer = std::make_unique<TConsoleBuffer>(console);
        impl_->out = std::make_unique<std::ostream>(impl_->outBuffer.get());
    }
    if (HANDLE console = ConsoleOf(STD_ERROR_HANDLE)) {
        impl_->errBuffer = std::make_unique<TConsoleBuffer>(console);
        impl_->err = std::make_unique<std::ostream>(impl_->errBuffer.get());
        impl_->err->setf(std::ios::unitbuf);
    }
}

TConsole::~TConsole() {
    if (impl_->out)
        impl_->out->flush();
}

int TConsole::Argc() const {
    return static_cast<int>(impl_->utf8.size());
}
const char* const* TConsole::Argv() const {
    return impl_->argv.data();
}
std::ostream& TConsole::Out() {
    return impl_->out ? *impl_->out : std::cout;
}
std::ostream& TConsole::Err() {
    return impl_->err ? *impl_->err : std::cerr;
}

}  // namespace kalvoro::cli
