#!/usr/bin/env python3
"""Where a conversion leaves a core idle, from the kernel's scheduler trace.

    bench/engine/core_idle.py [--keep DIR] -- build/bin/velmora-engine ARGS...

Runs the command under `perf sched record` (root, or perf_event_paranoid <= 0), reads the trace
back with `perf sched timehist`, and prints for the engine's process:

- how long the calling thread ran before the first pipeline thread and after the last one (the
  set-up and the end, on one core);
- while the pipeline runs, the time a core was idle, by what the other core ran (the calling
  thread alone: the stages wait for its pictures; one stage alone: the caller waits for room or
  for a turn), and how much of that idle time had an engine thread runnable but not running;
- each thread's waits between being woken and running, split by whether the core it then ran on
  had been idle (the time a halted core takes to wake) or busy with another engine thread (a
  queue behind it).

The calling thread is the process's first thread; every other thread of the process is a stage.
"""
import argparse
import collections
import os
import re
import subprocess
import sys
import tempfile

STEP_MS = 0.02
LINE = re.compile(r"\s*([\d.]+)\s+\[(\d+)\]\s+(.*?)\s+([\d.]+)\s+([\d.]+)\s+([\d.]+)\s*$")


def read_slices(timehist):
    """(start ms, end ms, cpu, task, scheduling delay ms) for every run slice of the trace."""
    slices = []
    for line in timehist.splitlines():
        m = LINE.match(line)
        if m:
            end, run = float(m.group(1)) * 1000, float(m.group(6))
            slices.append((end - run, end, int(m.group(2)), m.group(3), float(m.group(5))))
    return slices


def engine_threads(slices, name):
    """The caller's task name and every task of the process (tasks print as name[tid/pid])."""
    tasks = {s[3] for s in slices if s[3].startswith(name + "[")}
    callers = [t for t in tasks if "/" not in t]
    if not callers:
        sys.exit("no thread of %s in the trace" % name)
    return min(callers, key=lambda t: int(re.search(r"\[(\d+)", t).group(1))), tasks


def report(slices, name):
    caller, tasks = engine_threads(slices, name)
    mine = [s for s in slices if s[3] in tasks]
    stages = [s for s in mine if s[3] != caller]
    t0, t1 = min(s[0] for s in mine), max(s[1] for s in mine)
    s0, s1 = min(s[0] for s in stages), max(s[1] for s in stages)
    cpus = sorted({s[2] for s in slices})
    bins = int((t1 - t0) / STEP_MS) + 1

    def span(a, b):
        return range(max(0, int((a - t0) / STEP_MS)), min(bins, int((b - t0) / STEP_MS)))

    state = {cpu: ["idle"] * bins for cpu in cpus}
    for a, b, cpu, task, _ in slices:
        kind = "idle" if task.startswith("<idle>") else (
            "caller" if task == caller else "stage" if task in tasks else "other")
        for i in span(a, b):
            state[cpu][i] = kind
    waiting = [False] * bins
    for a, _, _, _, delay in mine:
        for i in span(a - delay, a):
            waiting[i] = True

    print("%s: caller alone before the pipeline %.1f ms, pipeline %.1f ms, after it %.1f ms"
          % (name, s0 - t0, s1 - s0, t1 - s1))
    idle, stuck = collections.Counter(), 0.0
    for i in span(s0, s1):
        running = sorted(state[cpu][i] for cpu in cpus)
        if "idle" in running:
            idle[" + ".join(running)] += STEP_MS
            stuck += STEP_MS if waiting[i] else 0.0
    print("while the pipeline runs, a core idle %.1f ms; the cores ran:" % sum(idle.values()))
    for what, ms in idle.most_common():
        print("  %-40s %7.1f ms" % (what, ms))
    print("  of that idle time, an engine thread was runnable but not running: %.1f ms" % stuck)

    previous, delays = {}, collections.defaultdict(list)
    for _, _, cpu, task, delay in sorted(slices, key=lambda s: s[1]):
        if task in tasks and delay > 0:
            before = previous.get(cpu, "")
            onto = "an idle core" if before.startswith("<idle>") else (
                "a core busy with the engine" if before in tasks else "a core busy with another program")
            delays[("caller" if task == caller else "stages", onto)].append(delay)
        previous[cpu] = task
    print("from woken to running:")
    for (who, onto), values in sorted(delays.items()):
        values.sort()
        print("  %-7s onto %-33s %5d times, %7.1f ms, median %.3f ms"
              % (who, onto, len(values), sum(values), values[len(values) // 2]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--keep", help="a folder to keep the trace in")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("give the command to trace after --")
    folder = args.keep or tempfile.mkdtemp(prefix="core_idle_")
    trace = os.path.join(folder, "sched.data")
    subprocess.run(["perf", "sched", "record", "-o", trace, "--"] + command,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    timehist = subprocess.run(["perf", "sched", "timehist", "-i", trace], capture_output=True,
                              text=True, check=True).stdout
    report(read_slices(timehist), os.path.basename(command[0])[:15])


if __name__ == "__main__":
    main()
