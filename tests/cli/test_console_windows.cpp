// Windows: kalvoro-cli in a console prints Cyrillic right without touching the console's code
// page (which the programs started after it in the same window share), and to a pipe or a file
// it writes UTF-8. The console is one of this test's own; the child writes into it and the test
// reads the characters back from the screen buffer.

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/CliRun.h"
#include "tests/support/FixtureImage.h"
#include "tests/support/TempDir.h"
#include "texts/Messages.h"

namespace kalvoro {
namespace {

namespace fs = std::filesystem;
using kalvoro::testing::BuildFixtureImage;
using kalvoro::testing::RunCli;
using kalvoro::testing::TempDir;
using kalvoro::testing::Utf8;
using kalvoro::testing::WriteWholeFile;

std::wstring Wide(const std::string& utf8) {
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

// A console of the test's own, wide enough that no line wraps, its code page set to the one
// Russian Windows starts cmd.exe with.
class ConsoleTest : public ::testing::Test {
  protected:
    static constexpr UINT kCodePage = 866;

    void SetUp() override {
        FreeConsole();
        if (!AllocConsole())
            GTEST_SKIP() << "no console can be made here (error " << GetLastError() << ")";
        screen_ =
            CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(screen_, INVALID_HANDLE_VALUE);
        SetConsoleScreenBufferSize(screen_, COORD{250, 100});
        ASSERT_TRUE(SetConsoleOutputCP(kCodePage));
        ASSERT_EQ(GetConsoleOutputCP(), kCodePage);
    }
    void TearDown() override {
        if (screen_ != INVALID_HANDLE_VALUE)
            CloseHandle(screen_);
        FreeConsole();
    }

    // Runs kalvoro-cli in this console (its standard handles are the console's) and returns
    // its exit code.
    DWORD RunInConsole(const std::vector<std::string>& args) {
        std::wstring line = L"\"" + Wide(KALVORO_CLI) + L"\"";
        for (const std::string& a : args)
            line += L" \"" + Wide(a) + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &process)) {
            ADD_FAILURE() << "CreateProcessW: error " << GetLastError();
            return 255;
        }
        WaitForSingleObject(process.hProcess, 60000);
        DWORD code = 255;
        GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return code;
    }

    // Every character on the screen, row after row.
    std::wstring Screen() {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (!GetConsoleScreenBufferInfo(screen_, &info))
            return {};
        const DWORD size = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
        std::wstring text(size, L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(screen_, text.data(), size, COORD{0, 0}, &read);
        text.resize(read);
        return text;
    }

    HANDLE screen_ = INVALID_HANDLE_VALUE;
};

TEST_F(ConsoleTest, CyrillicReadsRightAndTheCodePageStays) {
    TempDir dir;
    const fs::path file = dir.Path() / fs::path(u8"прошивка Х10.bin");
    WriteWholeFile(file, BuildFixtureImage(0));
    const std::string name = Utf8(file);

    EXPECT_EQ(RunInConsole({"identify", name}), 0u);
    EXPECT_EQ(RunInConsole({"patch", "upper", name, "--no-backup"}), 0u);
    EXPECT_EQ(RunInConsole({"identify", name + "-нет"}), 1u);

    const std::wstring screen = Screen();
    const std::wstring identified = Wide(name + ": X10XEWK2");
    EXPECT_NE(screen.find(identified), std::wstring::npos) << "stdout: identify";
    EXPECT_NE(screen.find(Wide(msg::UpperPatchDone)), std::wstring::npos) << "stdout: patch";
    EXPECT_NE(screen.find(Wide(name + "-нет")), std::wstring::npos) << "stderr: error";
    EXPECT_EQ(screen.find(L'\uFFFD'), std::wstring::npos) << "a character came out broken";
    EXPECT_EQ(GetConsoleOutputCP(), kCodePage);
}

// A pipe or a file gets UTF-8 from both streams, whatever the console's code page.
TEST(ConsoleRedirected, BothStreamsWriteUtf8) {
    TempDir dir;
    const fs::path file = dir.Path() / fs::path(u8"прошивка Х10.bin");
    WriteWholeFile(file, BuildFixtureImage(0));
    const std::string name = Utf8(file);

    const auto patched = RunCli({"patch", "upper", name, "--no-backup"});
    EXPECT_EQ(patched.code, 0) << patched.err;
    EXPECT_NE(patched.out.find(std::string(msg::UpperPatchDone) + "\n"), std::string::npos)
        << patched.out;
    EXPECT_NE(patched.out.find("SHA256 (" + name + ") = "), std::string::npos) << patched.out;

    const auto missing = RunCli({"identify", name + "-нет"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("\"" + name + "-нет\""), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace kalvoro
