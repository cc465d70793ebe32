#!/usr/bin/env python3
"""Runs two builds of corefall-sim on the same levels and seeds and checks that they print the
same results but for their speed; prints each build's landings per second.

  scripts/sim_compare.py OLD_SIM NEW_SIM [--levels 0,2,10,22,26] [--seeds 1,2,3] [--games 2]
"""
import argparse
import json
import subprocess
import sys
import time


def run(sim, level, seed, games):
    start = time.perf_counter()
    out = subprocess.run([sim, "--level", str(level), "--seed", str(seed), "--games", str(games)],
                         check=True, capture_output=True, text=True).stdout
    seconds = time.perf_counter() - start
    lines = [json.loads(line) for line in out.splitlines() if line.strip()]
    landings = sum(line["landings"] for line in lines)
    for line in lines:
        line.pop("landings_per_second", None)
    return lines, landings, seconds


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("old")
    p.add_argument("new")
    p.add_argument("--levels", default="0,1,2,5,10,15,22,26,27")
    p.add_argument("--seeds", default="1,2,3")
    p.add_argument("--games", type=int, default=2)
    a = p.parse_args()
    differ = 0
    totals = {"old": [0, 0.0], "new": [0, 0.0]}
    for level in a.levels.split(","):
        for seed in a.seeds.split(","):
            results = {}
            for name, sim in (("old", a.old), ("new", a.new)):
                lines, landings, seconds = run(sim, level, seed, a.games)
                results[name] = lines
                totals[name][0] += landings
                totals[name][1] += seconds
            same = results["old"] == results["new"]
            differ += not same
            print(f"level {level} seed {seed}: {'same' if same else 'DIFFERENT'}")
            if not same:
                print("  old:", results["old"], "\n  new:", results["new"])
    for name in ("old", "new"):
        landings, seconds = totals[name]
        print(f"{name}: {landings} landings in {seconds:.2f} s, {landings / seconds:.0f} landings/s (process start included)")
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
