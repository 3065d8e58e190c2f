#!/usr/bin/env python3
"""Checks that the READMEs stay true to the programs and the source tree: every link and image
leads to a file (and heading) that exists, the English and the Russian README have the same
sections, pictures, links and commands, every kalvoro-cli and kalvoro command line they show
uses commands and options the programs' --help has, and every source path they name exists.

check-readme.py SOURCE_DIR KALVORO_CLI KALVORO
"""
import importlib.util
import os
import re
import sys

here = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("check_help", os.path.join(here, "check-help.py"))
check_help = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_help)

failures = []
USER_READMES = ("README.md", "README.ru.md")
DOCUMENTS = USER_READMES + ("docs/DEVELOPERS.md",)


def fail(message):
    failures.append(message)


def without_code(text):
    return re.sub(r"^```.*?^```", "", text, flags=re.S | re.M)


def code_lines(text):
    return [line for block in re.findall(r"^```[^\n]*\n(.*?)^```", text, flags=re.S | re.M)
            for line in block.splitlines()]


def headings(text):
    return [(len(m.group(1)), m.group(2).strip())
            for m in re.finditer(r"^(#{1,6}) +(.+)$", without_code(text), flags=re.M)]


def anchor(heading):
    # GitHub's rule: lower case, punctuation but hyphens dropped, spaces to hyphens.
    text = re.sub(r"[`*_]", "", heading.lower())
    return re.sub(r"[^\w\- ]", "", text).replace(" ", "-")


def links(text):
    """(is image, target) of every Markdown link outside code."""
    return [(bool(m.group(1)), m.group(2))
            for m in re.finditer(r"(!?)\[[^\]]*\]\(([^)\s]+)\)", without_code(text))]


def check_links(source, name, text):
    for image, target in links(text):
        if re.match(r"[a-z]+:", target):
            continue
        path, _, fragment = target.partition("#")
        file = os.path.normpath(os.path.join(source, os.path.dirname(name), path)) if path \
            else os.path.join(source, name)
        if not os.path.isfile(file):
            fail(f"{name}: {'image' if image else 'link'} {target} leads to no file")
            continue
        if fragment:
            found = {anchor(h) for _, h in headings(open(file, encoding="utf-8").read())}
            if fragment not in found:
                fail(f"{name}: link {target}: {os.path.relpath(file, source)} has no heading "
                     f"#{fragment}")


def check_paths(source, name, text):
    """Source paths in `...` (a top folder of the tree, then more) exist."""
    tops = {e for e in os.listdir(source) if os.path.isdir(os.path.join(source, e))
            and not e.startswith(".")}
    for span in re.findall(r"`([^`\n]+)`", without_code(text)):
        for path in re.findall(r"(?<![\w./$%-])([\w.-]+/[\w./-]*)", span):
            if path.split("/")[0] in tops and not os.path.exists(os.path.join(source, path)):
                fail(f"{name}: `{span}` names {path}, which the source tree does not have")
    for tool in re.findall(r"(?<![\w/-])tools/[\w./-]*\w", text):
        if not os.path.exists(os.path.join(source, tool)):
            fail(f"{name}: the source tree has no {tool}")


def command_lines(text):
    """The command lines shown: each line of a code block, each `...` span, and in prose each
    'kalvoro-cli WORD' quoted from a message."""
    spans = list(code_lines(text))
    spans += re.findall(r"`([^`\n]+)`", without_code(text))
    prose = re.sub(r"`[^`\n]+`", "", without_code(text))
    spans += re.findall(r"kalvoro-cli(?: +(?:[a-z]+|--[a-z-]+))+", prose)
    return [s.strip() for s in spans]


def check_commands(name, text, top, commands, window_options):
    every = set(top).union(*commands.values(), window_options)
    for line in command_lines(text):
        words = line.replace("$(", " ").split()
        found = [i for i, w in enumerate(words) if re.sub(r"\.exe$", "", w) in
                 ("kalvoro", "kalvoro-cli") and (i == 0 or words[i - 1] != "man")]
        if not found:
            # An option alone, in a README: one of the programs'.
            alone = re.findall(r"^--[a-z][a-z-]*", line) if name in USER_READMES else []
            for option in alone:
                if option not in every:
                    fail(f"{name}: `{line}`: neither program has the option {option}")
            continue
        program = re.sub(r"\.exe$", "", words[found[0]])
        rest = words[found[0] + 1:]
        allowed = window_options
        if program == "kalvoro-cli":
            path = []
            for w in rest:
                if " ".join(path + [w]) not in {" ".join(c.split()[:len(path) + 1])
                                                for c in commands}:
                    break
                path.append(w)
            command = " ".join(path)
            if not path and rest and re.fullmatch(r"[a-z]+", rest[0]):
                fail(f"{name}: `{line}`: kalvoro-cli has no command {rest[0]}")
                continue
            if path and command not in commands:
                fail(f"{name}: `{line}`: '{command}' is not a whole kalvoro-cli command")
                continue
            allowed = commands.get(command, set()) | top
        # A comment after a command line names options of that command too.
        for option in sorted(set(re.findall(r"(?<![\w-])--[a-z][a-z-]*", " ".join(rest))) -
                             allowed):
            fail(f"{name}: `{line}`: {program} {' '.join(rest[:2])} has no option {option}")


def comparable_code(text):
    return [line.split(" #")[0].rstrip() for line in code_lines(text)]


def check_translation(english, russian):
    en, ru = open(english, encoding="utf-8").read(), open(russian, encoding="utf-8").read()
    levels = lambda text: [level for level, _ in headings(text)]
    if levels(en) != levels(ru):
        fail(f"README.ru.md's headings {levels(ru)} are not README.md's {levels(en)}")
    # The pictures differ: each shows the window in its own language.
    if comparable_code(en) != comparable_code(ru):
        fail(f"README.ru.md's command lines {comparable_code(ru)} are not README.md's "
             f"{comparable_code(en)}")
    # Each links to the other; the rest lead to the same files.
    targets = lambda t, own: sorted({x.split("#")[0] for image, x in links(t)
                                     if not image and x.split("#")[0] not in ("", own)})
    if targets(en, "README.ru.md") != targets(ru, "README.md"):
        fail(f"README.ru.md links to {targets(ru, 'README.md')}, "
             f"README.md to {targets(en, 'README.ru.md')}")


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    source, cli, window = sys.argv[1:4]
    top, commands = check_help.cli_commands(cli)
    window_options = check_help.long_options(
        check_help.sections(check_help.run_help(window)).get("Options", []))
    if not commands or not window_options:
        sys.exit("the programs' --help lists no commands or options")
    for name in DOCUMENTS:
        text = open(os.path.join(source, name), encoding="utf-8").read()
        check_links(source, name, text)
        check_paths(source, name, text)
        check_commands(name, text, top, commands, window_options)
    check_translation(*(os.path.join(source, n) for n in USER_READMES))
    for message in failures:
        print(message, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
