// File names as a person reads them: control characters, bidi controls and invalid UTF-8
// escaped in messages, listings and argument errors, and the SHA256 line exactly as GNU
// sha256sum writes it for a pipe.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#endif

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/ShownName.h"
#include "tests/cli/CliRun.h"
#include "tests/support/FixtureImage.h"
#include "tests/support/TempDir.h"

namespace kalvoro {
namespace {

namespace fs = std::filesystem;
using testing::BuildFixtureImage;
using testing::RunCli;
using testing::RunToEnd;
using testing::TempDir;
using testing::Utf8;
using testing::WriteWholeFile;

struct TNastyName {
    const char* what;
    std::string name;   // as it is on the disk
    std::string shown;  // as every message and listing must print it
};

// Windows takes none of the control characters into a name, nor invalid UTF-8 from the command
// line: the table is POSIX's.
const std::vector<TNastyName> kNames = {
    {"terminal title", "e\x1b]0;PWNED\a.bin", "e\\033]0;PWNED\\a.bin"},
    {"newline", "new\nline.bin", "new\\nline.bin"},
    {"tab", "tab\there.bin", "tab\\there.bin"},
    {"carriage return", "cr\rx.bin", "cr\\rx.bin"},
    {"invalid UTF-8", "bad\xff\xc3.bin", "bad\\377\\303.bin"},
    {"overlong slash", "over\xc0\xaf.bin", "over\\300\\257.bin"},
    {"C1 CSI",
     "csi\xc2\x9b"
     "31m.bin",
     "csi\\302\\23331m.bin"},
    {"DEL", "del\x7f.bin", "del\\177.bin"},
    {"backslash and ESC", "a\\b\x1b.bin", "a\\\\b\\033.bin"},
    {"quote and BEL", "q\"\a.bin", "q\\\"\\a.bin"},
    {"plain backslash", "a\\b.bin", "a\\\\b.bin"},
    {"literal \\033", "lit\\033.bin", "lit\\\\033.bin"},
    {"right-to-left override", "rlo\u202Enib.exe", "rlo\\342\\200\\256nib.exe"},
    {"line separator", "ls\u2028x.bin", "ls\\342\\200\\250x.bin"},
    {"C1 NEL", "nel\u0085.bin", "nel\\302\\205.bin"},
    {"Cyrillic", "Прошивка X10.bin", "Прошивка X10.bin"},
};

#ifdef _WIN32
#define POSIX_NAMES_ONLY() GTEST_SKIP() << "Windows takes no control characters into a name"
#else
#define POSIX_NAMES_ONLY() (void)0
#endif

// identify, its error, pictures list and a patch's messages name the file escaped; a normal
// name, Cyrillic included, as it is.
TEST(CliNames, MessagesAndListingsEscapeTheName) {
    POSIX_NAMES_ONLY();
    for (const TNastyName& c : kNames) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string folder = Utf8(fs::canonical(dir.Path()));
        const std::string unknown = folder + "/" + c.name;
        WriteWholeFile(fs::path(unknown), {'x'});

        testing::TExit run = RunCli({"identify", unknown});
        EXPECT_EQ(run.code, 3);
        EXPECT_EQ(run.out, folder + "/" + c.shown + ": unknown\n");

        // A missing name's backslashes are folder separators: those names are named existing.
        const bool separators = c.name.find('\\') != std::string::npos;
        if (!separators) {
            run = RunCli({"identify", unknown + ".none"});
            EXPECT_EQ(run.code, 1);
            EXPECT_EQ(run.err, "Cannot open file \"" + folder + "/" + c.shown +
                                   ".none\". No such file or directory\n");
        }

        const std::string fixture = folder + "/fw-" + c.name;
        WriteWholeFile(fs::path(fixture), BuildFixtureImage(0));
        run = RunCli({"pictures", "list", fixture});
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1),
                  folder + "/fw-" + c.shown +
                      ": X10XEWK2 (identified by its signature), icon table at 0x" +
                      run.out.substr(run.out.find("icon table at 0x") + 16, 8) + "\n");

        run = RunCli({"patch", "upper", fixture});
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_NE(run.out.find("Original kept as " + folder + "/fw-" + c.shown + ".orig\n"),
                  std::string::npos)
            << run.out;
        if (!separators) {
            run = RunCli({"restore", fixture + "x"});
            EXPECT_EQ(run.code, 3);
            EXPECT_EQ(run.err, "There is no backup of " + folder + "/fw-" + c.shown +
                                   "x: " + folder + "/fw-" + c.shown +
                                   "x.orig does not exist. Nothing was changed.\n");
        }
    }
}

// What GNU sha256sum --tag prints for the file.
std::string GnuLine(const std::string& file) {
    const testing::TExit run = RunToEnd("/usr/bin/sha256sum", {"--tag", file});
    EXPECT_EQ(run.code, 0) << run.err;
    return run.out;
}

std::string ShaLineOf(const std::string& out) {
    const std::size_t at = out.find("SHA256 (");
    if (at == std::string::npos)
        return {};
    const std::size_t from = at > 0 && out[at - 1] == '\\' ? at - 1 : at;
    const std::size_t end = out.find(" = ", at);
    return out.substr(from, out.find('\n', end) + 1 - from);
}

// The SHA256 line of a patch is the one GNU sha256sum prints for the same name, and
// sha256sum -c takes it.
TEST(CliNames, TheSha256LineIsGnusOwn) {
    POSIX_NAMES_ONLY();
    std::vector<TNastyName> names = kNames;
    names.push_back({"every escape", "x\\n\n\r\\.bin", ""});
    names.push_back({"plain", "X10XEWK2.bin", ""});
    for (const TNastyName& c : names) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string file = Utf8(fs::canonical(dir.Path())) + "/" + c.name;
        WriteWholeFile(fs::path(file), BuildFixtureImage(0));
        const testing::TExit run = RunCli({"patch", "upper", file, "--no-backup"});
        ASSERT_EQ(run.code, 0) << run.err;
        const std::string line = ShaLineOf(run.out);
        EXPECT_EQ(line, GnuLine(file));
        const std::string sums = Utf8(dir.Path() / "sums");
        WriteWholeFile(sums, std::vector<uint8_t>(line.begin(), line.end()));
        const testing::TExit check = RunToEnd("/usr/bin/sha256sum", {"-c", "--strict", sums});
        EXPECT_EQ(check.code, 0) << check.out << check.err;
    }
}

// Every class a terminal acts on, as ShownName and ShownText give it; no two names alike.
TEST(ShownNames, EveryHostileClassIsEscapedAndNoTwoPrintAlike) {
    struct TCase {
        const char* what;
        std::string name;
        std::string shown;  // ShownName
        std::string text;   // ShownText: a " stays, a newline stays a line break
    };
    std::vector<TCase> cases = {
        {"ESC", "a\x1b[2Jb", "a\\033[2Jb", "a\\033[2Jb"},
        {"BEL", "a\ab", "a\\ab", "a\\ab"},
        {"TAB", "a\tb", "a\\tb", "a\\tb"},
        {"NUL and US", std::string("a\0\x1f", 3), "a\\000\\037", "a\\000\\037"},
        {"newline", "a\nb\"", "a\\nb\\\"", "a\nb\""},
        {"DEL", "a\x7f", "a\\177", "a\\177"},
        {"C1 first and last", "\u0080\u009f", "\\302\\200\\302\\237", "\\302\\200\\302\\237"},
        {"C1 CSI", "\u009b31m", "\\302\\23331m", "\\302\\23331m"},
        {"invalid UTF-8", "a\xff\xc3", "a\\377\\303", "a\\377\\303"},
        {"cut sequence", "a\xe2\x80", "a\\342\\200", "a\\342\\200"},
        {"surrogate", "a\xed\xa0\x80", "a\\355\\240\\200", "a\\355\\240\\200"},
        {"LRE to RLO", "\u202A\u202B\u202C\u202D\u202E",
         "\\342\\200\\252\\342\\200\\253\\342\\200\\254\\342\\200\\255\\342\\200\\256",
         "\\342\\200\\252\\342\\200\\253\\342\\200\\254\\342\\200\\255\\342\\200\\256"},
        {"isolates", "\u2066\u2067\u2068\u2069",
         "\\342\\201\\246\\342\\201\\247\\342\\201\\250\\342\\201\\251",
         "\\342\\201\\246\\342\\201\\247\\342\\201\\250\\342\\201\\251"},
        {"marks", "\u200E\u200F\u061C", "\\342\\200\\216\\342\\200\\217\\330\\234",
         "\\342\\200\\216\\342\\200\\217\\330\\234"},
        {"line and paragraph separators", "\u2028\u2029", "\\342\\200\\250\\342\\200\\251",
         "\\342\\200\\250\\342\\200\\251"},
        {"neighbours of the bidi controls", "\u200D\u2027\u202F\u2065\u206A",
         "\u200D\u2027\u202F\u2065\u206A", "\u200D\u2027\u202F\u2065\u206A"},
        {"Cyrillic and a quote", "Прошивка \"X\"", "Прошивка \"X\"", "Прошивка \"X\""},
    };
#ifndef _WIN32
    // Where a backslash is no separator it is escaped alone, so the literal forms differ.
    cases.push_back({"literal \\033", "a\\033", "a\\\\033", "a\\\\033"});
    cases.push_back({"literal \\a", "a\\a", "a\\\\a", "a\\\\a"});
    cases.push_back({"literal \\342\\200\\256", "\\342\\200\\256", "\\\\342\\\\200\\\\256",
                     "\\\\342\\\\200\\\\256"});
    cases.push_back({"ESC after a backslash", "a\\\x1b", "a\\\\\\033", "a\\\\\\033"});
#endif
    std::vector<std::string> shown;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ShownName(c.name), c.shown);
        EXPECT_EQ(ShownText(c.name), c.text);
        shown.push_back(ShownName(c.name));
    }
    for (std::size_t i = 0; i < cases.size(); ++i)
        for (std::size_t j = i + 1; j < cases.size(); ++j)
            EXPECT_NE(shown[i], shown[j]) << cases[i].what << " / " << cases[j].what;
    EXPECT_EQ(ShownText("a\nb", false), "a\\nb");
}

// On a terminal the SHA256 line shows the name as every other line does; for a pipe it is GNU's.
TEST(ShownNames, TheSha256LineForAPersonIsEscapedAsTheRest) {
    const std::string hex(64, 'a');
    EXPECT_EQ(Sha256Line("fw.bin", hex, TShaLineFor::Person), "SHA256 (fw.bin) = " + hex);
    EXPECT_EQ(Sha256Line("e\x1b]0;T\a\u202E.bin", hex, TShaLineFor::Person),
              "\\SHA256 (e\\033]0;T\\a\\342\\200\\256.bin) = " + hex);
    EXPECT_EQ(Sha256Line("e\x1b]0;T\a.bin", hex, TShaLineFor::Gnu),
              "SHA256 (e\x1b]0;T\a.bin) = " + hex);
#ifndef _WIN32
    EXPECT_EQ(Sha256Line("a\\033", hex, TShaLineFor::Person), "\\SHA256 (a\\\\033) = " + hex);
    EXPECT_EQ(Sha256Line("a\\033", hex, TShaLineFor::Gnu), "\\SHA256 (a\\\\033) = " + hex);
#endif
}

// What a terminal would act on in err: a C0 control other than LF, DEL, a C1 control, a bidi or
// line control, or bytes that are not UTF-8. Empty when there is none.
std::string RawControlIn(const std::string& err) {
    // ShownText changes nothing else once the backslashes, escaped alone, are out of the way.
    std::string plain = err;
    std::replace(plain.begin(), plain.end(), '\\', '/');
    const std::string shown = ShownText(plain);
    if (shown == plain)
        return {};
    std::size_t at = 0;
    while (at < plain.size() && plain[at] == shown[at])
        ++at;
    return plain.substr(at > 10 ? at - 10 : 0, 20);
}

#ifndef _WIN32
// What kalvoro-cli writes to standard output when that is a terminal (a pseudo-terminal here).
std::string OutputOnATerminal(const std::vector<std::string>& args) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return "no pseudo-terminal";
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    if (slave < 0)
        return "no pseudo-terminal";
    std::vector<char*> argv;
    std::string program = KALVORO_CLI;
    std::vector<std::string> copies = args;
    argv.push_back(program.data());
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(slave, STDOUT_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(slave);
    std::string out;
    char buffer[4096];
    for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(got));  // EIO once the child has gone
    close(master);
    int status = 0;
    waitpid(child, &status, 0);
    // The terminal turns LF into CR LF.
    for (std::size_t at; (at = out.find("\r\n")) != std::string::npos;)
        out.erase(at, 1);
    return out;
}
#endif

// On a terminal a patch's SHA256 line names the file as every other line does; through a pipe
// it is GNU's own (TheSha256LineIsGnusOwn).
TEST(CliNames, TheSha256LineOnATerminalIsEscaped) {
    POSIX_NAMES_ONLY();
#ifndef _WIN32
    for (const TNastyName& c : kNames) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string folder = Utf8(fs::canonical(dir.Path()));
        const std::string file = folder + "/" + c.name;
        WriteWholeFile(fs::path(file), BuildFixtureImage(0));
        const std::string out = OutputOnATerminal({"patch", "upper", file, "--no-backup"});
        const std::string escaped = c.shown != c.name ? "\\" : "";
        EXPECT_NE(out.find(escaped + "SHA256 (" + folder + "/" + c.shown + ") = "),
                  std::string::npos)
            << out;
        EXPECT_EQ(RawControlIn(out), "") << out;
    }
#endif
}

// Argument errors quote what was typed escaped: each option value CLI11 or the checks quote, an
// unknown option, a flag's value, a command's name argument.
TEST(CliNames, ArgumentErrorsEscapeWhatWasTyped) {
    POSIX_NAMES_ONLY();
    TempDir dir;
    const std::string fw = Utf8(dir.Path() / "fw.bin");
    WriteWholeFile(fs::path(fw), BuildFixtureImage(0));
    const std::vector<std::string> values = {"x\x1b]0;PWNED\ay",
                                             "x\x9b"
                                             "y",
                                             "x\u009by",
                                             "x\u202Ey",
                                             "x\u2028y",
                                             "x\ty\x7f",
                                             "x\ny",
                                             "x\xff\xc3y"};
    struct TWhere {
        const char* what;
        std::vector<std::string> before;  // the value follows
        std::string glue;                 // "=" when the value is part of the option's word
    };
    const std::vector<TWhere> places = {
        {"--firmware", {"patch", "upper", fw, "--firmware"}, ""},
        {"--slots", {"pictures", "export", fw, Utf8(dir.Path() / "out"), "--slots"}, ""},
        {"--size", {"patch", "upper", fw, "--size"}, ""},
        {"--pos", {"patch", "upper", fw, "--pos"}, ""},
        {"--fit", {"pictures", "import", fw, fw, "--fit"}, ""},
        {"info NAME", {"info"}, ""},
        {"unknown option", {"patch", "upper", fw, "--bogus"}, "="},
        {"a flag's value", {"patch", "upper", fw, "--no-backup"}, "="},
        {"extra argument", {"identify", fw, "--"}, ""},
    };
    for (const TWhere& w : places) {
        for (const std::string& value : values) {
            SCOPED_TRACE(std::string(w.what) + " " + ShownName(value));
            std::vector<std::string> args = w.before;
            if (w.glue.empty())
                args.push_back(value);
            else
                args.back() += w.glue + value;
            const testing::TExit run = RunCli(args);
            EXPECT_EQ(run.code, 2) << run.err;
            EXPECT_EQ(RawControlIn(run.err), "") << run.err;
            EXPECT_EQ(RawControlIn(run.out), "") << run.out;
            EXPECT_NE(run.err.find(ShownText(value, false)), std::string::npos) << run.err;
        }
    }
    // A literal escape reads apart from the byte it spells.
    const testing::TExit literal = RunCli({"patch", "upper", fw, "--firmware", "x\\033"});
    const testing::TExit esc = RunCli({"patch", "upper", fw, "--firmware", "x\x1b"});
    EXPECT_NE(literal.err, esc.err);
    EXPECT_NE(literal.err.find("\"x\\\\033\""), std::string::npos) << literal.err;
}

}  // namespace
}  // namespace kalvoro
