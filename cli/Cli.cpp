#include "cli/Cli.h"

#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/ShownName.h"
#include "cli/Command.h"
#include "file/Errors.h"
#include "firmware/uOffsets.h"
#include "patch/IconParams.h"

#ifndef KALVORO_VERSION
// Keeps a build that sets no version compiling; --version then prints "kalvoro-cli unknown".
#define KALVORO_VERSION "unknown"
#endif

namespace kalvoro::cli {

namespace {

// One row of the command tree. Group is matched by text against the Name of an earlier row, and
// Make is called once per Run, so no command object exists before then.
struct TCommandEntry {
    const char* Group;  // the command it is a subcommand of, nullptr for none
    const char* Name;
    const char* Description;
    std::unique_ptr<TCommand> (*Make)();  // nullptr for a group of subcommands
};

// Every command, in the order the help lists them; a group comes before its subcommands.
const TCommandEntry kCommands[] = {
    {nullptr, "identify", "Tell which version each file is (exit 3 when one is unknown)",
     MakeIdentifyCommand},
    {nullptr, "instructions", "Print the instruction text for a version", MakeInstructionsCommand},
    {nullptr, "info", "Print the addresses known for a version", MakeInfoCommand},
    {nullptr, "patch", "Patch a firmware image in place", nullptr},
    {"patch", "languages", "Keep only English and Russian and put the pictures in the freed room",
     MakeLanguagesPatchCommand},
    {"patch", "upper",
     "Put 81 pictures in upper memory; the file is cut or extended to end after them",
     MakeUpperPatchCommand},
    {nullptr, "restore", "Put FILE.orig, the original kept by a patch, back in FILE's place",
     MakeRestoreCommand},
    {nullptr, "pictures", "List, export and import the caller pictures of a patched firmware image",
     nullptr},
    {"pictures", "list", "One line per icon table entry 1-81", MakePicturesListCommand},
    {"pictures", "export", "Write each 16-bit picture as DIR/NN.png (01 ... 81)",
     MakePicturesExportCommand},
    {"pictures", "import", "Put images into the slots from --first on, in order; all or nothing",
     MakePicturesImportCommand},
};

// Changes ASCII letters only, whatever the locale, so bytes of other characters must match
// exactly.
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

// Every option name the command line knows, with its dashes.
void CollectOptionNames(const CLI::App& app, std::vector<std::string>& names) {
    for (const CLI::Option* option : app.get_options()) {
        for (const std::string& name : option->get_lnames())
            names.push_back("--" + name);
        for (const std::string& name : option->get_snames())
            names.push_back("-" + name);
    }
    // The filter accepts everything because CLI11 without one returns just the subcommands that
    // were parsed; after a failed parse that could miss options.
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
        CollectOptionNames(*sub, names);
}

// A file name that starts with "-" is taken for an option; after a failed parse, say how to give
// one.
void HintDoubleDash(const CLI::App& app, int argc, const char* const* argv, std::ostream& err) {
    std::vector<std::string> known;
    CollectOptionNames(app, known);
    std::string before = "kalvoro-cli";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--")
            return;
        // Cuts a value joined with "=", so "-x=3" is looked up as "-x"; without "=", find gives
        // npos and substr keeps the whole argument.
        const std::string name = arg.substr(0, arg.find('='));
        // Long options that are not known are mistyped options rather than names.
        if (arg.size() >= 2 && arg[0] == '-' && arg[1] != '-' &&
            std::find(known.begin(), known.end(), name) == known.end()) {
            err << "\"" << ShownName(arg) << "\" is not an option; to name a file that starts with "
                << "\"-\", put -- before it: " << ShownName(before) << " -- " << ShownName(arg)
                << "\n";
            return;
        }
        // Collects the arguments already passed over, so the hint is a whole command: for
        // "identify -a.bin" it suggests "kalvoro-cli identify -- -a.bin".
        before += " " + arg;
    }
}

}  // namespace

std::string FirmwareNames() {
    std::string names;
    for (int i = 0; i < KnownFirmwareCount; ++i) {
        if (i > 0)
            names += ", ";
        names += KnownFirmwares[i].Name;
    }
    return names;
}

// CLI11 takes an empty result as valid and other text as the error to show. The range 0-3 is
// written out here and must follow KnownFirmwareCount.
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

// A negative index means not identified; others must be below KnownFirmwareCount, as there is no
// bounds check.
std::string IdentifiedAs(int index) {
    return index < 0 ? std::string("no known version") : KnownFirmwares[index].Name;
}

// Gives -1 for an option left empty. Other text must already have passed FirmwareValidator,
// because the parsed result is dereferenced without a test.
int NamedFirmware(const std::string& text) {
    return text.empty() ? -1 : *ParseFirmwareName(text);
}

void AddVersionArgument(CLI::App& command, std::string& name) {
    AddArgument(command, "NAME", name, "Version name (any case) or index 0-3")
        ->check(FirmwareValidator());
}

std::optional<int> ParseFirmwareName(std::string_view text) {
    for (int i = 0; i < KnownFirmwareCount; ++i) {
        if (EqualsIgnoringCase(text, KnownFirmwares[i].Name))
            return i;
    }
    // Names are tried first, then a single digit: "2" gives 2, while "02" fails on its length.
    // This form can reach ten versions at most.
    if (text.size() == 1 && text[0] >= '0' && text[0] < '0' + KnownFirmwareCount) {
        return text[0] - '0';
    }
    return std::nullopt;
}

// Splits at the first character found in separators, which is a set and not a string: "60x48" with
// "x" gives 60 and 48. Both halves must lie in 1 to MaxIconParam, or there is no result.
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
    // CLI11 would take "/x" for an option on Windows, and so an absolute path for an unknown
    // option. Set before the subcommands are added: they copy it.
    app.allow_windows_style_options(false);

    std::map<std::string, CLI::App*> groups;
    std::vector<std::pair<CLI::App*, std::unique_ptr<TCommand>>> commands;
    for (const TCommandEntry& entry : kCommands) {
        CLI::App* parent = entry.Group != nullptr ? groups.at(entry.Group) : &app;
        CLI::App* command = parent->add_subcommand(entry.Name, entry.Description);
        if (entry.Make == nullptr) {
            command->require_subcommand(1);
            groups[entry.Name] = command;
            continue;
        }
        commands.emplace_back(command, entry.Make());
        commands.back().second->Define(*command);
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11's messages quote what was typed (a value, an unknown option) as it is.
        std::ostringstream said;
        const int code = app.exit(e, out, said);
        // A newline inside the message is the value's own and is escaped; CLI11's own line
        // breaks around it stay.
        std::string text = said.str();
        const std::string what = e.what();
        const std::size_t at = what.empty() ? std::string::npos : text.find(what);
        err << (at == std::string::npos ? ShownText(text)
                                        : ShownText(text.substr(0, at)) + ShownText(what, false) +
                                              ShownText(text.substr(at + what.size())));
        if (code != 0)
            HintDoubleDash(app, argc, argv, err);
        return code == 0 ? ExitOk : ExitUsage;
    }

    try {
        for (auto& [parsed, command] : commands) {
            if (parsed->parsed())
                return command->Run(out, err);
        }
        return ExitUsage;  // the parser requires a command, so this is not reached
    } catch (const EBackupInTheWayError& e) {
        // Every command that keeps a copy takes --no-backup.
        out.flush();
        err << e.what() << ". Or, to keep no copy, add --no-backup\n";
        return ExitRefused;
    } catch (const ERefusedError& e) {
        out.flush();
        err << e.what() << "\n";
        return ExitRefused;
    } catch (const EBackupError& e) {
        // Every command that keeps an original takes --no-backup.
        out.flush();
        err << e.what() << ". To go on without keeping the original, add --no-backup\n";
        return ExitFileError;
    } catch (const std::exception& e) {
        out.flush();
        err << e.what() << "\n";
        return ExitFileError;
    }
}

}  // namespace kalvoro::cli
