#!/usr/bin/env python3
"""Refuses a project include that the folder table of docs/architecture.md
does not allow: each folder names the folders it may include (its own always;
tests/, bench/, fuzz/ and tools/ anything). Prints each offending line and
exits 1; exits 0 when every include keeps the rules."""
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
PLATFORM = ["platform/data", "platform/widgets", "platform/rpc", "platform/reports",
            "platform/help", "platform/process"]
VRXCORE = ["services/vrx/vrx_export.h", "services/vrx/Ajusta.h", "services/vrx/EmptyString.h",
           "services/vrx/Replicate.h", "services/vrx/TDBPicture.h"]
SCREEN = ["request", "contract", "services"] + PLATFORM

# Folder (longest match wins) -> the folders or files it may include.
ALLOWED = {
    "platform/data": [],
    "platform/widgets": [],
    "platform/rpc": ["platform/data"],
    "platform/reports": ["platform/data", "platform/widgets"],
    "platform/help": [],
    "platform/process": [],
    "contract": ["platform/data", "platform/rpc"],
    "services/vrx": ["platform/data", "platform/rpc", "platform/widgets"],
    "services/dadosgerrel": ["services/vrx"] + PLATFORM,
    "request": ["contract", "platform/data"] + VRXCORE,
    "form": SCREEN,
    "report": SCREEN + ["form"],
    "shell": SCREEN + ["form"],
    "db": ["platform/data"],
    "server": ["platform/data", "platform/rpc", "platform/process", "db"],
    "server/rdmPesqConsProd": ["platform/data", "platform/rpc", "platform/process", "db",
                               "server", "contract"],
    "host": ["services/vrx", "platform/data", "platform/process", "platform/widgets", "db"],
}
# The widget-free part of services/vrx keeps to Qt and itself.
VRXCORE_SOURCES = [f[:-2] for f in VRXCORE if f.endswith(".h") and "export" not in f]
ANYTHING = ("tests/", "bench/", "fuzz/", "tools/")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(path):
    best = None
    for folder in ALLOWED:
        if path.startswith(folder + "/") and (best is None or len(folder) > len(best)):
            best = folder
    return best


def allowed(path, target, folder):
    if any(path.startswith(stem) for stem in VRXCORE_SOURCES):
        return target in VRXCORE
    own = folder + "/"
    if target.startswith(own) and not any(
            target.startswith(f + "/") for f in ALLOWED if f.startswith(own)):
        return True
    return any(target == rule or target.startswith(rule + "/") for rule in ALLOWED[folder])


def main():
    files = subprocess.run(["git", "ls-files", "*.cpp", "*.h"], cwd=ROOT, check=True,
                           capture_output=True, text=True).stdout.split()
    faults = []
    for path in files:
        if path.startswith(ANYTHING):
            continue
        folder = folder_of(path)
        if folder is None:
            faults.append(f"{path}: folder not in the table of docs/architecture.md")
            continue
        for number, line in enumerate((ROOT / path).read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match or "/" not in match.group(1):
                continue  # a generated or system header of the folder itself
            target = match.group(1)
            if not allowed(path, target, folder):
                faults.append(f"{path}:{number}: {folder}/ may not include {target}")
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print("check-includes: the include rules are in docs/architecture.md", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
