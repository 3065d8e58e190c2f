#!/usr/bin/env python3
"""Checks that the manual pages and the bash completion name exactly the commands and options
that the programs' --help shows, and that the pages' FILES list the files beside the firmware
file (its original, ...) that the commands' --help says they write.

check-help.py KALVORO_CLI KALVORO_CLI_PAGE COMPLETION [KALVORO KALVORO_PAGE]
"""
import os
import re
import subprocess
import sys

failures = []


def fail(message):
    failures.append(message)


def run_help(program, *words):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    result = subprocess.run([program, *words, "--help"], capture_output=True, text=True, env=env,
                            timeout=30)
    if result.returncode != 0:
        sys.exit(f"{program} {' '.join(words)} --help exited with {result.returncode}: "
                 f"{result.stderr}")
    return result.stdout


def sections(help_text):
    """The help's sections ("Options:", "Subcommands:" ...) as {title: [lines]}."""
    found, current = {}, None
    for line in help_text.splitlines():
        if re.match(r"^[A-Z][A-Za-z ]*:$", line):
            current = found.setdefault(line[:-1], [])
        elif current is not None and line.strip():
            current.append(line)
    return found


def long_options(lines):
    return {m for line in lines for m in re.findall(r"(?<![\w-])--[a-z][a-z-]*", line)
            if line.lstrip().startswith("-")}


def cli_commands(cli):
    """{command path: set of long options} for every command that takes no subcommand."""
    commands = {}

    def walk(path):
        parts = sections(run_help(cli, *path))
        subcommands = [line.split()[0] for line in parts.get("Subcommands", [])
                       if line.startswith("  ") and not line.startswith("   " * 4)]
        if path and not subcommands:
            commands[" ".join(path)] = long_options(parts.get("Options", []))
        for sub in subcommands:
            walk(path + [sub])
        return long_options(parts.get("Options", []))

    top = walk([])
    return top, commands


def roff_text(line):
    """A roff line as plain text: font changes dropped, escaped minus signs as hyphens."""
    line = re.sub(r"\\f[BIRP]", "", line)
    line = line.replace("\\-", "-")
    return re.sub(r'^\.(SS|TP|B|I|BR|BI|IR|RB|RI)\s+', "", line).replace('"', "")


def page_options(lines):
    return set(re.findall(r"(?<![\w-])--[a-z][a-z-]*", "\n".join(roff_text(l) for l in lines)))


def check_cli_page(top, commands, page):
    lines = open(page, encoding="utf-8").read().splitlines()
    # Before COMMANDS: the program's own options; then one .SS section a command.
    start = next(i for i, l in enumerate(lines) if l.startswith(".SH COMMANDS"))
    end = next(i for i, l in enumerate(lines) if l.startswith(".SH") and i > start)
    option_part = lines[next(i for i, l in enumerate(lines) if l.startswith(".SH OPTIONS")):start]
    if page_options(option_part) != top:
        fail(f"{page}: OPTIONS names {sorted(page_options(option_part))}, "
             f"kalvoro-cli --help {sorted(top)}")
    documented = {}
    current = None
    for line in lines[start:end]:
        if line.startswith(".SS"):
            words = roff_text(line).split()
            if not words or words[0] != "kalvoro-cli":
                fail(f"{page}: section {line!r} does not start with kalvoro-cli")
                continue
            path = []
            for word in words[1:]:
                if not re.fullmatch(r"[a-z]+", word):
                    break
                path.append(word)
            current = documented.setdefault(" ".join(path), [])
        elif current is not None:
            current.append(line)
    if set(documented) != set(commands):
        fail(f"{page}: commands {sorted(documented)}, kalvoro-cli --help {sorted(commands)}")
    # The two patch commands share one option list, written after the second: a command with
    # options whose section names none has those of the section that follows.
    names = list(documented)
    for i, name in enumerate(names):
        if name not in commands:
            continue
        expected = commands[name] - {"--help"}
        options = page_options(documented[name])
        j = i
        while expected and not options and j + 1 < len(names):
            j += 1
            options = page_options(documented[names[j]])
        if options != expected:
            fail(f"{page}: '{name}' documents {sorted(options)}, its --help has {sorted(expected)}")


def written_files(cli, commands):
    """The files beside FILE that the commands' --help says they write (FILE.orig ...)."""
    return {suffix for name in commands
            for suffix in re.findall(r"\bFILE(\.[a-z]+)\b", run_help(cli, *name.split()))}


def check_files_section(page, expected):
    """The page's FILES lists each file beside the firmware file that the commands write."""
    lines = open(page, encoding="utf-8").read().splitlines()
    start = next((i for i, l in enumerate(lines) if l.startswith(".SH FILES")), None)
    if start is None:
        fail(f"{page}: no FILES section for {sorted(expected)}")
        return
    end = next((i for i, l in enumerate(lines) if l.startswith(".SH") and i > start), len(lines))
    listed = {m.group(1) for i in range(start + 1, end - 1) if lines[i] == ".TP"
              for m in [re.match(r"\.IB\s+(?:FILE|file)\s+(\.[a-z]+)", lines[i + 1])] if m}
    if listed != expected:
        fail(f"{page}: FILES lists {sorted(listed)}, the commands' --help names "
             f"{sorted(expected)}")


def completion(script, words):
    """What the completion offers with the cursor on the last of words."""
    program = ('source "$1"; shift; COMP_WORDS=(kalvoro-cli "$@"); COMP_CWORD=$#; '
               'COMPREPLY=(); _kalvoro_cli; printf "%s\\n" "${COMPREPLY[@]}"')
    result = subprocess.run(["bash", "-c", program, "bash", script, *words],
                            capture_output=True, text=True, timeout=30)
    if result.returncode != 0:
        sys.exit(f"the completion failed for {words}: {result.stderr}")
    return {w for w in result.stdout.splitlines() if w}


def check_completion(top, commands, script):
    offered = completion(script, ["--"])
    if offered != top:
        fail(f"{script}: offers {sorted(offered)} as options, kalvoro-cli --help {sorted(top)}")
    groups = {}
    for name in commands:
        parts = name.split()
        for depth in range(len(parts)):
            groups.setdefault(tuple(parts[:depth]), set()).add(parts[depth])
    for prefix, expected in groups.items():
        offered = completion(script, [*prefix, ""])
        if offered != expected:
            fail(f"{script}: after '{' '.join(prefix)}' offers {sorted(offered)}, "
                 f"kalvoro-cli --help {sorted(expected)}")
    for name, expected in commands.items():
        offered = completion(script, [*name.split(), "--"])
        if offered != expected:
            fail(f"{script}: '{name} --' offers {sorted(offered)}, its --help {sorted(expected)}")


def check_version_completion(cli, script):
    """Version names complete in any case, as kalvoro-cli takes them, wherever one is named."""
    names = []
    for index in range(4):
        result = subprocess.run([cli, "info", str(index)], capture_output=True, text=True,
                                timeout=30)
        names.append(next(l.split()[1] for l in result.stdout.splitlines()
                          if l.startswith("Name:")))
    for before in (["patch", "languages", "f.bin", "--firmware"], ["pictures", "list", "--firmware"],
                   ["instructions"], ["info"]):
        for typed in ("", "x", "X6", "x6", "x60", "X60XE", "x100xedc2", "xy", "1"):
            expected = {n for n in names if n.lower().startswith(typed.lower())}
            expected |= {str(i) for i in range(4) if str(i).startswith(typed)}
            offered = completion(script, [*before, typed])
            if offered != expected:
                fail(f"{script}: after '{' '.join(before)}' with '{typed}' offers "
                     f"{sorted(offered)}, kalvoro-cli takes {sorted(expected)}")


def check_window_page(window, page):
    text = run_help(window)
    usage = next((l for l in text.splitlines() if l.startswith("Usage:")), "")
    expected = long_options(sections(text).get("Options", []))
    lines = open(page, encoding="utf-8").read().splitlines()
    start = next(i for i, l in enumerate(lines) if l.startswith(".SH OPTIONS"))
    end = next((i for i, l in enumerate(lines) if l.startswith(".SH") and i > start), len(lines))
    options = page_options(lines[start:end])
    if options != expected:
        fail(f"{page}: OPTIONS names {sorted(options)}, kalvoro --help {sorted(expected)}")
    synopsis = " ".join(roff_text(l) for l in lines[
        next(i for i, l in enumerate(lines) if l.startswith(".SH SYNOPSIS")) + 1:
        next(i for i, l in enumerate(lines) if l.startswith(".SH DESCRIPTION"))])
    for argument in re.findall(r"\[?([a-z]+)\]?$", usage):
        if argument not in synopsis:
            fail(f"{page}: the synopsis lacks the argument '{argument}' of '{usage}'")


def main():
    if len(sys.argv) not in (4, 6):
        sys.exit(__doc__)
    cli, cli_page, script = sys.argv[1:4]
    top, commands = cli_commands(cli)
    if not commands:
        sys.exit("kalvoro-cli --help lists no commands")
    check_cli_page(top, commands, cli_page)
    # The window keeps and restores the original as the commands do.
    files = written_files(cli, commands)
    if not files:
        fail("no command's --help names a file it writes beside FILE")
    check_files_section(cli_page, files)
    check_completion(top, commands, script)
    check_version_completion(cli, script)
    if len(sys.argv) == 6:
        check_window_page(sys.argv[4], sys.argv[5])
        check_files_section(sys.argv[5], files)
    for message in failures:
        print(message, file=sys.stderr)
    if failures:
        return 1
    print(f"{len(commands)} commands of kalvoro-cli checked against the page and the completion")
    return 0


if __name__ == "__main__":
    sys.exit(main())
