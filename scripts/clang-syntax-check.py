#!/usr/bin/env python3
"""Compiles every source of a clang build for syntax only, in parallel.

    scripts/clang-syntax-check.py <build dir> [jobs]

The build dir is configured with clang (scripts/clang-check.sh); its
precompiled headers must be built already. Prints each failing source's
errors and exits non-zero if any source fails.
"""
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys


def syntax_only(entry):
    words = shlex.split(entry["command"])
    command = []
    skip = False
    for word in words:
        if skip:
            skip = False
        elif word == "-o":
            skip = True
        elif word != "-c":
            command.append(word)
    command += ["-fsyntax-only", "-ferror-limit=0"]
    result = subprocess.run(command, cwd=entry["directory"], capture_output=True, text=True)
    return entry["file"], result.returncode, result.stderr


def main():
    build_dir = sys.argv[1]
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else os.cpu_count()
    with open(os.path.join(build_dir, "compile_commands.json")) as file:
        entries = json.load(file)
    # The precompiled headers are built, not checked.
    sources = [entry for entry in entries if "cmake_pch" not in entry["file"]]
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for source, returncode, errors in pool.map(syntax_only, sources):
            if returncode != 0:
                failed += 1
                print(f"clang rejects {source}:\n{errors}", file=sys.stderr)
    print(f"{len(sources) - failed} of {len(sources)} sources compile with clang")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
