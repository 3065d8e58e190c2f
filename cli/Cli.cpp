#include "cli/Cli.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/PicturesCommand.h"
#include "firmware/Identify.h"
#include "firmware/uOffsets.h"
#include "file/Errors.h"
#include "patch/IconParams.h"
#include "texts/Messages.h"
#include "patch/PatchPlan.h"
#include "patch/Patches.h"
#include "texts/Instructions.h"

#ifndef KALVORO_VERSION
#define KALVORO_VERSION "unknown"
#endif

namespace kalvoro::cli {

namespace {

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    }
    return true;
}

std::string FirmwareNames() {
    std::string names;
    for (int i = 0; i < KnownFirmwareCount; ++i) {
        if (i > 0)
            names += ", ";
        names += KnownFirmwares[i].Name;
    }
    return names;
}

CLI::Validator FirmwareValidator() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            if (ParseFirmwareName(text))
                return {};
            return "unknown firmware version \"" + text + "\"; use one of " + FirmwareNames() +
                   " (any case) or an index 0-3";
        },
        "");
}

CLI::Validator PairValidator(std::string_view separators, std::string form) {
    return CLI::Validator(
        [separators, form](std::string& text) -> std::string {
            if (ParseParamPair(text, separators))
                return {};
            return "\"" + text + "\" is not " + form + " with two decimal integers from 1 to 128";
        },
        "");
}

struct TPatchOptions {
    std::string file;
    std::string firmware;
    bool force = false;
    std::string size = "60x60";
    std::string pos = "34,14";
    bool dryRun = false;
};

void AddPatchOptions(CLI::App& command, TPatchOptions& options) {
    command.add_option("FILE", options.file, "The firmware image, changed in place")
        ->required()
        ->type_name("");
    command
        .add_option("--firmware", options.firmware,
                    "The version the file is (" + FirmwareNames() +
                        ", or 0-3); by default the one identification finds")
        ->type_name("NAME")
        ->check(FirmwareValidator());
    command.add_flag("--force", options.force,
                     "Patch although identification does not find the --firmware version");
    command.add_option("--size", options.size, "Picture width and height, 1-128 each")
        ->type_name("WxH")
        ->check(PairValidator("xX", "WxH"))
        ->capture_default_str();
    command.add_option("--pos", options.pos, "Screen position of the picture, 1-128 each")
        ->type_name("X,Y")
        ->check(PairValidator(",", "X,Y"))
        ->capture_default_str();
    command.add_flag("--dry-run", options.dryRun,
                     "List the edits the patch would make and change nothing");
}

std::string IdentifiedAs(int index) {
    return index < 0 ? std::string("no known version") : KnownFirmwares[index].Name;
}

int RunPatch(bool languages, const TPatchOptions& options, std::ostream& out, std::ostream& err) {
    const auto size = *ParseParamPair(options.size, "xX");
    const auto pos = *ParseParamPair(options.pos, ",");
    const TIconParams params = MakeIconParams(size.first, size.second, pos.first, pos.second);

    const int found = Analyze(options.file);
    int selected = found;
    if (options.firmware.empty()) {
        if (found < 0) {
            err << msg::UnknownFirmware << "\n"
                << "Name the version with --firmware NAME and add --force to patch this file "
                   "anyway.\n";
            return ExitRefused;
        }
    } else {
        selected = *ParseFirmwareName(options.firmware);
        if (found != selected && !options.force) {
            err << msg::FirmwareMismatch << "\n"
                << "The file identifies as " << IdentifiedAs(found) << ", not "
                << KnownFirmwares[selected].Name << "; add --force to patch it anyway.\n";
            return ExitRefused;
        }
    }

    const TOffsetsStruct S = DerivedFirmware(selected);
    if (options.dryRun) {
        out << "Dry run, nothing is changed: the " << (languages ? "language" : "upper-memory")
            << " patch for " << S.Name << " would make these edits:\n";
        const auto plan = languages ? PlanLanguagePatch(S, params) : PlanUpperPatch(S, params);
        for (const auto& edit : plan) {
            out << msg::Hex(edit.first) << "-" << msg::Hex(edit.last) << "  " << edit.what << "\n";
        }
        return ExitOk;
    }
    if (languages) {
        out << msg::LanguagePatchDone(PatchLanguagesFile(options.file, S, params, found)) << "\n";
    } else {
        PatchUpperFile(options.file, S, params, found);
        out << msg::UpperPatchDone << "\n";
    }
    return ExitOk;
}

int RunIdentify(const std::vector<std::string>& files, std::ostream& out, std::ostream& err) {
    bool unknown = false;
    bool failed = false;
    for (const auto& file : files) {
        try {
            const int index = Analyze(file);
            // A file patched by the language method has lost its signature; its icon table
            // still tells which version it was. The whole line is settled before it is printed.
            const std::string answer =
                index < 0 ? "unknown" + PatchedHint(file) : KnownFirmwares[index].Name;
            out << file << ": " << answer << "\n";
            unknown = unknown || index < 0;
        } catch (const std::exception& e) {
            out.flush();
            err << e.what() << "\n";
            failed = true;
        }
    }
    // A file that could not be read at all says more than one that was read and not known.
    return failed ? ExitFileError : unknown ? ExitRefused : ExitOk;
}

void PrintInstructions(int index, std::ostream& out) {
    const std::string text = InstructionText(DerivedFirmware(index));
    std::string lines;
    lines.reserve(text.size() + 1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        lines += text[i];
    }
    out << lines << "\n";
}

void PrintInfo(int index, std::ostream& out) {
    const TOffsetsStruct S = DerivedFirmware(index);
    struct TField {
        const char* name;
        uint32_t TOffsetsStruct::*member;
    };
    // Declaration order of the record.
    static const TField fields[] = {
        {"MainLangTable", &TOffsetsStruct::MainLangTable},
        {"PackStart", &TOffsetsStruct::PackStart},
        {"Eng1Strings", &TOffsetsStruct::Eng1Strings},
        {"Eng1StringsSize", &TOffsetsStruct::Eng1StringsSize},
        {"Eng1StringsDest", &TOffsetsStruct::Eng1StringsDest},
        {"Eng1StringTable", &TOffsetsStruct::Eng1StringTable},
        {"Eng1StringTableSize", &TOffsetsStruct::Eng1StringTableSize},
        {"Eng1StringTableDest", &TOffsetsStruct::Eng1StringTableDest},
        {"Eng2Strings", &TOffsetsStruct::Eng2Strings},
        {"Eng2StringsSize", &TOffsetsStruct::Eng2StringsSize},
        {"Eng2StringsDest", &TOffsetsStruct::Eng2StringsDest},
        {"Eng2StringTable", &TOffsetsStruct::Eng2StringTable},
        {"Eng2StringTableSize", &TOffsetsStruct::Eng2StringTableSize},
        {"Eng2StringTableDest", &TOffsetsStruct::Eng2StringTableDest},
        {"Rus1Strings", &TOffsetsStruct::Rus1Strings},
        {"Rus1StringsSize", &TOffsetsStruct::Rus1StringsSize},
        {"Rus1StringsDest", &TOffsetsStruct::Rus1StringsDest},
        {"Rus1StringTable", &TOffsetsStruct::Rus1StringTable},
        {"Rus1StringTableSize", &TOffsetsStruct::Rus1StringTableSize},
        {"Rus1StringTableDest", &TOffsetsStruct::Rus1StringTableDest},
        {"Rus2Strings", &TOffsetsStruct::Rus2Strings},
        {"Rus2StringsSize", &TOffsetsStruct::Rus2StringsSize},
        {"Rus2StringsDest", &TOffsetsStruct::Rus2StringsDest},
        {"Rus2StringTable", &TOffsetsStruct::Rus2StringTable},
        {"Rus2StringTableSize", &TOffsetsStruct::Rus2StringTableSize},
        {"Rus2StringTableDest", &TOffsetsStruct::Rus2StringTableDest},
        {"FreeSpaceStart", &TOffsetsStruct::FreeSpaceStart},
        {"FreeSpaceEnd", &TOffsetsStruct::FreeSpaceEnd},
        {"UpperMemStart", &TOffsetsStruct::UpperMemStart},
        {"UpperMemLimit", &TOffsetsStruct::UpperMemLimit},
        {"IconTable", &TOffsetsStruct::IconTable},
        {"SmallIconsStart", &TOffsetsStruct::SmallIconsStart},
        {"IconDataStart", &TOffsetsStruct::IconDataStart},
        {"SignatureAddr", &TOffsetsStruct::SignatureAddr},
    };
    out << "Name: " << S.Name << "\n";
    for (const auto& field : fields)
        out << field.name << ": " << msg::Hex(S.*field.member) << "\n";
    out << "Signature: 0x";
    for (uint8_t byte : S.Signature) {
        char buffer[3];
        std::snprintf(buffer, sizeof buffer, "%02X", byte);
        out << buffer;
    }
    out << "\n";
    out << "Free region: " << FreeSpaceBytes(S) << " bytes\n";
}

}  // namespace

std::optional<int> ParseFirmwareName(std::string_view text) {
    for (int i = 0; i < KnownFirmwareCount; ++i) {
        if (EqualsIgnoringCase(text, KnownFirmwares[i].Name))
            return i;
    }
    if (text.size() == 1 && text[0] >= '0' && text[0] < '0' + KnownFirmwareCount) {
        return text[0] - '0';
    }
    return std::nullopt;
}

std::optional<std::pair<int, int>> ParseParamPair(std::string_view text,
                                                  std::string_view separators) {
    const auto at = text.find_first_of(separators);
    if (at == std::string_view::npos)
        return std::nullopt;
    const auto first = ParseDecimalInRange(text.substr(0, at), 1, MaxIconParam);
    const auto second = ParseDecimalInRange(text.substr(at + 1), 1, MaxIconParam);
    if (!first || !second)
        return std::nullopt;
    return std::make_pair(*first, *second);
}

int Run(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App app("Patches the firmware image of the phone versions " + FirmwareNames() +
                     " so that the phone shows large caller pictures.",
                 "kalvoro-cli");
    app.set_version_flag("--version", std::string("kalvoro-cli ") + KALVORO_VERSION);
    app.require_subcommand(1);

    std::vector<std::string> identifyFiles;
    auto* identify = app.add_subcommand(
        "identify", "Tell which version each file is (exit 3 when one is unknown)");
    identify->add_option("FILE", identifyFiles, "Firmware image files")->required()->type_name("");

    std::string instructionsName;
    auto* instructions =
        app.add_subcommand("instructions", "Print the instruction text for a version");
    instructions->add_option("NAME", instructionsName, "Version name (any case) or index 0-3")
        ->required()
        ->type_name("")
        ->check(FirmwareValidator());

    std::string infoName;
    auto* info = app.add_subcommand("info", "Print the addresses known for a version");
    info->add_option("NAME", infoName, "Version name (any case) or index 0-3")
        ->required()
        ->type_name("")
        ->check(FirmwareValidator());

    auto* patch = app.add_subcommand("patch", "Patch a firmware image in place");
    patch->require_subcommand(1);
    TPatchOptions patchOptions;
    auto* languages = patch->add_subcommand(
        "languages", "Keep only English and Russian and put the pictures in the freed room");
    AddPatchOptions(*languages, patchOptions);
    auto* upper = patch->add_subcommand(
        "upper", "Put 81 pictures in upper memory; the file is cut or extended to end after them");
    AddPatchOptions(*upper, patchOptions);

    const TPicturesCommand pictures(app, FirmwareValidator());

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e, out, err);
        return code == 0 ? ExitOk : ExitUsage;
    }

    try {
        if (identify->parsed())
            return RunIdentify(identifyFiles, out, err);
        if (instructions->parsed()) {
            PrintInstructions(*ParseFirmwareName(instructionsName), out);
            return ExitOk;
        }
        if (info->parsed()) {
            PrintInfo(*ParseFirmwareName(infoName), out);
            return ExitOk;
        }
        if (pictures.Parsed())
            return pictures.Run(out, err);
        return RunPatch(languages->parsed(), patchOptions, out, err);
    } catch (const std::exception& e) {
        out.flush();
        err << e.what() << "\n";
        return ExitFileError;
    }
}

}  // namespace kalvoro::cli
