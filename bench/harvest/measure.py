#!/usr/bin/python3
"""Runs the harvest benchmarks and prints one line per figure:

    NAME: VALUE UNIT (target OP VALUE) ok|MISS
    NAME: VALUE UNIT (no target)

then the ratios. Every process is measured on its own (wall time, user+sys
CPU, peak RSS from wait4); the demo site runs as a separate process, so its
CPU is not counted against the harvest. Comparisons are ratios taken within
one run.

    measure.py --build DIR [--quick] [--skip-peer] [--json FILE]

DIR holds the Release build (src/app/lanyi-harvester, bench/...). Uses only
the standard library; the peer needs Debian's python3-scrapy.
"""

import argparse
import csv
import json
import os
import select
import signal
import subprocess
import sys
import tempfile
import time
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent
SPIDER = HERE.parent / "peer" / "directory_spider.py"
KEYWORD = "led"
REGION = "广东省:广州市"
THREADS = 50
PER_PAGE = 20


class Figures:
    """Collects the printed lines; `missed` counts the targets not met."""

    def __init__(self):
        self.lines = []
        self.missed = 0
        self.data = {}

    def add(self, name, value, unit, op, target, digits=3, unfinished=False):
        """unfinished: the run was ended at its limit, so the figure misses."""
        ok = {"<": value < target, "<=": value <= target, ">": value > target,
              ">=": value >= target}[op] and not unfinished
        self.missed += 0 if ok else 1
        line = "%s: %.*f %s (target %s %s) %s" % (
            name, digits, value, unit, op, _fmt(target, digits),
            "ok" if ok else "MISS (unfinished)" if unfinished else "MISS")
        self.lines.append(line)
        self.data[name] = {"value": value, "unit": unit, "op": op, "target": target, "ok": ok}
        print(line, flush=True)

    def show(self, name, value, unit, digits=3):
        """A figure printed for reference, with no target to meet."""
        line = "%s: %.*f %s (no target)" % (name, digits, value, unit)
        self.lines.append(line)
        self.data[name] = {"value": value, "unit": unit, "op": None, "target": None, "ok": None}
        print(line, flush=True)

    def note(self, text):
        print("# " + text, flush=True)


def _fmt(value, digits):
    if not isinstance(value, float):
        return str(value)
    text = "%.*f" % (digits, value)
    return text.rstrip("0").rstrip(".") if "." in text else text


def block_plan(items, workers):
    """The distributor's split: the largest block one worker runs in order."""
    workers = min(workers, items)
    main = workers
    if items % main:
        main = workers - 1
    if main == 0:
        return items
    chunk = items // main
    tail = items % main
    return max(chunk, tail)


def floor_seconds(companies, rows, latency_ms, threads=THREADS):
    """One search query, each worker's pages at two fetches each, each
    worker's rows at one fetch each, all at the set latency."""
    pages = max(1, -(-companies // PER_PAGE))
    fetches = 1 + 2 * block_plan(pages, threads) + block_plan(rows, threads)
    return fetches * latency_ms / 1000.0


class Measured:
    def __init__(self, wall, cpu, rss_kb, status, output, timed_out):
        self.wall, self.cpu, self.rss_kb, self.status, self.output = wall, cpu, rss_kb, status, output
        self.timed_out = timed_out


def _wait_for_exit(pid, deadline):
    """True once the process has ended (not yet reaped), False at the
    deadline. A process descriptor wakes us the moment it ends; without one,
    polling every 2 ms would add up to 2 ms to a wall time."""
    try:
        pidfd = os.pidfd_open(pid)
    except (AttributeError, OSError):
        pidfd = None
    if pidfd is not None:
        try:
            watch = select.poll()
            watch.register(pidfd, select.POLLIN)
            while True:
                left = deadline - time.monotonic()
                if left <= 0:
                    return False
                if watch.poll(left * 1000):
                    return True
        finally:
            os.close(pidfd)
    while time.monotonic() < deadline:
        if os.waitid(os.P_PID, pid, os.WEXITED | os.WNOHANG | os.WNOWAIT) is not None:
            return True
        time.sleep(0.002)
    return False


def run_measured(argv, env=None, timeout=1800):
    """Runs argv to its end; wall time, its own user+sys CPU, peak RSS."""
    out = tempfile.TemporaryFile()
    started = time.monotonic()
    child = subprocess.Popen(argv, stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                             env=env)
    timed_out = not _wait_for_exit(child.pid, started + timeout)
    if timed_out:
        child.kill()
    pid, status, usage = os.wait4(child.pid, 0)
    wall = time.monotonic() - started
    child.returncode = os.waitstatus_to_exitcode(status)
    out.seek(0)
    text = out.read().decode("utf-8", "replace")
    return Measured(wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss, child.returncode, text,
                    timed_out)


class DemoSite:
    """The demo site as its own process on 127.0.0.1."""

    def __init__(self, program, companies, latency_ms, extra=()):
        self.process = subprocess.Popen(
            [program, "--demo-site", "--port", "0", "--companies", str(companies),
             "--latency-ms", str(latency_ms)] + list(extra),
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        line = self.process.stdout.readline().decode()
        if not line.startswith("listening on 127.0.0.1:"):
            self.process.kill()
            raise RuntimeError("demo site did not start: " + line)
        self.proxy = line.split()[-1]

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def harvest(program, proxy, out_csv, limit=1800, extra=()):
    """A headless harvest; one that outlasts `limit` seconds is ended and
    comes back with timed_out set."""
    argv = [program, "--headless", "--keyword", KEYWORD, "--region", REGION, "--require", "mobile",
            "--threads", str(THREADS), "--proxy", proxy, "--out", out_csv] + list(extra)
    m = run_measured(argv, timeout=limit)
    if m.status != 0 and not m.timed_out:
        raise RuntimeError("harvest failed (%d): %s" % (m.status, m.output[-2000:]))
    return m


def peer(proxy, out_csv, tuned):
    argv = ["/usr/bin/python3", str(SPIDER), "--proxy", proxy, "--out", out_csv,
            "--concurrency", str(THREADS), "--keyword", KEYWORD, "--region", REGION,
            "--require", "mobile"]
    if tuned:
        argv.append("--tuned")
    m = run_measured(argv)
    if m.status != 0:
        raise RuntimeError("peer failed (%d): %s" % (m.status, m.output[-2000:]))
    return m


def read_our_rows(path):
    with open(path, encoding="gbk", newline="") as f:
        rows = list(csv.reader(f))[1:]
    return {r[1]: tuple(r[2:]) for r in rows}


def read_peer_rows(path):
    keys = ("name", "contact", "mobile", "telephone", "fax", "email", "qq", "address")
    with open(path, encoding="gbk", newline="") as f:
        return {r["id"]: tuple(r[k] for k in keys) for r in csv.DictReader(f)}


def bench_json(program, pattern):
    run = subprocess.run([program, "--benchmark_filter=" + pattern, "--benchmark_format=json"],
                         capture_output=True, text=True, check=True)
    return {b["name"]: b for b in json.loads(run.stdout)["benchmarks"]}


def to_seconds(b, key):
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
    return b[key] * scale


# --- the figures -----------------------------------------------------------

def throughput_against_floor(fig, program, work, companies, latency_ms, ratios, most_over_floor=None):
    """The median of three harvests against the floor, held to
    `most_over_floor` times it when given (a small harvest is mostly the
    process's start and exit, and is shown without a target)."""
    with DemoSite(program, companies, latency_ms) as site:
        harvest(program, site.proxy, str(work / "warm.csv"))  # page cache, first connections
        runs = [harvest(program, site.proxy, str(work / "floor.csv")) for _ in range(3)]
    rows = companies  # every company is listed; the contact phase visits each row
    floor = floor_seconds(companies, rows, latency_ms)
    median = sorted(r.wall for r in runs)[1]
    fig.note("harvest %d companies, L = %d ms, %d threads: %s s (median of 3), floor %.3f s"
             % (companies, latency_ms, THREADS, ", ".join("%.3f" % r.wall for r in runs), floor))
    tag = "l%d.%d" % (latency_ms, companies)
    if most_over_floor is None:
        fig.show("harvest.%s.time" % tag, median, "s")
    else:
        fig.add("harvest.%s.time" % tag, median, "s", "<=", round(floor * most_over_floor, 3))
    fig.add("harvest.%s.floor" % tag, floor, "s", ">", 0.0)
    ratios.append(("harvest_over_floor.%s" % tag, median / floor, "x", "<=" if most_over_floor else None,
                   most_over_floor))


def batch_against_floor(fig, program, work, ratios, tasks=20, companies=1000, latency_ms=20,
                        most_over_floor=1.2):
    """A batch of `tasks` searches of `companies` companies each (one keyword
    in as many cities, so no company twice), run one after the other: its
    time against the sum of the searches' floors. What it adds is the gaps
    between the searches."""
    listed = subprocess.run([program, "--list-regions", "广东省"], capture_output=True, text=True, check=True)
    regions = listed.stdout.split()[:tasks]
    searches = work / "searches.txt"
    searches.write_text("".join("%s\t%s\n" % (KEYWORD, region) for region in regions), encoding="utf-8")
    out = str(work / "batch.csv")
    argv = [program, "--headless", "--batch", str(searches), "--require", "mobile", "--threads", str(THREADS),
            "--out", out]
    with DemoSite(program, companies, latency_ms) as site:
        runs = []
        for _ in range(4):  # the first warms the page cache and the connections
            m = run_measured(argv + ["--proxy", site.proxy])
            if m.status != 0:
                raise RuntimeError("batch failed (%d): %s" % (m.status, m.output[-2000:]))
            runs.append(m)
    runs = runs[1:]
    floor = len(regions) * floor_seconds(companies, companies, latency_ms)
    median = sorted(r.wall for r in runs)[1]
    fig.note("batch of %d searches of %d companies, L = %d ms, %d threads: %s s (median of 3), "
             "sum of their floors %.3f s" % (len(regions), companies, latency_ms, THREADS,
                                             ", ".join("%.3f" % r.wall for r in runs), floor))
    tag = "l%d.%dx%d" % (latency_ms, len(regions), companies)
    fig.add("batch.%s.time" % tag, median, "s", "<=", round(floor * most_over_floor, 3))
    fig.add("batch.%s.floor" % tag, floor, "s", ">", 0.0)
    ratios.append(("batch_over_floor.%s" % tag, median / floor, "x", "<=", most_over_floor))


def against_peer(fig, program, work, companies, latency_ms, ratios):
    with DemoSite(program, companies, latency_ms) as site:
        ours = harvest(program, site.proxy, str(work / "ours.csv"))
        default = peer(site.proxy, str(work / "peer_default.csv"), tuned=False)
        tuned = peer(site.proxy, str(work / "peer_tuned.csv"), tuned=True)
        ours_again = harvest(program, site.proxy, str(work / "ours.csv"))
    ours_rows = read_our_rows(work / "ours.csv")
    same = all(read_peer_rows(work / f) == ours_rows for f in ("peer_default.csv", "peer_tuned.csv"))
    fig.note("L = %d ms, %d companies: peer rows %s ours (%d rows)"
             % (latency_ms, companies, "identical to" if same else "DIFFER from", len(ours_rows)))
    if not same:
        fig.missed += 1
    k = companies / 1000.0
    wall = min(ours.wall, ours_again.wall)
    cpu = min(ours.cpu, ours_again.cpu)
    tag = "l%d.%d" % (latency_ms, companies)
    fig.add("vs_peer.%s.harvest.time" % tag, wall, "s", "<", min(default.wall, tuned.wall))
    # The CPU target (0.1 s per 1,000 companies) is the one at L = 0, where the
    # harvest runs flat out; at L = 20 ms every request also costs the wake-ups
    # of a mostly idle process, and the figure is held against the tuned peer.
    fig.add("vs_peer.%s.harvest.cpu_per_1000" % tag, cpu / k, "s", "<",
            0.1 if latency_ms == 0 else round(tuned.cpu / k, 3))
    fig.add("vs_peer.%s.peer_default.time" % tag, default.wall, "s", ">", round(wall, 3))
    fig.add("vs_peer.%s.peer_default.cpu_per_1000" % tag, default.cpu / k, "s", ">", round(cpu / k, 3))
    fig.add("vs_peer.%s.peer_tuned.time" % tag, tuned.wall, "s", ">", round(wall, 3))
    fig.add("vs_peer.%s.peer_tuned.cpu_per_1000" % tag, tuned.cpu / k, "s", ">", round(cpu / k, 3))
    need = 10.0 if latency_ms == 0 else 1.0
    ratios.append(("speedup_vs_peer_default.%s" % tag, default.wall / wall, "x", ">", 1.0))
    ratios.append(("speedup_vs_peer_tuned.%s" % tag, tuned.wall / wall, "x", ">=" if need > 1 else ">", need))
    ratios.append(("cpu_ratio_peer_tuned_over_ours.%s" % tag, tuned.cpu / cpu, "x", ">", 1.0))


def journal_cost(fig, program, work, companies, ratios, repetitions=3):
    """The CPU a harvest's journal costs at L = 0: harvests with and without
    it, taken in turn on one demo site, the least CPU of each compared."""
    with_journal, without = [], []
    with DemoSite(program, companies, 0) as site:
        harvest(program, site.proxy, str(work / "warm.csv"), extra=["--no-journal"])
        for _ in range(repetitions):
            without.append(harvest(program, site.proxy, str(work / "plain.csv"), extra=["--no-journal"]))
            with_journal.append(harvest(program, site.proxy, str(work / "journal.csv")))
    if read_our_rows(work / "plain.csv") != read_our_rows(work / "journal.csv"):
        fig.note("journal: the rows DIFFER with and without the journal")
        fig.missed += 1
    plain_cpu = min(m.cpu for m in without)
    journal_cpu = min(m.cpu for m in with_journal)
    fig.note("journal, L = 0, %d companies: CPU %s s without, %s s with"
             % (companies, ", ".join("%.3f" % m.cpu for m in without),
                ", ".join("%.3f" % m.cpu for m in with_journal)))
    tag = "l0.%d" % companies
    fig.show("journal.%s.cpu_without" % tag, plain_cpu, "s")
    fig.show("journal.%s.cpu_with" % tag, journal_cpu, "s")
    ratios.append(("journal_cpu_cost.%s" % tag, journal_cpu / plain_cpu, "x", "<=", 1.05))


def known_memory(fig, program, work, megabytes=200):
    """A harvest given a --known export of `megabytes` MB (the columns of
    ours, about a million companies): its peak memory."""
    known = work / "known-big.csv"
    row = ",k%07d,某某电子科技有限公司," + "联系人,13800000000,020-87654321,020-87654322,a@b.test,123456," + "广东省广州市天河区某某路某某号" * 3 + "\r\n"
    with open(known, "wb") as f:
        f.write("序,ID,公司名,联系人,手机,电话,传真,邮箱,QQ,地址\r\n".encode("gbk"))
        written, n = 0, 0
        while written < megabytes * 1000000:
            chunk = "".join(str(i + 1) + row % i for i in range(n, n + 10000)).encode("gbk")
            f.write(chunk)
            written += len(chunk)
            n += 10000
    with DemoSite(program, 200, 0) as site:
        m = harvest(program, site.proxy, str(work / "known-run.csv"), extra=["--known", str(known)])
    fig.note("--known of %.0f MB, %d companies" % (known.stat().st_size / 1e6, n))
    fig.add("known.%dmb.peak_rss" % megabytes, m.rss_kb / 1024.0, "MB", "<", 400.0, 1)
    known.unlink()


def flood_memory(fig, program, work, threads=50, limit=600):
    """A harvest whose every result page carries a flood of block separators
    (31 MB): its peak memory at `threads` workers."""
    flood = ["--fault-block-flood", "1", "--hostile-bytes", str(31 << 20)]
    with DemoSite(program, 2000, 0, flood) as site:
        argv = [program, "--headless", "--keyword", KEYWORD, "--region", REGION, "--threads", str(threads),
                "--proxy", site.proxy, "--no-journal", "--out", str(work / "flood.csv")]
        m = run_measured(argv, timeout=limit)
    fig.note("separator floods at %d threads: status %d, %.1f s" % (threads, m.status, m.wall))
    fig.add("flood.threads%d.peak_rss" % threads, m.rss_kb / 1024.0, "MB", "<", 1024.0, 1,
            unfinished=m.timed_out)


def scale(fig, program, work, companies, l0_wall_per_company, limit):
    with DemoSite(program, companies, 0) as site:
        m = harvest(program, site.proxy, str(work / "scale.csv"), limit)
    k = companies / 1000.0
    if m.timed_out:
        fig.note("harvest of %d companies ended at the %d s limit: time and CPU are lower bounds"
                 % (companies, limit))
    fig.add("harvest.l0.%d.time" % companies, m.wall, "s", "<",
            round(1.5 * l0_wall_per_company * companies, 2) if l0_wall_per_company else 600.0,
            unfinished=m.timed_out)
    fig.add("harvest.l0.%d.cpu" % companies, m.cpu, "s", "<", round(0.1 * k, 2), unfinished=m.timed_out)
    fig.add("harvest.l0.%d.peak_rss" % companies, m.rss_kb / 1024.0, "MB", "<", 250.0, 1,
            unfinished=m.timed_out)


def gui_stall(fig, build, program, companies, limit):
    gui = build / "bench" / "gui" / "gui_stall_bench"
    with DemoSite(program, companies, 0) as site:
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        m = run_measured([str(gui), "--proxy", site.proxy, "--threads", str(THREADS),
                          "--keyword", KEYWORD, "--region", REGION, "--limit-s", str(limit)],
                         env=env, timeout=limit + 120)
    values = dict(line.split(": ", 1) for line in m.output.splitlines() if ": " in line)
    if "longest_stall_ms" not in values:
        raise RuntimeError("gui bench failed (%d): %s" % (m.status, m.output[-2000:]))
    fig.note("window harvest of %d companies: %s rows, %s heartbeats, %.2f s%s"
             % (companies, values.get("rows"), values.get("heartbeats"), m.wall,
                "" if values.get("finished") == "yes" else ", ended at the %d s limit" % limit))
    fig.note("its longest stall: %s ms, of which %s ms on the CPU and %s ms waiting for one"
             % (values.get("longest_stall_ms"), values.get("longest_stall_cpu_ms"),
                values.get("longest_stall_waiting_for_cpu_ms")))
    unfinished = values.get("finished") != "yes"
    # The control: the same window idle for as long. Its longest gap is the
    # machine's own (on a shared virtual machine the host can take a CPU
    # away for tens of milliseconds), which no work of the window causes.
    idle = run_measured([str(gui), "--idle-s", str(max(1, round(m.wall)))], env=env, timeout=limit + 120)
    idle_values = dict(line.split(": ", 1) for line in idle.output.splitlines() if ": " in line)
    if "longest_stall_ms" not in idle_values:
        raise RuntimeError("idle gui bench failed (%d): %s" % (idle.status, idle.output[-2000:]))
    fig.note("control, the same window idle for %s s: longest stall %s ms (%s ms on the CPU), "
             "longest run on a CPU %s ms"
             % (idle_values.get("seconds"), idle_values.get("longest_stall_ms"),
                idle_values.get("longest_stall_cpu_ms"), idle_values.get("longest_run_on_cpu_ms")))
    # A stall is judged against the control's, since the machine's own stops
    # come on top of whatever the window does; its own work is judged alone.
    control = float(idle_values["longest_stall_ms"])
    fig.add("gui.%d.longest_stall" % companies, float(values["longest_stall_ms"]), "ms", "<=",
            round(control + 25.0, 1), 1, unfinished=unfinished)
    fig.add("gui.%d.longest_run_on_cpu" % companies, float(values["longest_run_on_cpu_ms"]), "ms", "<",
            10.0, 1, unfinished=unfinished)


def compaction(fig, build):
    b = bench_json(str(build / "bench" / "ui" / "ui_bench"), "BM_CompactWithBlankIds")
    for name, entry in sorted(b.items()):
        arg = name.split("/")[1]
        fig.add("compact_list.100000.blank_1_in_%s" % arg, to_seconds(entry, "real_time") * 1e3,
                "ms", "<", 50.0, 2)


def best_speeds(program, repetitions=5):
    """Bytes per second of each benchmark, the best of `repetitions` runs
    taken in random order, so a slow moment of a shared machine falls on all
    of them alike and the ratios hold."""
    run = subprocess.run([program, "--benchmark_repetitions=%d" % repetitions,
                          "--benchmark_enable_random_interleaving=true", "--benchmark_min_time=0.2",
                          "--benchmark_format=json"], capture_output=True, text=True, check=True)
    best = {}
    for b in json.loads(run.stdout)["benchmarks"]:
        if b.get("run_type") == "iteration":
            best[b["run_name"]] = max(best.get(b["run_name"], 0.0), b["bytes_per_second"])
    return best


def parsing(fig, build, ratios):
    b = {name: {"bytes_per_second": speed}
         for name, speed in best_speeds(str(build / "bench" / "parse" / "parse_bench")).items()}
    scan = b["BM_ByteScan"]["bytes_per_second"] / 1e6
    fig.add("parse.byte_scan", scan, "MB/s", ">", 0.0, 0)
    for key, name in (("BM_ParseCompanyBlocks", "harvest_company_blocks"),
                      ("BM_ExtractFields", "extract_contacts")):
        speed = b[key]["bytes_per_second"] / 1e6
        fig.add("parse.%s" % name, speed, "MB/s", ">=", round(scan / 3.0), 0)
        ratios.append(("byte_scan_over_%s" % name, scan / speed, "x", "<=", 3.0))


def _record(kind, fields):
    payload = kind.encode() + b"".join(b" %d:%s" % (len(f), f) for f in fields)
    return b"%d %08x %s\n" % (len(payload), zlib.crc32(payload), payload)


def write_journal(path, companies):
    """A finished journal of `companies` companies, as a harvest of them
    writes it: pages of 20 listed companies, then each one's contact fields."""
    pages = (companies + PER_PAGE - 1) // PER_PAGE
    gbk = lambda text: text.encode("gbk")
    with open(path, "wb") as f:
        f.write(b"lanyi-journal 1\n")
        f.write(_record("search", [gbk(KEYWORD), gbk(REGION), b"", b"%d" % pages, b"%d" % companies]))
        for page in range(1, pages + 1):
            first = (page - 1) * PER_PAGE
            count = min(PER_PAGE, companies - first)
            batch = [_record("row", [b"%d" % page, b"c%07d" % i, gbk("广州市第%d电子有限公司" % i)])
                     for i in range(first, first + count)]
            batch.append(_record("page", [b"%d" % page, b"%d" % count, b"0", b"%d" % count, b"0", b"0"]))
            f.write(b"".join(batch))
        for i in range(companies):
            f.write(_record("found", [b"c%07d" % i, gbk("张先生"), b"1380000%04d" % (i % 10000),
                                      b"020-8765%04d" % (i % 10000), b"020-8765%04d" % (i % 10000),
                                      b"sales%d@example.com" % i, b"%d" % (10000 + i),
                                      gbk("广东省广州市天河区某路%d号" % i)]))
        f.write(_record("finished", []))


def resume_memory(fig, program, work, companies):
    """Peak RSS of exporting a finished journal of `companies` companies
    again (--resume), to CSV and to xlsx: no page is fetched."""
    journal_bytes = None
    for fmt, target in (("csv", 600.0), ("xlsx", 800.0)):
        out = work / ("resumed.%s" % fmt)
        journal = Path(str(out) + ".journal")
        if journal_bytes is None:
            write_journal(journal, companies)
            journal_bytes = journal.stat().st_size
            fig.note("resume: a journal of %d companies, %.0f MB" % (companies, journal_bytes / 1e6))
        else:
            os.replace(work / "resumed.csv.journal", journal)
        m = run_measured([program, "--headless", "--resume", "--proxy", "127.0.0.1:9", "--out", str(out)])
        if m.status != 0:
            raise RuntimeError("resume failed (%d): %s" % (m.status, m.output[-2000:]))
        fig.add("resume.%d.%s.peak_rss" % (companies, fmt), m.rss_kb / 1024.0, "MB", "<", target, 1)
        fig.show("resume.%d.%s.time" % (companies, fmt), m.wall, "s")
        out.unlink()
    journal.unlink()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, type=Path)
    parser.add_argument("--quick", action="store_true", help="smaller sizes, for trying")
    parser.add_argument("--skip-peer", action="store_true")
    parser.add_argument("--json", type=Path, help="also write the figures here")
    parser.add_argument("--limit", type=int, default=240,
                        help="seconds allowed to the scale harvest and to the window harvest")
    args = parser.parse_args()
    program = str(args.build / "src" / "app" / "lanyi-harvester")

    peer_companies = 2000 if args.quick else 20000
    scale_companies = 20000 if args.quick else 100000

    fig = Figures()
    ratios = []
    started = time.monotonic()
    with tempfile.TemporaryDirectory(prefix="lanyi-bench-") as tmp:
        work = Path(tmp)
        throughput_against_floor(fig, program, work, 2000, 20, ratios)
        throughput_against_floor(fig, program, work, 20000, 20, ratios, most_over_floor=1.15)
        batch_against_floor(fig, program, work, ratios)
        l0_per_company = None
        if not args.skip_peer:
            for latency in (20, 0):
                against_peer(fig, program, work, peer_companies, latency, ratios)
            l0_per_company = fig.data["vs_peer.l0.%d.harvest.time" % peer_companies]["value"] / peer_companies
        journal_cost(fig, program, work, peer_companies, ratios)
        scale(fig, program, work, scale_companies, l0_per_company, args.limit)
        known_memory(fig, program, work)
        flood_memory(fig, program, work)
        gui_stall(fig, args.build, program, scale_companies, args.limit)
        resume_memory(fig, program, work, 100000 if args.quick else 1000000)
    compaction(fig, args.build)
    parsing(fig, args.build, ratios)

    print("ratios:")
    for name, value, unit, op, target in ratios:
        if op is None:
            fig.show(name, value, unit, 2)
        else:
            fig.add(name, value, unit, op, target, 2)
    print("%d figures, %d missed, %.0f s" % (len(fig.lines), fig.missed, time.monotonic() - started))
    if args.json:
        args.json.write_text(json.dumps(fig.data, indent=1))
    return 1 if fig.missed else 0


if __name__ == "__main__":
    sys.exit(main())
