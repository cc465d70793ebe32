#!/usr/bin/env python3
"""The game's speed and memory figures, each beside the same run's figure of a peer game from
Debian where one is installed (ltris; quadrapassel when it can be installed), with ratios.

    python3 scripts/measure.py [--runs N] [--build DIR] [--no-install]

Figures drift on a shared machine; the ratios, taken in one run with the runs interleaved, are
what count. Reads `--frame-stats` JSON by key, so keys added later do no harm.
"""
import argparse
import gzip
import json
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCREEN = "1080x1920x24"
PEERS = {"ltris": "/usr/games/ltris", "quadrapassel": "/usr/games/quadrapassel"}


def log(msg):
    print(msg, file=sys.stderr, flush=True)


def installed(pkg):
    r = subprocess.run(["dpkg-query", "-W", "-f=${Status}", pkg], capture_output=True, text=True)
    return "install ok installed" in r.stdout


def install(pkgs):
    missing = [p for p in pkgs if not installed(p)]
    if not missing:
        return
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    log("installing " + " ".join(missing))
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    for p in missing:  # one at a time: a peer that cannot be installed leaves the others
        subprocess.run(sudo + ["apt-get", "install", "-y", "--no-install-recommends", p], env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class Display:
    """One Xvfb for every run, so that the games share the same X server."""

    def __init__(self):
        for n in range(90, 140):
            if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
                break
        self.name = f":{n}"
        self.proc = subprocess.Popen(["Xvfb", self.name, "-screen", "0", SCREEN, "-nolisten", "tcp"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(200):
            if os.path.exists(f"/tmp/.X11-unix/X{n}"):
                break
            time.sleep(0.02)
        time.sleep(0.2)
        # The game saves into a folder of its own for the session: a copy of the game the
        # developer has open would otherwise share the player's saves and show its notice.
        self.data = tempfile.mkdtemp(prefix="corefall-measure-")
        self.env = dict(os.environ, DISPLAY=self.name, SDL_AUDIODRIVER="dummy", COREFALL_DATA_DIR=self.data)
        self.env.pop("SDL_VIDEODRIVER", None)

    def close(self):
        self.proc.terminate()
        self.proc.wait()
        shutil.rmtree(self.data, ignore_errors=True)

    def windows(self):
        """Top-level windows: id -> (width, height)."""
        r = subprocess.run(["xwininfo", "-root", "-children"], env=self.env, capture_output=True, text=True)
        out = {}
        for line in r.stdout.splitlines():
            parts = line.split()
            if not parts or not parts[0].startswith("0x"):
                continue
            geo = [p for p in parts if "x" in p and "+" in p]
            if geo:
                w, rest = geo[-1].split("x", 1)
                h = rest.split("+", 1)[0]
                if w.isdigit() and h.isdigit():
                    out[parts[0]] = (int(w), int(h))
        return out

    def drawn(self, win):
        """Has the window anything on it but one colour?"""
        r = subprocess.run(["xwd", "-id", win, "-silent"], env=self.env, capture_output=True)
        if r.returncode != 0 or len(r.stdout) < 200:
            return False
        pixels = r.stdout[-(len(r.stdout) // 2):]  # past the header, a sample of the picture
        return len(set(pixels[::97])) > 2


def start(cmd, env):
    return subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            stdin=subprocess.DEVNULL, cwd=tempfile.gettempdir())


def stop(p):
    if p.poll() is None:
        p.terminate()
        try:
            p.wait(3)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()


def first_frame_ms(display, cmd, timeout=15):
    """From the start of the process to the first poll that finds its window drawn."""
    before = set(display.windows())
    t0 = time.monotonic()
    p = start(cmd, display.env)
    try:
        while time.monotonic() - t0 < timeout:
            for win, (w, h) in display.windows().items():
                if win not in before and w >= 100 and h >= 100 and display.drawn(win):
                    return (time.monotonic() - t0) * 1000
            time.sleep(0.002)
        return None
    finally:
        stop(p)
        time.sleep(0.2)


def rss_mb(pid, field="VmRSS:"):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field):
                return int(line.split()[1]) / 1024
    return None


def cpu_seconds(pid):
    """CPU time of every thread, in nanoseconds where the kernel keeps it (the clock ticks of
    /proc/PID/stat are 10 ms: a tenth of a percent over ten seconds, the size of the figure)."""
    try:
        total = 0
        for t in os.listdir(f"/proc/{pid}/task"):
            try:
                with open(f"/proc/{pid}/task/{t}/schedstat") as f:
                    total += int(f.read().split()[0])
            except FileNotFoundError:  # a thread that ended meanwhile
                pass
        return total / 1e9
    except (FileNotFoundError, ValueError, IndexError):
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def run_and_sample(display, cmd, settle, window, private=None):
    """RSS after `settle` seconds, and CPU share over the `window` seconds after that. With a
    `private` list, also the process's own memory then (RssAnon: without the shared libraries'
    pages, such as the 50 MB of LLVM that Mesa's software GL maps under Xvfb)."""
    p = start(cmd, display.env)
    try:
        time.sleep(settle)
        if p.poll() is not None:
            return None, None, None
        rss = rss_mb(p.pid)
        if private is not None:
            private.append(rss_mb(p.pid, "RssAnon:"))
        c0, t0 = cpu_seconds(p.pid), time.monotonic()
        time.sleep(window)
        cpu = (cpu_seconds(p.pid) - c0) / (time.monotonic() - t0) * 100
        return rss, rss_mb(p.pid), cpu
    finally:
        stop(p)


def median(xs):
    xs = [x for x in xs if x is not None]
    return statistics.median(xs) if xs else None


def last_json(text, key):
    for line in reversed(text.splitlines()):
        line = line.strip()
        if line.startswith("{") and key in line:
            try:
                return json.loads(line)
            except json.JSONDecodeError:
                pass
    return None


def fmt(v, unit):
    if v is None:
        return "n/a"
    if unit == "MiB":
        return f"{v:.3f} {unit}"  # near the 1 MiB mark, 0.995 must not read as 1.00
    if unit == "%":
        return f"{v:.2f} {unit}"  # a target of 0.3 %
    return f"{v:.1f} {unit}" if abs(v) < 100 else f"{v:.0f} {unit}"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--runs", type=int, default=5, help="interleaved runs per start-up figure")
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    ap.add_argument("--no-install", action="store_true", help="do not install the peer games")
    args = ap.parse_args()
    game = os.path.join(args.build, "corefall")
    if not os.path.exists(game):
        sys.exit(f"measure: {game} is missing (make build-release)")
    if not args.no_install:
        install(["x11-utils", "x11-apps", "xvfb", "ltris", "quadrapassel"])
    for tool in ("Xvfb", "xwininfo", "xwd"):
        if not shutil.which(tool):
            sys.exit(f"measure: {tool} is missing (x11-utils, x11-apps, xvfb)")
    peers = {n: p for n, p in PEERS.items() if os.path.exists(p)}
    rows = []  # (figure, ours, peer name, peer value, unit, target)

    display = Display()
    try:
        # First drawn frame: the game as it starts (its renderer chosen for the machine), then each
        # renderer asked for by name, and each peer, in turn, run after run.
        log("first drawn frame ...")
        variants = {"corefall": [game], "corefall --renderer gl": [game, "--renderer", "gl"],
                    "corefall --renderer software": [game, "--renderer", "software"]}
        starts = {n: [] for n in variants}
        starts["lp1"] = []
        starts.update({n: [] for n in peers})
        # Under Xvfb GL is Mesa's software GL, which starts a thread a core; the peers draw
        # without GL. The same run with one such thread shows what that costs.
        lp1 = dict(display.env, LP_NUM_THREADS="1")
        for _ in range(args.runs):
            for n, cmd in variants.items():
                starts[n].append(first_frame_ms(display, cmd))
            env, display.env = display.env, lp1
            starts["lp1"].append(first_frame_ms(display, [game, "--renderer", "gl"]))
            display.env = env
            for n, path in peers.items():
                starts[n].append(first_frame_ms(display, [path]))
        ltris = median(starts.get("ltris", []))
        rows.append(("first drawn frame after start", median(starts["corefall"]), "ltris", ltris, "ms",
                     "no slower than ltris"))
        for n in peers:
            if n != "ltris":
                rows.append(("first drawn frame after start", median(starts["corefall"]), n, median(starts[n]),
                             "ms", ""))
        for n in variants:
            if n != "corefall":
                rows.append(("first drawn frame, " + n.split(" ", 1)[1], median(starts[n]), "ltris", ltris, "ms",
                             "(for comparison)"))
        rows.append(("first drawn frame, --renderer gl, one GL thread", median(starts["lp1"]), "ltris", ltris, "ms",
                     "(LP_NUM_THREADS=1, for comparison)"))

        # Memory on the main screen, and after some music has played (the dummy sound device
        # plays in real time, as a sound card would).
        log("memory ...")
        own, peer_own = [], []
        rss, rss_later, _ = run_and_sample(display, [game], 3, 12, own)
        peer_rss = run_and_sample(display, [peers["ltris"]], 3, 1, peer_own)[0] if "ltris" in peers else None
        rows.append(("RSS on the main screen", rss, "ltris", peer_rss, "MB", "under 40 MB"))
        rows.append(("  of it the process's own (RssAnon)", median(own), "ltris", median(peer_own), "MB", ""))
        rows.append(("RSS after 15 s of music", rss_later, "corefall at 3 s", rss, "MB", "flat while music plays"))
        for n, cmd in variants.items():
            if n == "corefall":
                continue
            v_own = []
            v_rss = run_and_sample(display, cmd, 3, 1, v_own)[0]
            rows.append(("RSS on the main screen, " + n.split(" ", 1)[1], v_rss, "ltris", peer_rss, "MB",
                         "(for comparison)"))
            rows.append(("  of it the process's own (RssAnon)", median(v_own), "ltris", median(peer_own), "MB", ""))

        # CPU while paused in a level, as the game starts and on each renderer, beside the peers
        # idle at their start screens; the runs interleaved, medians.
        log("CPU while paused ...")
        variants = (("", []), (", --renderer gl", ["--renderer", "gl"]),
                    (", --renderer software", ["--renderer", "software"]))
        paused = {name: [] for name, _ in variants}
        peer_idle = {n: [] for n in ("quadrapassel", "ltris") if n in peers}
        for _ in range(max(1, args.runs // 2)):
            for name, flags in variants:
                paused[name].append(run_and_sample(display, [game, "--level", "3", "--debug-state", "paused"] + flags,
                                                   3, 10)[2])
            for n in peer_idle:
                peer_idle[n].append(run_and_sample(display, [peers[n]], 3, 10)[2])
        for name, _ in variants:
            for n, values in peer_idle.items():
                rows.append(("CPU while paused in a level" + name, median(paused[name]), n + " idle", median(values),
                             "%", "under 0.3 %"))
            if not peer_idle:
                rows.append(("CPU while paused in a level" + name, median(paused[name]), "-", None, "%", "under 0.3 %"))

        # The software renderer on a busy zone-8 level, played by the bot, beside the same run
        # through GL (under Xvfb, Mesa's software GL: a thread a core).
        log("busy level, software renderer and GL ...")
        busy = {}
        for mode in ("software", "gl"):
            r = subprocess.run([game, "--renderer", mode, "--windowed", "1080x1920", "--level", "8", "--debug-state",
                                "busy", "--autoplay", "--frames", "900", "--frame-stats", "--seed", "1"],
                               env=display.env, capture_output=True, text=True, timeout=600)
            busy[mode] = last_json(r.stdout + r.stderr, "p99_ms") or {}
        sw, gl = busy["software"], busy["gl"]
        rows.append(("software renderer, busy zone-8 level, p99 frame", sw.get("p99_ms"), "GL renderer",
                     gl.get("p99_ms"), "ms", "under 8.3 ms"))
        rows.append(("software renderer, busy zone-8 level, median frame", sw.get("median_ms"), "GL renderer",
                     gl.get("median_ms"), "ms", "-"))
        rows.append(("software renderer, busy zone-8 level, CPU", sw.get("cpu_ms_per_s"), "GL renderer",
                     gl.get("cpu_ms_per_s"), "ms/s", "one core at most"))
    finally:
        display.close()

    # The slowest collapse search known, whole and as the compression runs it (a slice a frame).
    log("collapse planning ...")
    bench = os.path.join(args.build, "corefall-bench")
    if os.path.exists(bench):
        r = subprocess.run([bench, "--benchmark_filter=BM_CollapsePlanning(Worst|Chunks/(0/0|4/16)/)", "--benchmark_format=json"],
                           capture_output=True, text=True, timeout=600)
        try:
            found = {b["name"]: b for b in json.loads(r.stdout)["benchmarks"]}
        except (json.JSONDecodeError, KeyError):
            found = {}
        whole = found.get("BM_CollapsePlanningWorst", {}).get("real_time")
        rows.append(("worst collapse planning (whole search)", whole / 1000 if whole else None, "-", None, "ms",
                     "under 0.5 ms"))
        for name, b in found.items():
            if name.startswith("BM_CollapsePlanningWorstSlice"):
                rows.append(("worst collapse planning, slowest frame's slice", b["real_time"] / 1000, "-", None,
                             "ms", "no frame over budget"))
        # The same kind of search with its options scored in 16 runs on four worker threads (wall
        # time, then the process's CPU time), beside one thread.
        one = found.get("BM_CollapsePlanningChunks/0/0/process_time/real_time", {})
        four = found.get("BM_CollapsePlanningChunks/4/16/process_time/real_time", {})
        if one and four:
            rows.append(("collapse planning (seed 673) on 4 threads", four["real_time"] / 1000, "one thread",
                         one["real_time"] / 1000, "ms", "-"))
            rows.append(("  its CPU time", four["cpu_time"] / 1000, "one thread", one["cpu_time"] / 1000, "ms", "-"))

    # The simulator on one core.
    log("simulator ...")
    sim = os.path.join(args.build, "corefall-sim")
    if os.path.exists(sim):
        # 200 games (about a second) so that the figure holds still; the CPU time per landing
        # beside it is the one the wall-time figure drifts from on a busy machine.
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        r = subprocess.run(["taskset", "-c", "0", sim, "--level", "8", "--games", "200", "--seed", "1"],
                           capture_output=True, text=True, timeout=900)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        rec = last_json(r.stdout, "landings_per_second") or {}
        rows.append(("simulator", rec.get("landings_per_second"), "-", None, "landings/s", "at least 5,000"))
        cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
        landings = rec.get("landings")
        rows.append(("  its CPU time per landing (start-up included)", cpu * 1e6 / landings if landings else None,
                     "-", None, "us", "under 200 us"))

    # The browser page, when it has been built (make web).
    page = os.path.join(ROOT, "build", "web")
    files = [os.path.join(page, f) for f in ("index.html", "corefall.js", "corefall.wasm")]
    size = None
    if all(os.path.exists(f) for f in files):
        # Every file of the page, the offline app's manifest, worker and icons too.
        files = [os.path.join(page, f) for f in sorted(os.listdir(page)) if os.path.isfile(os.path.join(page, f))]
        size = sum(len(gzip.compress(open(f, "rb").read(), 9)) for f in files) / (1 << 20)
    rows.append(("browser page, gzip", size, "-", None, "MiB", "under 1 MiB"))
    first = os.path.join(ROOT, "build", "web-test", "first-frame.json")
    if os.path.exists(first):
        with open(first) as f:
            ff = json.load(f)
        # Medians of several fresh loads of each, interleaved, in the same browser (web/test.mjs).
        rows.append((f"browser first game frame (median of {ff.get('rounds', 1)} loads)", ff.get("game_ms"),
                     "blank page", ff.get("blank_ms"), "ms", "no slower than the web peer"))
        if ff.get("floor_ms") is not None:
            # The same page whose module only opens the game's window and clears one frame.
            rows.append(("  the same beside the floor (the page clearing a frame)", ff.get("game_ms"),
                         "floor page", ff.get("floor_ms"), "ms", "-"))

    print(f"{'figure':<50} {'corefall':>14}   {'peer':<18} {'peer value':>12} {'ratio':>7}   target")
    for fig, ours, peer, theirs, unit, target in rows:
        ratio = f"{ours / theirs:.2f}" if ours is not None and theirs else "-"
        print(f"{fig:<50} {fmt(ours, unit):>14}   {peer:<18} {fmt(theirs, unit) if peer != '-' else '-':>12} "
              f"{ratio:>7}   {target}")


if __name__ == "__main__":
    main()
