#!/usr/bin/env python3
"""Writes a man page from what a program prints for --help, at build time.

  make-man.py OUT.1 NAME "ONE LINE" PROGRAM [COMMAND...]

For zura each COMMAND's own help becomes a section of the page. A program
whose help cannot be had in a few seconds (one that starts a service, say)
gets the one line alone.
"""
import os
import subprocess
import sys


def help_of(argv):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    try:
        done = subprocess.run(argv, capture_output=True, text=True, timeout=10, env=env,
                              stdin=subprocess.DEVNULL)
    except (OSError, subprocess.TimeoutExpired):
        return ""
    text = done.stdout or done.stderr
    # Keep what follows the first line that starts the help proper.
    lines = text.splitlines()
    for i, line in enumerate(lines):
        if line.lower().startswith(("usage:", "application options:")):
            return "\n".join(lines[i:]).strip()
    return ""


def roff(text):
    out = []
    for line in text.splitlines():
        line = line.replace("\\", "\\e").replace("-", "\\-")
        if line.startswith((".", "'")):
            line = "\\&" + line
        out.append(line)
    return "\n".join(out)


def main():
    out, name, summary, program = sys.argv[1:5]
    commands = sys.argv[5:]
    page = [f'.TH {name.upper()} 1 "" "{name}" "User Commands"', ".SH NAME", f"{name} \\- {summary}"]
    text = help_of([program, "--help"])
    if text:
        page += [".SH DESCRIPTION", ".nf", roff(text), ".fi"]
    for command in commands:
        text = help_of([program, command, "--help"])
        if text:
            page += [f".SS {command}", ".nf", roff(text), ".fi"]
    page += [".SH EXIT STATUS", "0 done, 1 failed, 2 usage error, 3 a password is needed or wrong"
             if name == "zura" else "0 on success, non-zero on failure"]
    with open(out, "w", encoding="utf-8") as handle:
        handle.write("\n".join(page) + "\n")


if __name__ == "__main__":
    main()
