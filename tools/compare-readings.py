#!/usr/bin/env python3
"""compare-readings.py BRANTEL BRANTEL_EXE BRANTEL_COM PROFILE_BLOCKS: the differential
test of the readings of a DDR configuration file. Over the reduced files of the two
readings and files of tools/ddr_files.py (seed BRANTEL_COMPARE_SEED, default 28; count
BRANTEL_COMPARE_FILES, default 50;
BRANTEL_COMPARE_JOBS processes at a time, default the number of processors, at most 4), every set-up is written by the batch line of brantel
and of Brantel.com under Wine in code pages 1252 and 936 (LC_ALL=zh_CN.UTF-8), and read
through the Windows profile functions in both (PROFILE_BLOCKS, which Brantel.exe itself
matches on a sample of the set-ups). WINEPREFIX is set by the caller.

It fails when a product writes a set-up without a refusal and the block is not the one
the Windows tool writes in both code pages (a disagreement), when a refusal does not say
why, when the products refuse different set-ups, when a chosen reading (--encoding gbk,
--encoding utf-8) does not write what the Windows tool writes in that code page, or when
a refusal leaves a target changed. It prints the figures: files, set-ups, ambiguous
set-ups found, disagreements."""
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ddr_files  # noqa: E402

CP1252 = {"LC_ALL": "C"}
CP936 = {"LC_ALL": "zh_CN.UTF-8"}

# The reduced files of the readings: a UTF-8 name before LF, a UTF-8 comment before a
# header, a degree sign before LF, a ']' trail byte after a header, GBK's user-defined
# area, and GBK that happens to be valid UTF-8.
FIXTURES = [
    ("[DDR_CONFIG_0001]\nDDR_NAME=低功耗\nDDR_MODE=1\nDDR_MRS=2\n".encode(), [1]),
    ("[DDR_CONFIG_0001]\nDDR_NAME=a\n; 中\n[DDR_CONFIG_0002]\nDDR_MODE=0x10\n".encode(), [1, 2]),
    (b"[DDR_CONFIG_0001]\r\nDDR_NAME=DDR3 85\xb0\nDDR_MODE=0x10\n", [1]),
    (b"[DDR_CONFIG_0001] ; \xb0\xe5\xd7\xd3\x81\x5d\r\nDDR_NAME=\xb5\xda\xd2\xbb\r\nDDR_MODE=0x20\r\n", [1]),
    (b"[DDR_CONFIG_0001]\r\nDDR_NAME=A\xaa\xa1\xd6\xd0Z\r\nDDR_MODE=0x30\r\n", [1]),
    (b"[DDR_CONFIG_0001]\r\nDDR_NAME=\xc4\xac\xc6\xb5\r\nDDR_MODE=0x40\r\n", [1]),
]


def section(number):
    return "DDR_CONFIG_%04d" % number


def fresh_images(folder):
    with open(os.path.join(folder, "a.bin"), "wb") as f:
        f.write(b"\x55" * 4096)
    with open(os.path.join(folder, "b.bin"), "wb") as f:
        f.write(b"\xaa" * 8192)


def images(folder):
    with open(os.path.join(folder, "a.bin"), "rb") as f:
        a = f.read()
    with open(os.path.join(folder, "b.bin"), "rb") as f:
        b = f.read()
    return a, b


def run(folder, command, env=None):
    full_env = dict(os.environ, **(env or {}))

    def once():
        try:
            done = subprocess.run(command, cwd=folder, env=full_env, capture_output=True,
                                  stdin=subprocess.DEVNULL, timeout=120)
        except subprocess.TimeoutExpired:
            return 124, b""
        return done.returncode, done.stderr

    rc, err = once()
    if rc != 0 and not err and command[0] == "wine":
        # Seen under load: a Wine start that ends at once (or never), without a word from
        # the program. Run once more; a program's own failure says why.
        rc, err = once()
    return rc, err.decode("utf-8", "replace")


class Outcome:
    """One write of a set-up: exit code, block written (or None), message."""

    def __init__(self, rc, block, err):
        self.rc, self.block, self.err = rc, block, err


def write(folder, command, env=None):
    fresh_images(folder)
    before = images(folder)
    rc, err = run(folder, command, env)
    a, b = images(folder)
    if rc != 0:
        return Outcome(rc, None if (a, b) == before else "changed", err)
    block = a[16:80].hex()
    return Outcome(rc, block if b[3840:3904].hex() == block else "two blocks", err)


def check_file(index, data, numbers, tools, sample_exe):
    brantel, exe, com, probe = tools
    problems, figures = [], {"setups": 0, "ambiguous": 0, "refused_same": 0}
    folder = tempfile.mkdtemp(prefix="readings-")
    try:
        with open(os.path.join(folder, "ddr.ini"), "wb") as f:
            f.write(data)
        shutil.copy(brantel, os.path.join(folder, "brantel"))
        shutil.copy(com, os.path.join(folder, "Brantel.com"))
        names = [section(n) for n in numbers]
        # The profile functions take a name without a folder from the Windows folder.
        wine_path = "Z:" + os.path.join(folder, "ddr.ini").replace("/", "\\")
        oracle = {}
        for label, env in (("1252", CP1252), ("936", CP936)):
            # A Wine start that hangs or ends without a word (seen under load) is tried again.
            for _ in range(2):
                try:
                    done = subprocess.run(["wine", probe, wine_path] + names, cwd=folder,
                                          capture_output=True, env=dict(os.environ, **env), timeout=120)
                except subprocess.TimeoutExpired:
                    done = None
                    continue
                if done.returncode == 0 or done.stderr:
                    break
            blocks = dict(line.split() for line in done.stdout.decode().splitlines()) if done else {}
            if done is None or done.returncode != 0 or sorted(blocks) != sorted(names):
                problems.append("file %d: profile_blocks failed in %s" % (index, label))
                return problems, figures
            oracle[label] = blocks
        where = "file %d" % index
        # The set-ups each reading has (brantel wrote them with that reading chosen).
        present = {"1252": [], "936": []}
        for name in names:
            figures["setups"] += 1
            batch = "a.bin,b.bin,%s," % name
            both = (oracle["1252"][name], oracle["936"][name])
            runs = {
                "brantel": write(folder, ["./brantel", batch, "--config", "ddr.ini"]),
                "Brantel.com 1252": write(folder, ["wine", "Brantel.com", batch, "--config", "ddr.ini"], CP1252),
                "Brantel.com 936": write(folder, ["wine", "Brantel.com", batch, "--config", "ddr.ini"], CP936),
            }
            refused = set()
            for product, outcome in runs.items():
                if outcome.rc == 0:
                    if outcome.block != both[0] or outcome.block != both[1]:
                        problems.append("%s %s: %s wrote %s; the Windows tool writes %s in 1252, %s in 936"
                                        % (where, name, product, outcome.block, both[0], both[1]))
                elif outcome.rc == 1 and "reads two ways" in outcome.err:
                    refused.add(product)
                elif outcome.rc == 1 and "has no section" in outcome.err:
                    if both[0] != "00" * 64 or both[1] != "00" * 64:
                        problems.append("%s %s: %s found no section the Windows tool reads" % (where, name, product))
                else:
                    problems.append("%s %s: %s exit %d: %s" % (where, name, product, outcome.rc, outcome.err.strip()))
                if outcome.rc != 0 and outcome.block is not None:
                    problems.append("%s %s: %s refused, but a target changed" % (where, name, product))
            if refused and len(refused) != len(runs):
                problems.append("%s %s: refused by %s only" % (where, name, ", ".join(sorted(refused))))
            if "brantel" in refused:
                figures["ambiguous"] += 1
                if both[0] == both[1]:
                    figures["refused_same"] += 1
            # A chosen reading writes what the Windows tool writes in that code page, also
            # from Brantel.com in the other code page.
            chosen_runs = [("gbk", both[1], ["./brantel"], None), ("utf-8", both[0], ["./brantel"], None)]
            if refused:
                chosen_runs += [("gbk", both[1], ["wine", "Brantel.com"], CP1252),
                                ("utf-8", both[0], ["wine", "Brantel.com"], CP936)]
            for option, expected, program, env in chosen_runs:
                chosen = write(folder, program + [batch, "--config", "ddr.ini", "--encoding", option], env)
                if chosen.rc == 0 and program == ["./brantel"]:
                    present["936" if option == "gbk" else "1252"].append(name)
                if chosen.rc == 0 and chosen.block != expected:
                    problems.append("%s %s: %s --encoding %s wrote %s, the Windows tool %s"
                                    % (where, name, program[-1], option, chosen.block, expected))
                elif chosen.rc != 0 and not ("has no section" in chosen.err and expected == "00" * 64):
                    problems.append("%s %s: %s --encoding %s exit %d: %s"
                                    % (where, name, program[-1], option, chosen.rc, chosen.err.strip()))
        # Brantel.exe itself writes what the profile functions read, for a set-up the reading
        # of its code page has: for one it lacks, it writes nothing and says so in a message
        # box that waits for its user (compare-products checks that case).
        exe_runs = 0
        if sample_exe:
            shutil.copy(exe, os.path.join(folder, "Brantel.exe"))
            with open(os.path.join(folder, "BrantelCfg.ini"), "wb") as f:
                f.write(b"[BrantelCfgFile]\r\nPath=" + wine_path.encode() + b"\r\n")
            for label, env in (("1252", CP1252), ("936", CP936)):
                if not present[label]:
                    continue
                exe_name = present[label][0]
                exe_runs += 1
                outcome = write(folder, ["wine", "Brantel.exe", "a.bin,b.bin,%s," % exe_name], env)
                if outcome.rc != 0 or outcome.block != oracle[label][exe_name]:
                    problems.append("%s %s: Brantel.exe in %s wrote %s, the profile functions read %s"
                                    % (where, exe_name, label, outcome.block, oracle[label][exe_name]))
        figures["exe"] = exe_runs
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return problems, figures


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    tools = [os.path.abspath(p) for p in sys.argv[1:5]]
    seed = int(os.environ.get("BRANTEL_COMPARE_SEED", "28"))
    count = int(os.environ.get("BRANTEL_COMPARE_FILES", "50"))
    files = FIXTURES + list(ddr_files.generate(seed, count))
    jobs = max(1, min(4, int(os.environ.get("BRANTEL_COMPARE_JOBS", os.cpu_count() or 1))))
    problems, totals = [], {"setups": 0, "ambiguous": 0, "refused_same": 0, "exe": 0}
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        futures = [pool.submit(check_file, i, data, numbers, tools, i < len(FIXTURES) or i % 25 == 0)
                   for i, (data, numbers) in enumerate(files)]
        for future in futures:
            found, figures = future.result()
            problems += found
            for key in totals:
                totals[key] += figures.get(key, 0)
    for problem in problems:
        print("compare-readings: " + problem)
    print("compare-readings: %d files (seed %d), %d set-ups, %d ambiguous set-ups refused "
          "(%d of them with the same block in both code pages), %d Brantel.exe runs, "
          "%d disagreements" % (len(files), seed, totals["setups"], totals["ambiguous"],
                                totals["refused_same"], totals["exe"], len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
