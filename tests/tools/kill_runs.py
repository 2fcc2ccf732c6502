#!/usr/bin/env python3
"""Kills each file tool of the command line with SIGKILL at random moments and checks what is
left: every original is whole (its old bytes, or for a tool that rewrites it in place, the bytes
a complete run gives), and every file under a final name in the folder is a complete output,
byte for byte what an uninterrupted run writes there. Temporary files of a killed run are
hidden (".kalvo-XXXXXX") and are taken away by the next run; they are counted, not refused.

Usage: kill_runs.py KALVO KALVO_SYNTH [KILLS_PER_TOOL]   (KILLS_PER_TOOL defaults to 30)
"""

import filecmp
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

KALVO, SYNTH = sys.argv[1], sys.argv[2]
KILLS = int(sys.argv[3]) if len(sys.argv) > 3 else int(os.environ.get("KALVO_KILLS", "30"))

# (name, arguments after the folder). The reference time of the folder is 2024/100 10:00.
TOOLS = [
    ("cut", ["cut", "{folder}", "--start", "2024-04-09T10:00:20", "--end", "2024-04-09T10:02:40"]),
    ("cut --overwrite", ["cut", "{folder}", "--from", "30", "--to", "150", "--overwrite"]),
    ("convert text", ["convert", "{folder}", "--to", "text"]),
    ("convert big-endian", ["convert", "{folder}", "--to", "big-endian"]),
    ("convert big-endian --overwrite", ["convert", "{folder}", "--to", "big-endian", "--overwrite"]),
    ("merge", ["merge", "{folder}"]),
    ("header --set", ["header", "{first}", "--set", "stla=12.5", "kuser0=KILLED"]),
    ("normalise", ["normalise", "{folder}"]),
]


def make_pristine(root):
    """A folder as a user has it: little- and big-endian recordings, two overlapping pieces."""
    folder = os.path.join(root, "pristine")
    os.makedirs(folder)
    for station in ("KA1", "KA2", "KA3"):
        for component in ("Z", "N", "E"):
            order = "big" if (station, component) == ("KA2", "N") else "little"
            subprocess.run([SYNTH, "--station", station, "--component", component,
                            "--duration", "600", "--order", order,
                            os.path.join(folder, f"{station}.{component}.SAC")],
                           check=True, stdout=subprocess.DEVNULL)
    subprocess.run([SYNTH, "--station", "KA4", "--split", "300:20", "--duration", "600",
                    os.path.join(folder, "KA4.Z.SAC")], check=True, stdout=subprocess.DEVNULL)
    return folder


def files_of(folder):
    """Every regular file below `folder` by relative path; hidden temporary files apart."""
    files, temporary = {}, []
    for where, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(where, name)
            relative = os.path.relpath(path, folder)
            if name.startswith(".kalvo-"):
                temporary.append(relative)
            elif os.path.isfile(path) and not os.path.islink(path):
                files[relative] = path
    return files, temporary


def run(tool, folder):
    first = os.path.join(folder, "KA1.Z.SAC")
    args = [a.format(folder=folder, first=first) for a in tool[1]]
    return subprocess.Popen([KALVO] + args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def fresh_copy(source, target):
    if os.path.exists(target):
        shutil.rmtree(target)
    shutil.copytree(source, target, symlinks=True)


def check_tool(tool, pristine, root, failures):
    reference = os.path.join(root, "reference")
    fresh_copy(pristine, reference)
    started = time.monotonic()
    if run(tool, reference).wait() not in (0, 1):
        failures.append(f"{tool[0]}: the uninterrupted run failed")
        return 0
    duration = time.monotonic() - started
    finished, _ = files_of(reference)
    before, _ = files_of(pristine)

    work = os.path.join(root, "work")
    mid_run = 0
    for kill in range(KILLS):
        fresh_copy(pristine, work)
        process = run(tool, work)
        time.sleep(random.uniform(0.0, duration * 1.1))
        if process.poll() is None:
            mid_run += 1
        process.send_signal(signal.SIGKILL)
        process.wait()
        left, _ = files_of(work)
        for relative, path in left.items():
            # Either as it was before the run, or as a complete run leaves it.
            same_as = [p for p in (before.get(relative), finished.get(relative)) if p]
            if not any(filecmp.cmp(path, p, shallow=False) for p in same_as):
                what = "an original" if relative in before else "an output"
                failures.append(f"{tool[0]}, kill {kill + 1}: {what} is not whole: {relative}")
        for relative in before:
            if relative not in left:
                failures.append(f"{tool[0]}, kill {kill + 1}: an original is gone: {relative}")
    return mid_run


def main():
    random.seed(os.environ.get("KALVO_KILL_SEED", "kalvo"))
    failures = []
    with tempfile.TemporaryDirectory(prefix="kalvo-kill-") as root:
        # The runs' error log stays in the folder of the test.
        os.environ["KALVO_LOG_DIR"] = root
        pristine = make_pristine(root)
        # The folder as browsing leaves it, so that the tools' own load changes nothing.
        normalised = os.path.join(root, "normalised")
        fresh_copy(pristine, normalised)
        subprocess.run([KALVO, "normalise", normalised], stdout=subprocess.DEVNULL, check=True)
        for tool in TOOLS:
            start_from = pristine if tool[0] == "normalise" else normalised
            mid_run = check_tool(tool, start_from, root, failures)
            print(f"{tool[0]}: {KILLS} kills, {mid_run} while it ran")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
