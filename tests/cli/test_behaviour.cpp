// The command line's behaviour, locked: every case below runs the real kalvoro-cli on fixed
// inputs, and each step's exit code, stdout, stderr, resulting file and export folder must match
// the block recorded for it in behaviour.txt. The table holds the output as text, so that a
// re-record shows in its diff what changed: the temporary folder's path is written as <DIR>, a
// SHA-256 that is the digest of a file in that folder as <sha256 of NAME>, and the file itself by
// the first 16 hex digits of its SHA-256.
//
// When a change of behaviour is intended, regenerate the table and review its diff:
//   build/tests/cli/kalvoro_behaviour_tests --record tests/cli/behaviour.txt
// Where a library of another release words a line differently (CLI11's help layout), record the
// rows that differ under that version, keeping the others:
//   build/tests/cli/kalvoro_behaviour_tests --record-variant tests/cli/behaviour.txt
// `--cli PATH` runs another kalvoro-cli instead of the one built (with --record: to record what a
// given build does; the picture module must lie beside it).

#include <gtest/gtest.h>

#include <CLI/Version.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "firmware/uOffsets.h"
#include "tests/support/FixtureImage.h"
#include "tests/support/Process.h"
#include "tests/support/Sha256.h"
#include "tests/support/TempDir.h"

namespace kalvoro::testing {
namespace {

namespace fs = std::filesystem;

// The program RunCase starts. main may replace it from --cli before any case runs.
std::string gCli = KALVORO_CLI;

// What FILE holds before the first step.
enum class TInput { Fixture, CutInSignature, CutInTexts, Unknown, Missing, Folder };

// One case of the table. The cases are brace-initialised, so the order of the fields matters. The
// name is the key of the recorded rows: renaming a case, or putting a step before others, changes
// row names and needs a new recording.
struct TCase {
    std::string name;
    TInput input;
    // Must be a valid index even for inputs that use no fixture, because InputBytes looks the
    // version up before it checks the kind of input.
    int profile;  // the fixture's version
    // Run in order on the same folder. FILE, DIR (a folder to export to), IMG1, IMG2 (small
    // images) and BAD (a text file) stand for paths in it.
    std::vector<std::vector<std::string>> steps;
    // For a one-step case: expected to give the same result as this other case's first step,
    // not what was recorded for it before (an intended change).
    std::string sameAs{};
};

// Takes the first list by value, so the result is a new list: {"patch", "upper", "FILE"} joined
// with {"--size=56X56"} gives four arguments.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Builds the whole list anew at each call. The test instances, Find, the check of the table and
// Record each call it, so it must give the same cases every time. The order of the cases is free,
// since rows are looked up by name.
std::vector<TCase> Cases() {
    std::vector<TCase> cases;
    // The empty first entry leaves size and position to the program's defaults. The third one also
    // covers the "=" form and a capital X.
    const std::vector<std::vector<std::string>> sizes = {{},
                                                         {"--size", "128x128", "--pos", "1,2"},
                                                         {"--size=56X56"},
                                                         {"--size", "20x30", "--pos", "128,7"}};
    // Parallel to sizes: entry s here names entry s there, so both must be extended together.
    const char* sizeNames[] = {"default", "128x128@1,2", "56x56", "20x30@128,7"};

    // Each version gives 13 cases: one identify, and for each of the two methods four patches and
    // two dry runs.
    for (int p = 0; p < KnownFirmwareCount; ++p) {
        const std::string& version = KnownFirmwares[static_cast<std::size_t>(p)].Name;
        cases.push_back({"identify " + version, TInput::Fixture, p, {{"identify", "FILE"}}});
        for (const char* method : {"languages", "upper"}) {
            for (std::size_t s = 0; s < sizes.size(); ++s) {
                // The second and third steps run on the file the first one patched, so they record
                // how identify and pictures list see it afterwards.
                cases.push_back(
                    {"patch " + std::string(method) + " " + version + " " + sizeNames[s],
                     TInput::Fixture,
                     p,
                     {Join({"patch", method, "FILE"}, sizes[s]),
                      {"identify", "FILE"},
                      {"pictures", "list", "FILE"}}});
            }
            // Only the first two sizes, the defaults and 128x128@1,2, get a dry run.
            for (std::size_t s = 0; s < 2; ++s) {
                cases.push_back(
                    {"dry run " + std::string(method) + " " + version + " " + sizeNames[s],
                     TInput::Fixture,
                     p,
                     {Join({"patch", method, "FILE", "--dry-run"}, sizes[s])}});
            }
        }
    }
    // Names in either letter case and plain indexes. These commands are given no file, so none is
    // made.
    for (const char* name : {"x10xewk2", "1", "X600XEDC2", "3"}) {
        cases.push_back({std::string("text ") + name,
                         TInput::Missing,
                         0,
                         {{"instructions", name}, {"info", name}}});
    }

    const std::vector<TCase> more = {
        // Naming the version, matching or not, with and without --force.
        {"named by name",
         TInput::Fixture,
         1,
         {{"patch", "languages", "FILE", "--size", "128x128", "--pos", "1,2", "--firmware",
           "x100xedc2"}}},
        {"named by index", TInput::Fixture, 2, {{"patch", "upper", "FILE", "--firmware", "2"}}},
        {"mismatch",
         TInput::Fixture,
         1,
         {{"patch", "languages", "FILE", "--firmware", "X10XEWK2"}}},
        {"mismatch dry run",
         TInput::Fixture,
         1,
         {{"patch", "languages", "FILE", "--firmware", "X10XEWK2", "--dry-run"}}},
        {"mismatch forced",
         TInput::Fixture,
         1,
         {{"patch", "languages", "FILE", "--firmware", "X10XEWK2", "--force"},
          {"identify", "FILE"}}},
        {"mismatch upper", TInput::Fixture, 1, {{"patch", "upper", "FILE", "--firmware", "0"}}},
        {"mismatch upper forced",
         TInput::Fixture,
         1,
         {{"patch", "upper", "FILE", "--firmware", "0", "--force"}}},
        {"unknown file",
         TInput::Unknown,
         0,
         {{"identify", "FILE"}, {"patch", "languages", "FILE"}, {"patch", "upper", "FILE"}}},
        {"unknown file named", TInput::Unknown, 0, {{"patch", "upper", "FILE", "--firmware", "0"}}},
        {"unknown file forced",
         TInput::Unknown,
         0,
         {{"patch", "upper", "FILE", "--firmware", "0", "--force"}, {"identify", "FILE"}}},
        {"unknown file forced languages",
         TInput::Unknown,
         0,
         {{"patch", "languages", "FILE", "--firmware", "3", "--force"}}},
        // Twice: the languages patch takes the signature away, the upper one does not.
        {"languages twice",
         TInput::Fixture,
         0,
         {{"patch", "languages", "FILE"}, {"patch", "languages", "FILE"}}},
        {"upper twice",
         TInput::Fixture,
         3,
         {{"patch", "upper", "FILE"}, {"patch", "upper", "FILE"}}},
        // Files that cannot be patched.
        {"missing file",
         TInput::Missing,
         0,
         {{"identify", "FILE"},
          {"patch", "languages", "FILE"},
          {"patch", "upper", "FILE", "--dry-run"},
          {"pictures", "list", "FILE"}}},
        {"folder",
         TInput::Folder,
         0,
         {{"identify", "FILE"}, {"patch", "upper", "FILE", "--firmware", "1", "--force"}}},
        {"cut in signature",
         TInput::CutInSignature,
         0,
         {{"patch", "languages", "FILE"}, {"identify", "FILE"}}},
        {"cut in signature upper", TInput::CutInSignature, 0, {{"patch", "upper", "FILE"}}},
        {"cut in texts X10XEWK2", TInput::CutInTexts, 0, {{"patch", "languages", "FILE"}}},
        {"cut in texts X60XEDA1", TInput::CutInTexts, 3, {{"patch", "languages", "FILE"}}},
        // A dry run fails where the patch fails: on a dump too short for the edits. These were
        // recorded before the dry run applied the patch's own edits, when it listed them and
        // exited 0; they fail until it does.
        {"cut in signature dry run",
         TInput::CutInSignature,
         0,
         {{"patch", "languages", "FILE", "--dry-run"}},
         "cut in signature"},
        {"unknown file forced dry run",
         TInput::Unknown,
         0,
         {{"patch", "languages", "FILE", "--firmware", "3", "--force", "--dry-run"}},
         "unknown file forced languages"},
        {"cut in texts X10XEWK2 dry run",
         TInput::CutInTexts,
         0,
         {{"patch", "languages", "FILE", "--dry-run"}},
         "cut in texts X10XEWK2"},
        {"cut in texts X60XEDA1 dry run",
         TInput::CutInTexts,
         3,
         {{"patch", "languages", "FILE", "--dry-run"}},
         "cut in texts X60XEDA1"},
        {"cut in texts upper", TInput::CutInTexts, 0, {{"patch", "upper", "FILE"}}},
        // Several files at once.
        {"identify several", TInput::Fixture, 2, {{"identify", "FILE", "BAD", "DIR", "FILE"}}},
        // Usage errors.
        {"usage",
         TInput::Fixture,
         0,
         {{"patch", "languages", "FILE", "--size", "0x60"},
          {"patch", "upper", "FILE", "--size", "129x60"},
          {"patch", "languages", "FILE", "--size", "60"},
          {"patch", "languages", "FILE", "--size", "+60x60"},
          {"patch", "upper", "FILE", "--size=60x60x60"},
          {"patch", "upper", "FILE", "--size", "$3Cx60"},
          {"patch", "languages", "FILE", "--pos", "1,200"},
          {"patch", "upper", "FILE", "--pos", "5x5"},
          {"patch", "upper", "FILE", "--pos", "0,0"},
          {"patch", "upper", "FILE", "--firmware", "X999"},
          {"patch", "FILE"},
          {"patch", "upper"},
          {},
          {"patch", "upper", "FILE", "--fast"},
          {"identify"},
          {"instructions", "X10"},
          {"info", "4"},
          {"info"},
          {"pictures", "list"},
          {"pictures", "import", "FILE"},
          {"pictures", "export", "FILE", "DIR", "--slots", "0-3"},
          {"pictures", "import", "FILE", "IMG1", "--fit", "zoom"},
          {"pictures", "import", "FILE", "IMG1", "--first", "82"}}},
        {"help",
         TInput::Missing,
         0,
         {{"--help"},
          {"patch", "--help"},
          {"patch", "languages", "--help"},
          {"patch", "upper", "--help"},
          {"identify", "--help"},
          {"instructions", "--help"},
          {"info", "--help"},
          {"pictures", "--help"},
          {"pictures", "list", "--help"},
          {"pictures", "import", "--help"},
          {"pictures", "export", "--help"}}},
        // The pictures of a patched file.
        {"pictures languages",
         TInput::Fixture,
         0,
         {{"patch", "languages", "FILE"},
          {"pictures", "import", "FILE", "IMG1", "IMG2", "--dry-run"},
          {"pictures", "import", "FILE", "IMG1", "IMG2"},
          {"pictures", "import", "FILE", "IMG2", "--first", "5", "--fit", "pad"},
          {"pictures", "import", "FILE", "IMG1", "--first", "6", "--fit", "stretch"},
          {"pictures", "import", "FILE", "IMG1", "IMG2", "--first", "72"},
          {"pictures", "import", "FILE", "IMG1", "IMG2", "--first", "81"},
          {"pictures", "import", "FILE", "BAD"},
          {"pictures", "list", "FILE"},
          {"pictures", "list", "FILE", "--firmware", "X10XEWK2"},
          {"pictures", "export", "FILE", "DIR", "--slots", "1-3,5"}}},
        {"pictures upper",
         TInput::Fixture,
         3,
         {{"patch", "upper", "FILE", "--size", "20x30"},
          {"pictures", "import", "FILE", "IMG2", "IMG1", "--first", "80"},
          {"pictures", "export", "FILE", "DIR", "--slots", "80-81"},
          {"pictures", "list", "FILE", "--firmware", "0"}}},
        {"pictures unpatched",
         TInput::Fixture,
         1,
         {{"pictures", "list", "FILE"},
          {"pictures", "import", "FILE", "IMG1"},
          {"pictures", "export", "FILE", "DIR"}}},
        {"pictures unknown",
         TInput::Unknown,
         0,
         {{"pictures", "list", "FILE"}, {"pictures", "import", "FILE", "IMG1", "--dry-run"}}},
    };
    cases.insert(cases.end(), more.begin(), more.end());
    return cases;
}

// A small uncompressed 24-bit BMP with a deterministic colour pattern.
std::vector<uint8_t> Bmp(int width, int height, int seed) {
    // BMP rows are padded to a multiple of 4 bytes: a width of 7 needs 21 bytes and takes 24, a
    // width of 40 needs 120 and takes 120.
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    const uint32_t dataSize = static_cast<uint32_t>(rowBytes * height);
    // 54 is the 14-byte file header plus the 40-byte information header. Fields not set below stay
    // zero, among them the compression field, where zero means uncompressed.
    std::vector<uint8_t> bmp(54 + dataSize);
    // Writes the lowest bytes of value in little-endian order, as BMP wants them: put(10, 54, 4)
    // stores 54, 0, 0, 0.
    const auto put = [&](std::size_t at, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            bmp[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put(2, static_cast<uint32_t>(bmp.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<uint32_t>(width), 4);
    // A positive height means the rows are stored from the bottom up, so y = 0 below is the lowest
    // row of the picture.
    put(22, static_cast<uint32_t>(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, dataSize, 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* px = bmp.data() + 54 + y * rowBytes + 3 * x;
            // Pixels are stored as blue, green, red. Blue rises from 0 to 255 across the width and
            // green over the height; max keeps the divisor from being zero for a side of one
            // pixel.
            px[0] = static_cast<uint8_t>(x * 255 / std::max(1, width - 1));
            px[1] = static_cast<uint8_t>(y * 255 / std::max(1, height - 1));
            // The seed shifts red, so that the two pictures differ: the first pixel has 97 for
            // seed 1 and 194 for seed 2. The pattern feeds the recorded digests of files with
            // imported pictures, so changing it means recording again.
            px[2] = static_cast<uint8_t>((x * 31 + y * 17 + seed * 97) & 0xFF);
        }
    }
    return bmp;
}

// Builds each version's image once and keeps it for the rest of the run. An empty entry means not
// built yet. The reference stays valid while others are added, because std::map does not move its
// elements.
const std::vector<uint8_t>& Fixture(int profile) {
    static std::map<int, std::vector<uint8_t>> images;
    auto& image = images[profile];
    if (image.empty())
        image = BuildFixtureImage(profile);
    return image;
}

// Gives the bytes to write as FILE. For Missing and Folder the result is empty, and RunCase does
// not write it.
std::vector<uint8_t> InputBytes(const TCase& c) {
    const TOffsetsStruct& s = KnownFirmwares.at(static_cast<std::size_t>(c.profile));
    std::vector<uint8_t> bytes;
    switch (c.input) {
        case TInput::Fixture:
            return Fixture(c.profile);
        case TInput::CutInSignature:
            // The assignment copies the cached image, so that the cut shortens only this copy and
            // later cases still get the whole fixture. The file then ends 16 bytes after
            // SignatureAddr.
            bytes = Fixture(c.profile);
            bytes.resize(s.SignatureAddr + 16);
            return bytes;
        case TInput::CutInTexts:
            bytes = Fixture(c.profile);
            // Here the file ends 100 bytes after the start of Rus1Strings.
            bytes.resize(s.Rus1Strings + 100);
            return bytes;
        case TInput::Unknown:
            return std::vector<uint8_t>(70000, 0xA5);
        case TInput::Missing:
        case TInput::Folder:
            break;
    }
    return bytes;
}

// Replaces every occurrence. The search goes on after the inserted text, so a replacement that
// contains the searched text is not replaced again. The searched text must not be empty, as it
// would then be found at every position.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// The rows were recorded where paths print with "/": on Windows the separators in the paths
// under <DIR> are turned back to that.
std::string InRecordedForm(std::string text) {
#ifdef _WIN32
    // Works only after the folder's path has become <DIR>. From the 5 characters of that mark it
    // goes on to the next space, quote, newline or colon, so "<DIR>\firmware.bin: " becomes
    // "<DIR>/firmware.bin: " and backslashes elsewhere stay.
    for (std::size_t at = 0; (at = text.find("<DIR>", at)) != std::string::npos; ++at) {
        for (std::size_t i = at + 5;
             i < text.size() && std::string_view(" \"\n:").find(text[i]) == std::string_view::npos;
             ++i) {
            if (text[i] == '\\')
                text[i] = '/';
        }
    }
#endif
    return text;
}

// A text as table lines: each line behind "out| " (or "err| "), a last line without its newline
// behind "out! ", a backslash and any control character but the tab escaped.
std::string AsLines(const std::string& text, const char* tag) {
    std::string lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        const bool whole = end != std::string::npos;
        std::string line;
        for (char ch : text.substr(at, (whole ? end : text.size()) - at)) {
            const auto byte = static_cast<unsigned char>(ch);
            if (ch == '\\') {
                line += "\\\\";
            } else if ((byte < 0x20 && ch != '\t') || byte == 0x7F) {
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02X", byte);
                line += hex;
            } else {
                line += ch;
            }
        }
        lines += std::string(tag) + (whole ? "| " : "! ") + line + "\n";
        at = whole ? end + 1 : text.size();
    }
    return lines;
}

// Every SHA-256 in TEXT that is the digest of a file in the folder, by that file's name.
std::string DigestsNamed(std::string text, const fs::path& folder) {
    for (const auto& name : FolderEntries(folder)) {
        const fs::path path = folder / name;
        if (!fs::is_regular_file(path))
            continue;
        text = Replaced(text, Sha256Hex(ReadWholeFile(path)), "<sha256 of " + name + ">");
    }
    return text;
}

// One step's outcome as its block in the table, and the texts behind it for a failure message.
struct TOutcome {
    std::string block;
    std::string out, err;
};

std::vector<TOutcome> RunCase(const TCase& c) {
    TempDir dir;
    const std::string folder = dir.Path().string();
    const fs::path file = dir / "firmware.bin";
    const fs::path exportDir = dir / "out";
    const auto input = InputBytes(c);
    if (c.input == TInput::Folder)
        fs::create_directory(file);
    else if (c.input != TInput::Missing)
        WriteWholeFile(file, input);
    WriteWholeFile(dir / "one.bmp", Bmp(40, 30, 1));
    WriteWholeFile(dir / "two.bmp", Bmp(7, 90, 2));
    const std::string badText = "not an image\n";
    WriteWholeFile(dir / "bad.png", std::vector<uint8_t>(badText.begin(), badText.end()));

    std::vector<TOutcome> outcomes;
    for (const auto& step : c.steps) {
        std::vector<std::string> args;
        for (const auto& a : step) {
            args.push_back(a == "FILE"   ? file.string()
                           : a == "DIR"  ? exportDir.string()
                           : a == "IMG1" ? (dir / "one.bmp").string()
                           : a == "IMG2" ? (dir / "two.bmp").string()
                           : a == "BAD"  ? (dir / "bad.png").string()
                                         : a);
        }
        const TExit run = RunToEnd(gCli, args);
        TOutcome o;
        o.out = InRecordedForm(Replaced(DigestsNamed(run.out, dir.Path()), folder, "<DIR>"));
        o.err = InRecordedForm(Replaced(DigestsNamed(run.err, dir.Path()), folder, "<DIR>"));
        std::string fileDigest = "-", exported = "-";
        if (fs::is_regular_file(file))
            fileDigest = Sha256Hex(ReadWholeFile(file)).substr(0, 16);
        if (fs::is_directory(exportDir)) {
            // The names only: the PNG encoder's bytes are not this program's.
            exported.clear();
            for (const auto& name : FolderEntries(exportDir))
                exported += (exported.empty() ? "" : " ") + name;
        }
        o.block = "exit " + std::to_string(run.code) + "\nfile " + fileDigest + "\nexport " +
                  exported + "\n" + AsLines(o.out, "out") + AsLines(o.err, "err");
        outcomes.push_back(o);
    }
    return outcomes;
}

// Turns spaces into underscores, because Table() reads the name up to the first space, and counts
// steps from 1: the second step of "languages twice" is "languages_twice/2".
std::string RowName(const TCase& c, std::size_t step) {
    return Replaced(c.name, " ", "_") + "/" + std::to_string(step + 1);
}

// The variant of this build's libraries: rows recorded under it replace the plain ones.
std::string Variant() {
    std::string version = CLI11_VERSION;
    version = version.substr(0, version.rfind('.'));
    return "cli11-" + version;
}

// The table: "[ROW]" or "[ROW @VARIANT]" and the block's lines up to the next such line. Lines
// starting with # are notes (before the first block: the header).
struct TTable {
    std::string header;
    std::map<std::string, std::string> plain;
    std::map<std::string, std::map<std::string, std::string>> variants;  // row -> variant -> block
};

TTable ReadTable(const std::string& path) {
    TTable table;
    std::ifstream in(path, std::ios::binary);
    std::string* block = nullptr;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] == '#') {
            // No block line starts with #: the header and the notes between blocks.
            if (block == nullptr)
                table.header += line + "\n";
        } else if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            const std::string key = line.substr(1, line.size() - 2);
            const std::size_t at = key.find(" @");
            block = at == std::string::npos
                        ? &table.plain[key]
                        : &table.variants[key.substr(0, at)][key.substr(at + 2)];
            block->clear();
        } else if (block != nullptr) {
            *block += line + "\n";
        }
    }
    return table;
}

const TTable& Table() {
    static const TTable table = ReadTable(KALVORO_BEHAVIOUR_TABLE);
    return table;
}

// The block this build is held to: its variant's where one is recorded, else the plain one.
const std::string* Expected(const std::string& row) {
    const TTable& table = Table();
    if (const auto variants = table.variants.find(row); variants != table.variants.end()) {
        if (const auto it = variants->second.find(Variant()); it != variants->second.end())
            return &it->second;
    }
    const auto it = table.plain.find(row);
    return it == table.plain.end() ? nullptr : &it->second;
}

// Looks a case up by its exact name, or gives null. The list is static, so the pointer stays valid
// until the program ends.
const TCase* Find(const std::string& name) {
    static const std::vector<TCase> cases = Cases();
    for (const auto& c : cases) {
        if (c.name == name)
            return &c;
    }
    return nullptr;
}

class CliBehaviour : public ::testing::TestWithParam<TCase> {};

TEST_P(CliBehaviour, IsAsRecorded) {
    const TCase& c = GetParam();
#ifdef _WIN32
    // Their messages carry the system's reason for a failed open, recorded in Linux's words.
    if (c.input == TInput::Missing || c.input == TInput::Folder || c.name == "identify several")
        GTEST_SKIP() << "the open error's reason is in Windows' words";
#endif
    const auto outcomes = RunCase(c);
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        std::string row = RowName(c, i);
        if (!c.sameAs.empty()) {
            ASSERT_NE(Find(c.sameAs), nullptr) << c.sameAs;
            row = RowName(*Find(c.sameAs), i);
        }
        const std::string* expected = Expected(row);
        ASSERT_NE(expected, nullptr) << row << " is not in " << KALVORO_BEHAVIOUR_TABLE;
        EXPECT_EQ(outcomes[i].block, *expected)
            << "step " << i + 1 << " of " << c.name << " (as [" << row << "], " << Variant() << ")";
    }
}

// Every digest in the table comes from Sha256Hex, so an error there would show as changed
// behaviour in all the cases; this test tells the two apart.
TEST(Sha256, GivesThePublishedDigests) {
    EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 56 bytes: the length no longer fits the block, so the padding takes a second one.
    EXPECT_EQ(Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // 1,000,000 bytes are exactly 15,625 blocks of 64, so the data leaves no room in its last
    // block and the padding takes one of its own.
    EXPECT_EQ(Sha256Hex(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(CliBehaviourTable, HoldsNoRowWithoutACase) {
    std::map<std::string, int> known;
    for (const auto& c : Cases()) {
        for (std::size_t i = 0; i < c.steps.size() && c.sameAs.empty(); ++i)
            known[RowName(c, i)] = 1;
    }
    for (const auto& [name, block] : Table().plain)
        EXPECT_TRUE(known.count(name)) << name << " is recorded but no case makes it";
    for (const auto& [name, variants] : Table().variants)
        EXPECT_TRUE(Table().plain.count(name)) << name << " has variants but no plain row";
    EXPECT_EQ(Table().plain.size(), known.size());
}

// GoogleTest takes only letters, digits and underscores here, so "20x30@128,7" becomes
// "20x30_128_7". Names must still differ from each other after this.
std::string CaseName(const ::testing::TestParamInfo<TCase>& info) {
    std::string name;
    for (char ch : info.param.name)
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
}

// GoogleTest finds this by the argument's type and prints the case's name in its messages instead
// of the raw bytes of the struct.
void PrintTo(const TCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<TCase> CasesWhere(bool changed) {
    std::vector<TCase> some;
    for (const auto& c : Cases()) {
        // With changed false this keeps the cases whose sameAs is empty, with true the others, so
        // the two instances below share no case and leave none out.
        if (c.sameAs.empty() != changed)
            some.push_back(c);
    }
    return some;
}

INSTANTIATE_TEST_SUITE_P(Cases, CliBehaviour, ::testing::ValuesIn(CasesWhere(false)), CaseName);
// The cases whose behaviour was changed on purpose after the table was recorded (sameAs).
INSTANTIATE_TEST_SUITE_P(IntendedChanges, CliBehaviour, ::testing::ValuesIn(CasesWhere(true)),
                         CaseName);

// Writes the table anew. Plain: every row as this build gives it, the variants of other versions
// kept where they still differ from it. Variant: the plain rows kept, and this build's variant
// recorded for each row where it differs from the plain one.
int Record(const std::string& path, bool variant) {
    const TTable old = ReadTable(path);
    std::ostringstream table;
    table << "# kalvoro-cli behaviour, a block a step: [case/step], the exit code, the first 16\n"
             "# hex digits of the SHA-256 of the file afterwards, the names in the export folder\n"
             "# (- when there is none), then stdout (out|) and stderr (err|) line by line (out!:\n"
             "# a last line without its newline). [case/step @VARIANT] holds what a build with\n"
             "# other libraries gives instead (cli11-X.Y: CLI11 X.Y). Written by\n"
             "#   kalvoro_behaviour_tests --record tests/cli/behaviour.txt\n"
             "#   kalvoro_behaviour_tests --record-variant tests/cli/behaviour.txt\n"
             "# and compared by the same program; see test_behaviour.cpp.\n";
    for (const auto& c : Cases()) {
        const auto outcomes = RunCase(c);
        for (std::size_t i = 0; i < outcomes.size(); ++i) {
            const std::string row = RowName(c, i);
            if (!c.sameAs.empty()) {
                table << "# [" << row << "] is expected as " << c.sameAs
                      << " (an intended change)\n";
                continue;
            }
            const auto oldPlain = old.plain.find(row);
            const std::string plain =
                variant && oldPlain != old.plain.end() ? oldPlain->second : outcomes[i].block;
            table << "[" << row << "]\n" << plain;
            std::map<std::string, std::string> variants;
            if (const auto it = old.variants.find(row); it != old.variants.end())
                variants = it->second;
            if (variant)
                variants[Variant()] = outcomes[i].block;
            else
                variants.erase(Variant());
            for (const auto& [name, block] : variants) {
                if (block != plain)
                    table << "[" << row << " @" << name << "]\n" << block;
            }
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << table.str();
    out.close();
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}

}  // namespace
}  // namespace kalvoro::testing

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::string record;
    bool variant = false;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--cli") == 0) {
            kalvoro::testing::gCli = argv[++i];
        } else if (std::strcmp(argv[i], "--record") == 0 ||
                   std::strcmp(argv[i], "--record-variant") == 0) {
            variant = std::strcmp(argv[i], "--record-variant") == 0;
            record = argv[++i];
        }
    }
    if (!record.empty())
        return kalvoro::testing::Record(record, variant);
    return RUN_ALL_TESTS();
}
