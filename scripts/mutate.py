#!/usr/bin/env python3
"""Mutation runner: how many plausible one-site edits does a test binary notice?

For each mutation site in the given source files (numeric literals, comparisons,
&& / ||), write the edited file, rebuild only the test target with ninja, run
the test binary with a timeout and record the mutant as

  killed        the tests failed, crashed or hung (timeout)
  survived      the tests passed: nothing checks what this site decides
  no-compile    the edit does not build (not counted either way)

The file is always restored, also on Ctrl+C, SIGTERM or an error; a copy sits
next to it as <file>.mutate-orig while a mutant is live, so even a hard kill
leaves the original recoverable (the runner refuses to start while one exists).

Examples:
  scripts/mutate.py --build build-mut --target test_behaviour src/behaviour/pet.cpp
  scripts/mutate.py --build build-mut --target test_behaviour --sample 12 --seed 1 \\
      --json before.json src/behaviour/*.cpp
  scripts/mutate.py --build build-mut --target test_behaviour --rerun before.json --json after.json
  scripts/mutate.py --list src/behaviour/ball.cpp          # show the sites only

Sites skipped: comments, string and character literals, preprocessor lines,
numbers inside identifiers, template arguments (`array<T, 3>`) and array sizes
(`[65536]`). `<` and `>` count as comparisons only with spaces on both sides,
which keeps templates, `->`, `<<` and `>>` out.
"""

import argparse
import json
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import time

BACKUP_SUFFIX = ".mutate-orig"

NUMBER_RE = re.compile(r"(?<![\w.])((?:\d+\.\d*|\.\d+|\d+)(?:[eE][+-]?\d+)?)([fFuUlL]*)(?![\w.])")
COMPARE_RE = re.compile(r"(?<=\s)(<=|>=|==|!=|<|>)(?=\s)")
LOGIC_RE = re.compile(r"(?<=\s)(&&|\|\|)(?=\s)")

COMPARE_SWAP = {"<": "<=", "<=": "<", ">": ">=", ">=": ">", "==": "!=", "!=": "=="}
LOGIC_SWAP = {"&&": "||", "||": "&&"}


def blank_non_code(text):
    """Replaces comments, string and char literals and preprocessor lines with
    spaces, keeping every offset, so the site finders see code only."""
    out = list(text)
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == "#":
            j = text.find("\n", i)
            j = n if j < 0 else j
            for k in range(i, j):
                out[k] = " "
            i = j
            continue
        if c == "\n":
            line_start = True
            i += 1
            continue
        if not c.isspace():
            line_start = False
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            for k in range(i, j):
                out[k] = " "
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            for k in range(i, j):
                if out[k] != "\n":
                    out[k] = " "
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            end = text.find(")" + (m.group(1) if m else "") + '"', i)
            j = n if end < 0 else end + len(m.group(1) if m else "") + 2
            for k in range(i, j):
                if out[k] != "\n":
                    out[k] = " "
            i = j
        elif c in "\"'":
            # A digit separator (1'000) is not a character literal.
            if c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum():
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            for k in range(i, j):
                out[k] = " "
            i = j
        else:
            i += 1
    return "".join(out)


def mutate_number(literal, suffix):
    """One mutant per literal: 0 -> 1, 1 -> 2, other integers n -> n + 1,
    reals r -> 1.5 r (0.0 -> 1.0)."""
    is_real = any(ch in literal for ch in ".eE") and not literal.lower().startswith("0x")
    if is_real:
        value = float(literal)
        new = 1.0 if value == 0 else value * 1.5
        text = f"{new:.6g}"
        if "e" not in text and "." not in text:
            text += ".0"
        return text + suffix
    value = int(literal, 0) if literal.startswith("0x") else int(literal, 10)
    return str(value + 1) + suffix


def find_sites(path, kinds):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    code = blank_non_code(text)
    sites = []

    def line_of(offset):
        return text.count("\n", 0, offset) + 1

    if "number" in kinds:
        for m in NUMBER_RE.finditer(code):
            start, end = m.start(), m.end()
            after = code[end:end + 1]
            before = code[:start].rstrip()[-1:]
            if after == ">" or (before == "[" and code[end:].lstrip().startswith("]")):
                continue  # template argument or array size
            original = text[start:end]
            sites.append({"file": path, "kind": "number", "start": start, "end": end,
                          "line": line_of(start), "original": original,
                          "mutant": mutate_number(m.group(1), m.group(2))})
    if "compare" in kinds:
        for m in COMPARE_RE.finditer(code):
            op = m.group(1)
            sites.append({"file": path, "kind": "compare", "start": m.start(), "end": m.end(),
                          "line": line_of(m.start()), "original": op, "mutant": COMPARE_SWAP[op]})
    if "logic" in kinds:
        for m in LOGIC_RE.finditer(code):
            op = m.group(1)
            sites.append({"file": path, "kind": "logic", "start": m.start(), "end": m.end(),
                          "line": line_of(m.start()), "original": op, "mutant": LOGIC_SWAP[op]})
    sites.sort(key=lambda s: s["start"])
    return text, sites


def site_id(site):
    return f'{site["file"]}:{site["line"]}:{site["start"]}:{site["original"]}->{site["mutant"]}'


def find_binary(build, target):
    for root, _dirs, files in os.walk(build):
        if target in files and os.access(os.path.join(root, target), os.X_OK):
            return os.path.join(root, target)
    sys.exit(f"mutate: no binary {target} under {build}; build it once first")


class Restorer:
    """Holds the original text of the file being mutated and puts it back."""

    def __init__(self):
        self.path = None
        self.text = None

    def arm(self, path, text):
        self.path, self.text = path, text
        shutil.copy2(path, path + BACKUP_SUFFIX)

    def restore(self):
        if self.path is None:
            return
        with open(self.path, "w", encoding="utf-8") as f:
            f.write(self.text)
        os.remove(self.path + BACKUP_SUFFIX)
        self.path = self.text = None


def build(args):
    cmd = ["ninja", "-C", args.build, f"-j{args.jobs}", args.target]
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


def run_tests(binary, args):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    cmd = [binary, "--gtest_brief=1"]
    if args.gtest_filter:
        cmd.append(f"--gtest_filter={args.gtest_filter}")
    try:
        r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env, text=True,
                           errors="replace", timeout=args.timeout)
    except subprocess.TimeoutExpired:
        return "timeout", ["(timeout)"]
    failed = sorted({line.split("]", 1)[1].split("(")[0].strip()
                     for line in r.stdout.splitlines() if line.startswith("[  FAILED  ]")} - {""})
    if r.returncode != 0 and not failed:
        failed = [f"(exit {r.returncode})"]
    return r.returncode, failed


def parse_lines(spec):
    lo, _, hi = spec.partition("-")
    return int(lo), int(hi or lo)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("files", nargs="*", help="source files to mutate")
    p.add_argument("--build", default="build", help="ninja build directory (default: build)")
    p.add_argument("--target", default="test_behaviour", help="test binary target to rebuild and run")
    p.add_argument("--kinds", default="number,compare,logic", help="comma list of number, compare, logic")
    p.add_argument("--lines", help="only sites on these lines, e.g. 120-180")
    p.add_argument("--sample", type=int,
                   help="per file: this many of its sites (of --kinds), drawn with --seed")
    p.add_argument("--seed", type=int, default=1, help="seed for --sample (default 1)")
    p.add_argument("--limit", type=int, help="stop after this many mutants")
    p.add_argument("--rerun", help="a previous --json result: run only its survivors again")
    p.add_argument("--timeout", type=float, default=60, help="seconds per test run; a hang counts as killed")
    p.add_argument("--jobs", type=int, default=2, help="ninja -j (default 2)")
    p.add_argument("--gtest-filter", help="passed to the test binary")
    p.add_argument("--json", help="write every result to this file (for --rerun)")
    p.add_argument("--list", action="store_true", help="print the sites and stop")
    args = p.parse_args()
    kinds = set(args.kinds.split(","))

    if args.rerun:
        with open(args.rerun, encoding="utf-8") as f:
            previous = json.load(f)
        wanted = [r for r in previous["results"] if r["status"] == "survived"]
        files = sorted({r["file"] for r in wanted})
        wanted_ids = {r["id"] for r in wanted}
    else:
        files, wanted_ids = args.files, None
    if not files:
        p.error("no source files given")

    selected = []
    for path in files:
        if not args.list and os.path.exists(path + BACKUP_SUFFIX):
            sys.exit(f"mutate: {path + BACKUP_SUFFIX} exists: another run is live, or one was killed "
                     f"(then restore {path} from it)")
        _text, sites = find_sites(path, kinds)
        if args.lines:
            lo, hi = parse_lines(args.lines)
            sites = [s for s in sites if lo <= s["line"] <= hi]
        if wanted_ids is not None:
            sites = [s for s in sites if site_id(s) in wanted_ids]
        elif args.sample is not None:
            rng = random.Random(f"{args.seed}:{os.path.normpath(path)}")
            keep = set(id(s) for s in rng.sample(sites, min(args.sample, len(sites))))
            sites = [s for s in sites if id(s) in keep]
        selected.extend(sites)
    if args.limit is not None:
        selected = selected[:args.limit]

    if args.list:
        for s in selected:
            print(f'{s["file"]}:{s["line"]}: {s["kind"]:7} {s["original"]} -> {s["mutant"]}')
        print(f"{len(selected)} sites")
        return 0

    binary = find_binary(args.build, args.target)
    restorer = Restorer()

    def on_signal(signum, _frame):
        raise KeyboardInterrupt(f"signal {signum}")

    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGHUP, on_signal)

    results = []
    started = time.time()
    try:
        b = build(args)
        if b.returncode != 0:
            sys.exit("mutate: the unmutated tree does not build:\n" + b.stdout[-3000:])
        if run_tests(binary, args)[0] != 0:
            sys.exit(f"mutate: {args.target} fails without any mutation; fix that first")
        print(f"mutate: {len(selected)} mutants, target {args.target}", flush=True)

        for n, site in enumerate(selected, 1):
            path = site["file"]
            with open(path, encoding="utf-8") as f:
                text = f.read()
            t0 = time.time()
            restorer.arm(path, text)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text[:site["start"]] + site["mutant"] + text[site["end"]:])
            b = build(args)
            failed = []
            if b.returncode != 0:
                status = "no-compile"
            else:
                rc, failed = run_tests(binary, args)
                status = "survived" if rc == 0 else "killed"
            restorer.restore()
            results.append(dict(site, id=site_id(site), status=status, failed=failed,
                                seconds=round(time.time() - t0, 1)))
            by = f'  by {", ".join(failed[:3])}' if failed else ""
            print(f'[{n}/{len(selected)}] {status:10} {path}:{site["line"]}: {site["original"]} -> '
                  f'{site["mutant"]}  ({time.time() - t0:.0f}s){by}', flush=True)
    except KeyboardInterrupt as e:
        print(f"mutate: interrupted ({e}); file restored", flush=True)
    finally:
        restorer.restore()
        if args.json:
            with open(args.json, "w", encoding="utf-8") as f:
                json.dump({"target": args.target, "args": sys.argv[1:], "results": results}, f, indent=1)
        # Leave the build matching the restored sources.
        build(args)

    summarize(results, time.time() - started)
    return 0


def summarize(results, seconds):
    by_file = {}
    for r in results:
        by_file.setdefault(r["file"], {"killed": 0, "survived": 0, "no-compile": 0})[r["status"]] += 1
    print(f"\n{'file':40} killed survived no-compile")
    for path, c in sorted(by_file.items()):
        print(f'{path:40} {c["killed"]:6} {c["survived"]:8} {c["no-compile"]:10}')
    killed = sum(c["killed"] for c in by_file.values())
    survived = sum(c["survived"] for c in by_file.values())
    broken = sum(c["no-compile"] for c in by_file.values())
    print(f'{"total":40} {killed:6} {survived:8} {broken:10}   ({seconds / 60:.1f} min)')
    if killed + survived:
        print(f"score: {killed}/{killed + survived} killed ({100 * killed / (killed + survived):.0f}%)")
    survivors = [r for r in results if r["status"] == "survived"]
    if survivors:
        print("\nsurvivors:")
        for r in survivors:
            print(f'  {r["file"]}:{r["line"]}: {r["original"]} -> {r["mutant"]}')


if __name__ == "__main__":
    sys.exit(main())
