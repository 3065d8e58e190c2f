// Runs the built kalvoro-cli as a real process and checks its output, exit code and files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "file/Errors.h"
#include "file/Path.h"
#include "file/Stream.h"
#include "firmware/uOffsets.h"
#include "patch/Actions.h"
#include "patch/IconParams.h"
#include "patch/Patches.h"
#include "patch/uImage.h"
#include "pictures/ReadFormats.h"
#include "tests/cli/CliRun.h"
#include "tests/support/Checks.h"
#include "tests/support/FixtureImage.h"
#include "tests/support/Sha256Sum.h"
#include "tests/support/TempDir.h"
#include "texts/Instructions.h"
#include "texts/Messages.h"

namespace kalvoro {
namespace {

namespace fs = std::filesystem;
using kalvoro::testing::BuildFixtureImage;
using kalvoro::testing::Contains;
using kalvoro::testing::ReadWholeFile;
using kalvoro::testing::TempDir;
using kalvoro::testing::Utf8;
using kalvoro::testing::WriteWholeFile;

using TRun = kalvoro::testing::TExit;
using kalvoro::testing::RunCli;
using kalvoro::testing::Sha256Sum;

// Byte comparison that reports the first difference instead of dumping megabytes.
::testing::AssertionResult SameBytes(const std::vector<uint8_t>& actual,
                                     const std::vector<uint8_t>& expected) {
    // Sizes are compared first, so the loop below can index both vectors with one counter. A file
    // that is too short or too long is reported by its two sizes and its contents are not
    // compared.
    if (actual.size() != expected.size()) {
        return ::testing::AssertionFailure()
               << "size " << actual.size() << ", expected " << expected.size();
    }
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (actual[i] != expected[i]) {
            return ::testing::AssertionFailure() << "first difference at offset " << i;
        }
    }
    return ::testing::AssertionSuccess();
}

// Takes the first list by value and appends to that copy, so the caller can pass a braced list of
// fixed words and add a row's options behind it: {"patch", "upper", file} with {"--size", "20x30"}
// becomes a five-word command line. The row's own vector stays unchanged.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each patch changes the file exactly as the engine's own procedure changes a copy, reports the
// window's result message, and identification before and after tells what it should.
TEST(CliPatch, MatchesTheEngineAndIdentifiesAfter) {
    // The row's options and its expected params say the same thing twice and must be kept in step
    // by hand: "--size 128x128 --pos 1,2" goes with MakeIconParams(128, 128, 1, 2). Where a row
    // gives no size or position, params holds the defaults the tool must use, 60x60 and 34,14.
    // fileProfile selects the image and patchedAs the addresses; they differ only in the forced
    // row.
    struct TCase {
        int fileProfile;
        bool languages;
        std::vector<std::string> options;
        int patchedAs;  // the profile whose addresses the patch uses
        TIconParams params;
        std::string identifiedAfter;
        int identifyExitAfter;
    };
    // The rows also vary how options are written: "--size=56X56" next to "--size 20x30", and a
    // version as a lower-case name, an upper-case name or an index. After a language patch with
    // the file's own addresses the version is no longer recognised, so identify gives exit code 3
    // and only a guess at the version; after the upper-memory patch it still names the version and
    // gives 0.
    const TCase cases[] = {
        {0, true, {}, 0, MakeIconParams(60, 60, 34, 14), "unknown (patched X10XEWK2?)", 3},
        {1,
         true,
         {"--size", "128x128", "--pos", "1,2", "--firmware", "x100xedc2"},
         1,
         MakeIconParams(128, 128, 1, 2),
         "unknown (patched X100XEDC2?)",
         3},
        // 56x56 fits more pictures than the table has entries.
        {2,
         true,
         {"--size=56X56"},
         2,
         MakeIconParams(56, 56, 34, 14),
         "unknown (patched X600XEDC2?)",
         3},
        {3, false, {}, 3, MakeIconParams(60, 60, 34, 14), "X60XEDA1", 0},
        {2,
         false,
         {"--size", "20x30", "--pos", "128,7", "--firmware", "2"},
         2,
         MakeIconParams(20, 30, 128, 7),
         "X600XEDC2",
         0},
        // Forced: the addresses of another version; its own signature stays where it was.
        {1,
         true,
         {"--firmware", "X10XEWK2", "--force"},
         0,
         MakeIconParams(60, 60, 34, 14),
         "X100XEDC2",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "file " << c.fileProfile << (c.languages ? " languages" : " upper")
                     << " as " << c.patchedAs);
        // A new folder for each row, so the .orig found further down can only come from this row's
        // patch and not from an earlier one with another profile.
        TempDir dir;
        const std::string file = Utf8(dir / "firmware.bin");
        const auto original = BuildFixtureImage(c.fileProfile);
        WriteWholeFile(file, original);

        // The whole of stdout is compared, not a part of it, so an extra line or a changed path
        // would fail here. It also proves that the fixture is recognised before anything is
        // patched.
        const TRun before = RunCli({"identify", file});
        EXPECT_EQ(before.code, 0);
        EXPECT_EQ(before.out, file + ": " + KnownFirmwares[c.fileProfile].Name + "\n");

        // The expected result is made in this process: the engine patches an in-memory copy of the
        // same image, using the addresses of patchedAs. The file the child process writes is later
        // compared with this stream byte by byte, so the check is that the tool and the engine
        // agree, with no stored reference image.
        TMemoryStream expected(original);
        const TOffsetsStruct S = DerivedFirmware(c.patchedAs);
        std::string message;
        if (c.languages) {
            // The call does two jobs: it edits the expected stream, and its return value goes into
            // the message text. It must therefore run exactly once per row. In the other branch
            // the message is fixed and the return value is not used.
            message =
                msg::LanguagePatchDone(ApplyPatch(expected, TPatchMethod::Languages, S, c.params));
        } else {
            ApplyPatch(expected, TPatchMethod::UpperMemory, S, c.params);
            message = msg::UpperPatchDone;
        }

        const TRun patch =
            RunCli(Concat({"patch", c.languages ? "languages" : "upper", file}, c.options));
        EXPECT_EQ(patch.code, 0) << patch.err;
        // The patch command prints the resolved path, while identify repeats the name as it was
        // typed. The two differ when the temporary folder is reached through a link, so the path
        // is made canonical before it is compared.
        const std::string resolved = fs::canonical(file).string();
        // The checksum is taken after the tool has exited, so it covers the patched file. A tool
        // that printed the sum of the original would fail here.
        EXPECT_EQ(patch.out, message + "\nOriginal kept as " + resolved + ".orig\nSHA256 (" +
                                 resolved + ") = " + Sha256Sum(file) + "\n");
        EXPECT_TRUE(SameBytes(ReadWholeFile(file), expected.Bytes()));
        // The backup must hold the bytes from before the patch, which also shows that it was not
        // made from the edited data.
        EXPECT_TRUE(SameBytes(ReadWholeFile(file + ".orig"), original));

        const TRun after = RunCli({"identify", file});
        EXPECT_EQ(after.code, c.identifyExitAfter);
        EXPECT_EQ(after.out, file + ": " + c.identifiedAfter + "\n");
    }
}

// Several files at once: every file is checked; an unreadable one outweighs an unknown one.
TEST(CliIdentify, ReportsEveryFileAndTheWorstOutcome) {
    TempDir dir;
    const std::string known0 = Utf8(dir / "a.bin"), known3 = Utf8(dir / "b.bin"),
                      unknown = Utf8(dir / "c.bin");
    const std::string missing = Utf8(dir / "missing.bin");
    WriteWholeFile(known0, BuildFixtureImage(0));
    WriteWholeFile(known3, BuildFixtureImage(3));
    // 4096 equal bytes contain no version's signature, so this file can be opened and read but is
    // reported as unknown.
    WriteWholeFile(unknown, std::vector<uint8_t>(4096, 0x5A));

    struct TCase {
        std::vector<std::string> files;
        int exitCode;
        std::string out;
        bool openError;
    };
    // In the last row the unknown file alone would give 3, but the missing one raises the outcome
    // to 1. The missing file has no line on stdout, and the known file after it is still reported,
    // so an open error does not end the run. The lines keep the order of the arguments.
    const TCase cases[] = {
        {{known0, known3}, 0, known0 + ": X10XEWK2\n" + known3 + ": X60XEDA1\n", false},
        {{known0, unknown}, 3, known0 + ": X10XEWK2\n" + unknown + ": unknown\n", false},
        {{unknown, missing, known3}, 1, unknown + ": unknown\n" + known3 + ": X60XEDA1\n", true},
    };
    for (const auto& c : cases) {
        const TRun run = RunCli(Concat({"identify"}, c.files));
        EXPECT_EQ(run.code, c.exitCode);
        EXPECT_EQ(run.out, c.out);
        // Comparing with openError checks both directions: the message must appear when the
        // missing file was named and must be absent otherwise. The path in it is the absolute one,
        // unlike the name as typed on stdout.
        EXPECT_EQ(Contains(run.err, "Cannot open file \"" + AbsolutePath(missing) + "\". "),
                  c.openError)
            << run.err;
    }
}

// File names are UTF-8 on every system (on Windows the command line comes in wide), folders may be
// separated either way, and a name that starts with a slash is a file, never an option.
TEST(CliIdentify, TakesAnyNameAsTyped) {
    TempDir dir;
    const fs::path cyrillic = dir.Path() / fs::path(u8"прошивка Х10.bin");
    WriteWholeFile(cyrillic, BuildFixtureImage(0));
    fs::create_directory(dir / "sub");
    WriteWholeFile(dir / "sub" / "b.bin", BuildFixtureImage(3));
    std::string backslashed = Utf8(dir / "sub" / "b.bin");
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    const std::string forward = Utf8((dir / "sub" / "b.bin").generic_u8string());

    for (const std::string& name : {Utf8(cyrillic), backslashed, forward}) {
        const TRun run = RunCli({"identify", name});
        EXPECT_EQ(run.code, 0) << run.err;
        // Outside Windows a backslash is shown escaped, as a name of its own could hold one.
        std::string shown = name;
#ifndef _WIN32
        for (std::size_t at = shown.find('\\'); at != std::string::npos;
             at = shown.find('\\', at + 2))
            shown.insert(at, 1, '\\');
#endif
        EXPECT_EQ(run.out, shown + (name == Utf8(cyrillic) ? ": X10XEWK2\n" : ": X60XEDA1\n"));
    }
    const TRun slash = RunCli({"identify", "/kalvoro-no-such-folder/x.bin"});
    EXPECT_EQ(slash.code, 1) << slash.err;
    EXPECT_TRUE(Contains(slash.err, "Cannot open file \"")) << slash.err;
}

// Refusals, file errors and usage errors: the exit code, what stderr says, and the file
// untouched with no temporary left beside it.
TEST(CliPatch, RefusalsAndErrorsLeaveTheFileAlone) {
    // Says what stands at the file's path when the tool starts. Missing and Folder leave the image
    // vector empty, and the later steps use that emptiness to skip writing the file and comparing
    // its bytes.
    enum class TFile { Profile0, Profile1, Unknown, Short, CutInText, Missing, Folder };
    // Each entry of stderrHas must occur somewhere in stderr. An empty list still requires some
    // error text, because the loop below checks that separately. fileSizeLimit has a default, so
    // only the row that needs a limit names it.
    struct TCase {
        const char* name;
        TFile file;
        std::vector<std::string> args;  // "FILE" stands for the file's path
        int exitCode;
        std::vector<std::string> stderrHas;
        std::optional<uint64_t> fileSizeLimit{};
    };
    // Exit code 3 is a refusal because of the firmware version, 1 a file or stream error and 2 a
    // usage error. Some sizes are easy to misread: "0x60" is width 0 and height 60, not a
    // hexadecimal number, and "$3Cx60" would be 60x60 if hexadecimal were accepted. In "1,200"
    // only the second number is out of range. The limit of 1 << 20 is 1048576 bytes, far below the
    // size of the image, so the temporary copy cannot be completed.
    const TCase cases[] = {
        {"unknown file",
         TFile::Unknown,
         {"patch", "languages", "FILE"},
         3,
         {msg::UnknownFirmware, "--firmware"}},
        {"unknown file named",
         TFile::Unknown,
         {"patch", "upper", "FILE", "--firmware", "0"},
         3,
         {msg::FirmwareMismatch, "--force"}},
        {"mismatch",
         TFile::Profile1,
         {"patch", "languages", "FILE", "--firmware", "X10XEWK2"},
         3,
         {msg::FirmwareMismatch, "X100XEDC2", "--force"}},
        {"mismatch upper",
         TFile::Profile1,
         {"patch", "upper", "FILE", "--firmware", "0"},
         3,
         {msg::FirmwareMismatch, "--force"}},
        {"missing file",
         TFile::Missing,
         {"patch", "languages", "FILE"},
         1,
         {"Cannot open file \""}},
        {"folder",
         TFile::Folder,
         {"patch", "upper", "FILE", "--firmware", "1", "--force"},
         1,
         {"Cannot open file \""}},
        {"too short to patch",
         TFile::Short,
         {"patch", "languages", "FILE"},
         1,
         {"Stream read error"}},
        // A dry run makes the same edits on a copy, so it fails where the patch does.
        {"too short to patch, dry run",
         TFile::Short,
         {"patch", "languages", "FILE", "--dry-run"},
         1,
         {"Stream read error"}},
        {"cut inside a text block",
         TFile::CutInText,
         {"patch", "languages", "FILE"},
         1,
         {"Stream read error"}},
        {"cut inside a text block, dry run",
         TFile::CutInText,
         {"patch", "languages", "FILE", "--dry-run"},
         1,
         {"Stream read error"}},
        // The temporary copy cannot grow past the limit: an error, not a killed process.
        {"file size limit", TFile::Profile0, {"patch", "upper", "FILE"}, 1, {}, 1 << 20},
        {"size zero",
         TFile::Profile0,
         {"patch", "languages", "FILE", "--size", "0x60"},
         2,
         {"--size", "1 to 128"}},
        {"size too large",
         TFile::Profile0,
         {"patch", "upper", "FILE", "--size", "129x60"},
         2,
         {"--size", "1 to 128"}},
        {"size one number",
         TFile::Profile0,
         {"patch", "languages", "FILE", "--size", "60"},
         2,
         {"--size"}},
        {"size signed",
         TFile::Profile0,
         {"patch", "languages", "FILE", "--size", "+60x60"},
         2,
         {"--size"}},
        {"size three numbers",
         TFile::Profile0,
         {"patch", "upper", "FILE", "--size=60x60x60"},
         2,
         {"--size"}},
        {"size hex",
         TFile::Profile0,
         {"patch", "upper", "FILE", "--size", "$3Cx60"},
         2,
         {"--size"}},
        {"pos too large",
         TFile::Profile0,
         {"patch", "languages", "FILE", "--pos", "1,200"},
         2,
         {"--pos", "1 to 128"}},
        {"pos wrong separator",
         TFile::Profile0,
         {"patch", "upper", "FILE", "--pos", "5x5"},
         2,
         {"--pos"}},
        {"unknown version",
         TFile::Profile0,
         {"patch", "upper", "FILE", "--firmware", "X999"},
         2,
         {"--firmware"}},
        {"no method", TFile::Profile0, {"patch", "FILE"}, 2, {}},
        {"no command", TFile::Profile0, {}, 2, {}},
        {"unknown option", TFile::Profile0, {"patch", "upper", "FILE", "--fast"}, 2, {"--fast"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fileSizeLimit && !kalvoro::testing::kPosixChildren)
            continue;  // Windows: no file-size limit to make the write fail
        TempDir dir;
        std::string file = Utf8(dir / "firmware.bin");
        std::vector<uint8_t> original;
        switch (c.file) {
            case TFile::Profile0:
                original = BuildFixtureImage(0);
                break;
            case TFile::Profile1:
                original = BuildFixtureImage(1);
                break;
            case TFile::Unknown:
                // Filled with one value, so no signature can match. Without --firmware the tool
                // reports an unknown version; with --firmware but no --force it reports a mismatch
                // instead.
                original.assign(70000, 0xA5);
                break;
            case TFile::Short: {
                // The signature is there, the texts to be moved are not.
                const TOffsetsStruct& S = KnownFirmwares[0];
                original = BuildFixtureImage(0);
                // Keeps the file up to the end of the 16-byte signature. Identification therefore
                // succeeds and the failure comes later, when the patch reads data beyond the new
                // end. Cutting any earlier would turn this row into one more unknown file.
                original.resize(S.SignatureAddr + 16);
                break;
            }
            case TFile::CutInText: {
                const TOffsetsStruct S = DerivedFirmware(0);
                original = BuildFixtureImage(0);
                // Leaves 100 bytes of the block that starts at Rus1Strings, so a read begins
                // inside the file and runs out part of the way through. The row above tests data
                // that is missing altogether.
                original.resize(S.Rus1Strings + 100);
                break;
            }
            case TFile::Missing:
                break;
            case TFile::Folder:
                // The folder takes the very name the tool is told to patch, so the path exists but
                // cannot be opened as a file.
                fs::create_directory(file);
                break;
        }
        if (!original.empty())
            WriteWholeFile(file, original);

        // Works on a copy because the rows are const and the real path is known only now. Only an
        // argument that is exactly "FILE" is replaced.
        std::vector<std::string> args = c.args;
        for (auto& a : args) {
            if (a == "FILE")
                a = file;
        }
        const TRun run = RunCli(args, {.fileSizeLimit = c.fileSizeLimit});
        EXPECT_EQ(run.code, c.exitCode) << run.err;
        // The rows with an empty stderrHas depend on this line: a failure without any explanation
        // must not pass.
        EXPECT_FALSE(run.err.empty());
        for (const auto& part : c.stderrHas)
            EXPECT_TRUE(Contains(run.err, part)) << run.err;
        if (c.file == TFile::Missing) {
            EXPECT_TRUE(Contains(run.err, "\"" + AbsolutePath(file) + "\". ")) << run.err;
        }
        if (!original.empty()) {
            EXPECT_TRUE(SameBytes(ReadWholeFile(file), original));
        }
        // Counts everything in the folder, so a leftover backup is caught as well as a temporary:
        // a run that failed must not leave a .orig either. One entry is the file or folder set up
        // above; a missing file must not have been created.
        EXPECT_EQ(kalvoro::testing::FolderEntries(dir.Path()).size(),
                  c.file == TFile::Missing ? 0u : 1u)
            << "a temporary was left behind";
    }
}

// A dry run lists every edit with its range and leaves the file as it was.
TEST(CliPatch, DryRunListsTheEditsAndChangesNothing) {
    struct TCase {
        int profile;
        bool languages;
        std::vector<std::string> options;
        TIconParams params;
        std::vector<std::string> outHas;
        std::string outLacks;
    };
    // The numbers in the first row can be checked by hand. From 0x00A2EB00 to 0x00AAD667, both
    // ends included, is 519016 bytes; a 60x60 picture takes 60 * 60 * 2 = 7200 bytes, so 72 whole
    // pictures fit. At 56x56 a picture takes 6272 bytes and the 550092 bytes of that version's
    // region would hold 87, more than the 81 table entries, so the number of entries is the limit
    // and no picture count is printed.
    const TCase cases[] = {
        {0,
         true,
         {},
         MakeIconParams(60, 60, 34, 14),
         {"0x00A2EB00-0x00AAD667  freed region zeroed", "72 pictures of 60x60",
          "rebased by -43016"},
         "file size"},
        {3,
         false,
         {"--size", "20x30"},
         MakeIconParams(20, 30, 34, 14),
         {"file size set to 12352432 bytes", "81 icon table entries"},
         "pictures of"},
        {2,
         true,
         {"--size", "56x56", "--firmware", "x600xedc2"},
         MakeIconParams(56, 56, 34, 14),
         {"81 icon table entries"},
         "pictures of"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "profile " << c.profile);
        TempDir dir;
        const std::string file = Utf8(dir / "firmware.bin");
        const auto original = BuildFixtureImage(c.profile);
        WriteWholeFile(file, original);

        const TRun run = RunCli(
            Concat({"patch", c.languages ? "languages" : "upper", file, "--dry-run"}, c.options));
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_TRUE(SameBytes(ReadWholeFile(file), original));

        // The edits as the engine's own dry run reports them.
        const TPath path(file);
        // The same dry run is made in this process on the file the tool has just left unchanged,
        // so both start from the same bytes. The profile is passed explicitly here, even for rows
        // where the tool has to identify the version by itself, so the two lists agree only if it
        // identified the right one.
        const auto plan =
            PatchFile(path, c.languages ? TPatchMethod::Languages : TPatchMethod::UpperMemory,
                      DecideFirmware(path, {c.profile}), c.params, {.DryRun = true})
                .Edits;
        std::size_t lines = 0;
        for (char ch : run.out)
            lines += ch == '\n';
        EXPECT_EQ(lines, plan.size() + 1) << run.out;  // a heading, then one line per edit
        // Only the description of each edit is looked for here. The address format is covered by
        // the range spelled out in the first row's outHas.
        for (const auto& edit : plan)
            EXPECT_TRUE(Contains(run.out, edit.what)) << edit.what;
        for (const auto& part : c.outHas)
            EXPECT_TRUE(Contains(run.out, part)) << run.out;
        EXPECT_FALSE(Contains(run.out, c.outLacks)) << run.out;
    }
}

// A version can be given by its name, in lower case too, or by its index, and both commands must
// resolve it to the same profile. The instructions are compared in full with the engine's text,
// the info output by its line count and selected lines.
TEST(CliText, InstructionsAndInfoForEachWayOfNamingAVersion) {
    struct TCase {
        std::string name;
        int index;
        std::vector<std::string> infoHas;
    };
    // The expected lines include their line break, so a value with extra characters at its end
    // does not match. The free region in the first row is the 519016 bytes that the dry-run test
    // sees zeroed for the same version.
    const TCase cases[] = {
        {"x10xewk2",
         0,
         {"Name: X10XEWK2\n", "FreeSpaceStart: 0x00A2EB00\n", "Rus2StringTableDest: 0x00A2E82C\n",
          "Signature: 0x00A90F4C00A939FC00A964AC00A98F5C\n", "Free region: 519016 bytes\n"}},
        {"1",
         1,
         {"Name: X100XEDC2\n", "IconDataStart: 0x00A30AE8\n", "Free region: 519368 bytes\n"}},
        {"X600XEDC2", 2, {"UpperMemLimit: 0x00E00000\n", "Free region: 550092 bytes\n"}},
        {"3", 3, {"SmallIconsStart: 0x006EA6A8\n", "Free region: 550084 bytes\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TRun text = RunCli({"instructions", c.name});
        EXPECT_EQ(text.code, 0) << text.err;
        std::string expected = InstructionText(DerivedFirmware(c.index));
        // The engine's text has Windows line ends and the tool prints plain ones. Each pass turns
        // one pair into a single line feed and searches again from the start; the loop ends when
        // no pair is left.
        for (std::size_t at; (at = expected.find("\r\n")) != std::string::npos;) {
            expected.replace(at, 2, "\n");
        }
        EXPECT_EQ(text.out, expected + "\n");

        const TRun info = RunCli({"info", c.name});
        EXPECT_EQ(info.code, 0) << info.err;
        // Name, 34 addresses and sizes, the signature and the free region.
        EXPECT_EQ(std::count(info.out.begin(), info.out.end(), '\n'), 37) << info.out;
        for (const auto& part : c.infoHas)
            EXPECT_TRUE(Contains(info.out, part)) << info.out;
    }
}

TEST(CliText, HelpVersionAndBadNames) {
    struct TCase {
        std::vector<std::string> args;
        int exitCode;
        std::string outHas;
        std::string errHas;
    };
    const TCase cases[] = {
        {{"--help"}, 0, "identify", ""},
        {{"patch", "languages", "--help"}, 0, "--dry-run", ""},
        {{"pictures", "import", "--help"},
         0,
         "stretch: fill the slot, ignoring the proportions",
         ""},
        // Every format the codec sniffs, as its refusals list them.
        {{"pictures", "import", "--help"},
         0,
         "PNG, JPEG, BMP, GIF, WebP, TIFF, TGA, HEIC, HEIF or AVIF files",
         ""},
        {{"--version"}, 0, "kalvoro-cli ", ""},
        {{"instructions", "X10"}, 2, "", "X10XEWK2"},
        {{"info", "4"}, 2, "", "index 0-3"},
        {{"identify"}, 2, "", "FILE"},
        // A name that starts with "-" is read as an option; the answer says how to give it.
        {{"identify", "-x.bin"},
         2,
         "",
         "\"-x.bin\" is not an option; to name a file that starts with \"-\", put -- before "
         "it: kalvoro-cli identify -- -x.bin"},
        {{"patch", "upper", "--size", "60x60", "-y.bin"},
         2,
         "",
         "put -- before it: kalvoro-cli patch upper --size 60x60 -- -y.bin"},
    };
    for (const auto& c : cases) {
        const TRun run = RunCli(c.args);
        EXPECT_EQ(run.code, c.exitCode) << c.args[0];
        EXPECT_TRUE(Contains(run.out, c.outHas)) << run.out;
        EXPECT_TRUE(Contains(run.err, c.errHas)) << run.err;
        if (c.exitCode == 0) {
            EXPECT_TRUE(run.err.empty()) << run.err;
        }
    }
}

// The import's help names each format of the one list the codec reads by.
TEST(CliText, ImportHelpNamesEveryFormatRead) {
    const TRun run = RunCli({"pictures", "import", "--help"});
    ASSERT_EQ(run.code, 0) << run.err;
    for (const kalvoro::TReadFormatEntry& format : kalvoro::kReadFormats) {
        const std::string name(format.Name);
        EXPECT_TRUE(Contains(run.out, name + ",") || Contains(run.out, name + " ")) << name;
    }
}

// Every order of two patches, with and without --force. Removing the languages a second time
// would corrupt the file, so it is refused whatever the options say, naming what was found and
// not suggesting --force; the other orders go on as before.
TEST(CliPatch, TwoPatchesInEveryOrder) {
    // changes says whether the second patch alters the file the first one left, not whether it
    // differs from the original image.
    struct TCase {
        const char* first;
        const char* second;
        bool force;
        int exitCode;
        bool changes;
        std::vector<std::string> stderrHas;
    };
    // The language patch leaves a file that is no longer identified, so the upper-memory patch
    // after it needs --force. The upper-memory patch keeps the version recognisable, so the
    // language patch can follow without force. Applying the upper-memory patch twice succeeds both
    // times, and the second run changes no byte.
    const TCase cases[] = {
        {"languages",
         "languages",
         false,
         3,
         false,
         {"have already been removed: its language table at 0x009AEA04 is the one the language "
          "patch writes for X10XEWK2",
          "the upper-memory patch can still be applied"}},
        {"languages", "languages", true, 3, false, {"have already been removed"}},
        {"languages", "upper", false, 3, false, {msg::UnknownFirmware}},
        {"languages", "upper", true, 0, true, {}},
        {"upper", "languages", false, 0, true, {}},
        {"upper", "languages", true, 0, true, {}},
        {"upper", "upper", false, 0, false, {}},
        {"upper", "upper", true, 0, false, {}},
    };
    TempDir dir;
    const fs::path path = dir / "fw.bin";
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.second + (c.force ? " --force" : ""));
        // All rows share one folder, so the file is written anew to undo the previous row. A
        // backup from an earlier row may still lie beside it; it does no harm because every row
        // starts from the same image.
        WriteWholeFile(path, BuildFixtureImage(0));
        // The second patch means nothing if the first one failed. ASSERT ends the whole test here,
        // not just this row.
        ASSERT_EQ(RunCli({"patch", c.first, path.string()}).code, 0);
        const std::vector<uint8_t> between = ReadWholeFile(path);
        std::vector<std::string> args = {"patch", c.second, path.string()};
        // The version is named as well as forced, because after the language patch the file no
        // longer tells which addresses to use.
        if (c.force)
            args.insert(args.end(), {"--firmware", "X10XEWK2", "--force"});
        const TRun run = RunCli(args);
        EXPECT_EQ(run.code, c.exitCode) << run.err;
        for (const std::string& part : c.stderrHas)
            EXPECT_TRUE(Contains(run.err, part)) << run.err;
        // Depends on what was printed and not on the row, so the rule holds wherever this refusal
        // appears: it must not point to --force, and nothing may go to stdout that looks like a
        // result.
        if (Contains(run.err, "have already been removed")) {
            EXPECT_FALSE(Contains(run.err, "--force")) << run.err;
            EXPECT_TRUE(run.out.empty()) << run.out;
        }
        EXPECT_EQ(ReadWholeFile(path) != between, c.changes);
    }
}

// What the language patch leaves is recognised by either trace alone: the language table it
// writes, or (with that table put back) the icon table pointing into the freed region.
TEST(CliPatch, EitherTraceOfRemovedLanguagesIsRecognised) {
    TempDir dir;
    const fs::path path = dir / "fw.bin";
    const std::vector<uint8_t> original = BuildFixtureImage(0);
    WriteWholeFile(path, original);
    ASSERT_EQ(RunCli({"patch", "languages", path.string()}).code, 0);
    std::vector<uint8_t> iconTableOnly = ReadWholeFile(path);
    const TOffsetsStruct S = DerivedFirmware(0);
    // Puts back the 80 bytes of the original language table, at the same address in both images.
    // All other edits of the language patch stay, so the check on the language table finds nothing
    // and only the icon table can give the file away.
    std::copy(original.begin() + S.MainLangTable, original.begin() + S.MainLangTable + 80,
              iconTableOnly.begin() + S.MainLangTable);
    WriteWholeFile(path, iconTableOnly);
    // Naming the version and forcing it switches off the refusals for an unknown or mismatched
    // file, so exit code 3 can only come from the icon table check.
    const TRun run = RunCli({"patch", "languages", path.string(), "--firmware", "0", "--force"});
    EXPECT_EQ(run.code, 3);
    EXPECT_TRUE(Contains(run.err, "its icon table at 0x")) << run.err;
    EXPECT_TRUE(ReadWholeFile(path) == iconTableOnly);
    // Each profile after the upper-memory patch (its language table untouched) still takes the
    // language patch.
    for (int profile = 0; profile < KnownFirmwareCount; ++profile) {
        SCOPED_TRACE(profile);
        // The backup of the last profile is no original of this one.
        fs::remove(path.string() + ".orig");
        WriteWholeFile(path, BuildFixtureImage(profile));
        EXPECT_EQ(RunCli({"patch", "upper", path.string()}).code, 0);
        const TRun again = RunCli({"patch", "languages", path.string()});
        EXPECT_EQ(again.code, 0) << again.err;
    }
}

// An unpatched file that holds, at another version's icon table, the bytes that version's
// language patch writes there has not had its languages removed: it is identified as its own
// version and takes the language patch, as identified and as chosen. A file whose languages
// were removed stays refused, also when patched again as another version by force.
TEST(CliPatch, AnotherVersionsTraceIsNoRemovedLanguages) {
    TempDir dir;
    const fs::path path = dir / "fw.bin";
    std::vector<uint8_t> traced = BuildFixtureImage(0);
    {
        const TOffsetsStruct x600 = DerivedFirmware(2);
        TMemoryStream stream(traced);
        ModifyImageTable(stream, x600.IconTable, x600.IconDataStart, 34, 14, 60, 60, 7200, 1);
        traced = stream.Bytes();
    }
    std::vector<uint8_t> removed = BuildFixtureImage(0);
    {
        TMemoryStream stream(removed);
        ApplyPatch(stream, TPatchMethod::Languages, DerivedFirmware(0),
                   TIconParams{60, 60, 34, 14});
        removed = stream.Bytes();
    }
    struct TCase {
        const std::vector<uint8_t>* image;
        std::vector<std::string> args;  // after the file
        int exitCode;
        std::string outHas, errHas;
    };
    const TCase cases[] = {
        {&traced, {}, 0, "SHA256 (", ""},
        {&traced, {"--firmware", "X10XEWK2", "--force"}, 0, "SHA256 (", ""},
        {&traced, {"--dry-run"}, 0, "", ""},
        {&removed, {}, 3, "", "have already been removed: its language table at 0x009AEA04"},
        {&removed, {"--firmware", "X10XEWK2", "--force"}, 3, "", "have already been removed"},
        {&removed, {"--firmware", "X600XEDC2", "--force"}, 3, "", "have already been removed"},
    };
    for (const TCase& c : cases) {
        std::string what = c.image == &traced ? "traced" : "removed";
        for (const std::string& a : c.args)
            what += " " + a;
        SCOPED_TRACE(what);
        WriteWholeFile(path, *c.image);
        if (c.image == &traced) {
            EXPECT_EQ(RunCli({"identify", path.string()}).out, path.string() + ": X10XEWK2\n");
        }
        const TRun run = RunCli(Concat({"patch", "languages", path.string()}, c.args));
        EXPECT_EQ(run.code, c.exitCode) << run.err;
        EXPECT_TRUE(Contains(run.out, c.outHas)) << run.out;
        EXPECT_TRUE(Contains(run.err, c.errHas)) << run.err;
        fs::remove(dir / "fw.bin.orig");
    }
}

}  // namespace
}  // namespace kalvoro
