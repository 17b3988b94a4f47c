# aerostep-sweep: the expansion of a study into cases, the refusal of bad
# studies, real studies on the engines (local, GNU parallel), their resumption
# after a kill, the collected table, and the Slurm array script, submitted
# to a one-node Slurm where one can be started.
#
# Run by ctest with AEROSTEP_SWEEP and AEROSTEP_BATCH naming the programs.

import contextlib
import csv
import io
import json
import os
import re
import resource
import shlex
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import types
import unittest

SWEEP = os.environ.get("AEROSTEP_SWEEP", "")
BATCH = os.environ.get("AEROSTEP_BATCH", "")
STUDIES_DOC = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs",
                           "studies.md")


def LoadSweep():
    """The script as a module, for its functions (its main does not run)."""
    module = types.ModuleType("aerostep_sweep")
    module.__file__ = SWEEP
    with open(SWEEP) as f:
        exec(compile(f.read(), SWEEP, "exec"), module.__dict__)
    return module


def Sweep(*args, **kwargs):
    return subprocess.run([sys.executable, SWEEP, "--batch", BATCH] + list(args),
                          stdin=subprocess.DEVNULL, capture_output=True, text=True, **kwargs)


def Collect(*args):
    return subprocess.run([sys.executable, SWEEP, "collect"] + list(args),
                          stdin=subprocess.DEVNULL, capture_output=True, text=True)


def BatchHasJson():
    r = subprocess.run([BATCH, "--help"], capture_output=True, text=True)
    return "--json" in r.stdout


# A coarse grid, so that a case takes a moment: the default problem's grid
# and step with a tenth of its cells along each side.
COARSE = ["--set", "Nx=24", "--set", "Ny=8", "--set", "Mx=5", "--set", "My=2"]
# Twelve cases: three schemes, two Courant numbers, two inflow speeds.
# Godunov's, the longest, come last on the local engine, and GNU parallel
# starts them first: a kill once two cases have ended finds most of the study
# still to do on both.
TWELVE = ["--method", "lax-wendroff,harten,godunov", "CFL=0.4:0.6:0.2", "Uo=2,3"]


def Summaries(root):
    """Each case's JSON summary, without its wall seconds, by case directory."""
    out = {}
    for name in sorted(os.listdir(root)):
        path = os.path.join(root, name, "summary.json")
        if os.path.isfile(path):
            with open(path) as f:
                summary = json.load(f)
            summary.pop("seconds", None)
            out[name] = summary
    return out


def WaitForCasesRunningIn(root, seconds=120):
    """Waits until no process has its working directory in the study `root`
    (the case scripts run there)."""
    root = os.path.realpath(root)
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        running = False
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                cwd = os.readlink(f"/proc/{pid}/cwd")
            except OSError:
                continue
            if cwd == root or cwd.startswith(root + os.sep):
                running = True
                break
        if not running:
            return
        time.sleep(0.02)
    raise AssertionError(f"cases still running in {root} after {seconds} s")


def EndedCases(root):
    return sorted(n for n in os.listdir(root)
                  if os.path.isfile(os.path.join(root, n, "exit-status")))


PROGRESS = re.compile(r"aerostep-sweep: \[(\d+)/(\d+)\] (\S+): (done|failed|error, status \d+)"
                      r"(?: \(([^)]*)\))?, \d+\.\d\d s; (\d+) done, (\d+) failed, (\d+) running, "
                      r"(\d+) waiting(, about \d+ (?:s|min|h \d+ min) left)?")


def CheckProgress(test, stderr, names, engine):
    """stderr tells the study's progress: a first line with the number of
    cases, then a line as each case ends, counting the cases done, failed,
    running and waiting, and the time left once a case has ended well, until
    the last; then the last line. Returns the warnings of each case."""
    lines = stderr.splitlines()
    test.assertRegex(lines[0], rf"^aerostep-sweep: {len(names)} cases, {engine}")
    test.assertRegex(lines[-1], rf"^aerostep-sweep: \d+ of {len(names)} cases done in ")
    ended = [PROGRESS.fullmatch(line) for line in lines[1:-1]]
    test.assertTrue(all(ended), stderr)
    test.assertEqual(sorted(m[3] for m in ended), sorted(names))
    warnings = {}
    for k, m in enumerate(ended, 1):
        counted, total, name, status, signs, done, failed, running, waiting, left = m.groups()
        test.assertEqual((int(counted), int(total)), (k, len(names)), m[0])
        test.assertEqual(int(done) + int(failed), k, m[0])
        test.assertEqual(int(failed), sum(1 for e in ended[:k] if e[4] != "done"), m[0])
        test.assertEqual(k + int(running) + int(waiting), len(names), m[0])
        wellEnded = any(e[4] == "done" for e in ended[:k])
        test.assertEqual(left is not None, wellEnded and k < len(names), m[0])
        warnings[name] = signs or ""
    return warnings


class SweepExpansion(unittest.TestCase):
    """Lists and ranges become the values they mean; bad studies are refused
    before anything is written or run."""

    @classmethod
    def setUpClass(cls):
        cls.sweep = LoadSweep()

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="sweep-test-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)

    def test_lists_and_ranges_expand_to_clean_decimal_values(self):
        cases = [
            # parameter, values as written, values expected (by hand)
            ("CFL", "0.4:0.8:0.1", ["0.4", "0.5", "0.6", "0.7", "0.8"]),  # 0.8 included
            ("CFL", "0.1:0.35:0.1", ["0.1", "0.2", "0.3"]),  # the stop needs not be hit
            ("CFL", "0.8:0.4:-0.2", ["0.8", "0.6", "0.4"]),  # downwards
            ("CFL", "0.3:0.3:0.1", ["0.3"]),
            ("Uo", "2,3,4", ["2", "3", "4"]),
            ("Uo", "2.50,3.0", ["2.5", "3"]),
            ("Uo", "1,2:4:1,6", ["1", "2", "3", "4", "6"]),  # a range within a list
            ("Uo", "-1:1:0.5", ["-1", "-0.5", "0", "0.5", "1"]),
            ("Lt", "1e-3:3e-3:1e-3", ["0.001", "0.002", "0.003"]),
            ("Lt", "1000:3000:1000", ["1000", "2000", "3000"]),
            ("Nx", "24:48:12", ["24", "36", "48"]),
            ("Uo", [2, "3:4:0.5"], ["2", "3", "3.5", "4"]),  # from a study file
        ]
        for name, given, expected in cases:
            with self.subTest(name=name, given=given):
                self.assertEqual(self.sweep.ExpandValues(name, given), expected)

    def test_bad_studies_are_refused_with_one_line_and_nothing_written(self):
        cases = [
            # arguments, a part of the one line of stderr
            (["Foo=1"], "'Foo': unknown"),
            (["CFL=0.8:0.4:0.1"], "empty range"),
            (["CFL=0.4:0.8:-0.1"], "empty range"),
            (["CFL=0.4:0.8:0"], "the step is zero"),
            (["CFL=0.4:0.8"], "start:stop:step"),
            (["CFL="], "an empty value"),
            (["CFL=0.4,x"], "'x' is not a number"),
            (["CFL=0.4:inf:0.1"], "not a finite number"),
            (["Uo=2,3,2"], "the value 2 comes twice"),
            (["Nx=24.5"], "not a whole number"),
            (["--method", "euler"], "unknown method 'euler'"),
            (["--set", "Bar=1"], "'Bar': unknown parameter"),
            (["--set", "CFL=0.5", "CFL=0.4,0.6"], "both swept and fixed"),
            (["--steps", "-1"], "not a number of steps"),
            (["--engine", "pbs"], "unknown"),
            (["--jobs", "0"], "--jobs '0': expected 1 or more"),
            (["--jobs", "1_0"], "expected a whole number"),
            (["--bogus"], "unknown argument '--bogus'"),
            (["CFL=0:1:0.001"], "1001 cases, more than 1000: --yes"),
            (["CFL=0:1:1e-12"], "more than 1000000 values"),
            (["Lt=1e999999999"], "out of range"),
            (["Uo=1:3:1", "--max-cases", "2"], "3 cases, more than 2"),
            (["Nx=60000:70000:10000"], "Nx must lie in 1 ... 65536"),  # aerostep-batch's own check
            (["CFL=-0.1,0.5"], "CFL must be 0 or more"),
            (["Uo=2", "--threads", "2000"], "--threads '2000': out of range"),
            (["--engine", "local", "--partition", "short"], "are for --engine slurm"),
            (["--engine", "slurm", "--partition", "a\x1b[31m"],
             "--partition 'a\\x1b[31m': an empty value, or one with spaces or control"),
            (["Uo=2", "--out", "a\tb"], "a tab, a line break, another control character"),
            (["Uo=2", "--out", os.path.join(self.dir, "a\x1b[31mb")],
             "a\\x1b[31mb': a tab, a line break, another control character"),
            (["Uo=2", "--engine", "slurm", "--out", os.path.join(self.dir, "a\\b")],
             "a backslash in the path"),
            # A value's control characters are escaped as aerostep-batch escapes them.
            (["CFL=0.4\n0.5"], "CFL=0.4\\n0.5: '0.4\\n0.5' is not a number"),
            (["Uo=2,\x1b[31m"], "'\\x1b[31m' is not a number"),
            (["CFL=0.4:x\r:0.1"], "CFL=0.4:x\\r:0.1: 'x' is not a number"),
        ]
        for k, (args, mention) in enumerate(cases):
            with self.subTest(args=args):
                out = os.path.join(self.dir, f"study{k}")
                r = Sweep("--out", out, *args)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertEqual(len(r.stderr.splitlines()), 1, r.stderr)
                self.assertIn(mention, r.stderr)
                self.assertTrue(r.stderr.startswith("aerostep-sweep: "), r.stderr)
                self.assertFalse(os.path.exists(out), "a refused study wrote its directory")

    def test_bad_study_files_are_refused(self):
        cases = [
            ('{"parameters": {"CFL": "0.4:0.8:0.1"}, "schemes": []}', "unknown key 'schemes'"),
            ('{"parameters": {"CFL": [0.4, true]}}', "is not a number"),
            ('{"parameters": {"CFL": "0.4:0.8:0.1"}', "not JSON"),
            ('{"methods": ["godunov", "godunov"]}', "comes twice"),
            ('{"outputs": ["gif"]}', "unknown output 'gif'"),
            ('[1, 2]', "expected a JSON object"),
            ('{"outputs": [{}]}', "unknown output '{}'"),
            ('[' * 100000, "not JSON"),
            ('{"parameters": {"CFL": "0.4\\n0.5"}}', "CFL=0.4\\n0.5: '0.4\\n0.5' is not a number"),
        ]
        for text, mention in cases:
            with self.subTest(text=text):
                path = os.path.join(self.dir, "study.json")
                with open(path, "w") as f:
                    f.write(text)
                r = Sweep(path, "--out", os.path.join(self.dir, "study"))
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertEqual(len(r.stderr.splitlines()), 1, r.stderr)
                self.assertIn(mention, r.stderr)

    def test_values_in_messages_are_escaped_as_aerostep_batch_escapes_them(self):
        texts = ["x\ny", "a\tb\rc", "\x01\x7f\u0085", "it's a\\b", "\u2028\u200f\u202e\u2066",
                 "\udcff\udcc3", "Скорость", "a" * 70]
        for text in texts:
            with self.subTest(text=text):
                r = subprocess.run([BATCH, "--method", text], capture_output=True)
                stderr = os.fsdecode(r.stderr)
                self.assertEqual(r.returncode, 2, stderr)
                shown = stderr[stderr.index("--method ") + 9:stderr.index(": unknown method")]
                self.assertEqual(self.sweep.Quote(text), shown)

    def test_a_study_too_large_is_refused_before_its_cases_are_expanded(self):
        cases = [
            # arguments, the one line of stderr
            (["CFL=0.001:1:0.001", "Uo=1:1000:1", "Po=1:1000:1"],
             "1000000000 cases, more than 1000000: too many for one study, even with --yes"),
            (["--method", "godunov,harten", "CFL=0.000001:1:0.000001", "Uo=1:1000000:1",
              "Po=1:1000000:1", "--yes"],
             "2000000000000000000 cases, more than 1000000: too many for one study, even with "
             "--yes"),
            (["Uo=1:1000:1", "Po=1:1000:1"],
             "1000000 cases, more than 1000: --yes runs them (--max-cases sets the limit)"),
        ]
        # Expanding any of these would take far more memory than the tool may
        # have here: it must count them instead. The processor time limit
        # ends a tool that tries all the same.
        def Limits():
            resource.setrlimit(resource.RLIMIT_AS, (400 << 20, 400 << 20))
            resource.setrlimit(resource.RLIMIT_CPU, (60, 60))

        for args, message in cases:
            with self.subTest(args=args):
                out = os.path.join(self.dir, "too-large")
                r = Sweep("--out", out, *args, preexec_fn=Limits)
                self.assertEqual((r.returncode, r.stderr), (2, f"aerostep-sweep: {message}\n"))
                self.assertFalse(os.path.exists(out))

    def test_progress_counts_the_cases_and_estimates_the_time_left(self):
        Case = self.sweep.Case
        cases = [Case(1, "godunov", [("Uo", "2")]), Case(2, "godunov", [("Uo", "3")]),
                 Case(3, "harten", [("Uo", "2")]), Case(4, "harten", [("Uo", "3")])]
        # Godunov's cases cost five times Harten's and run on two threads.
        progress = self.sweep.Progress(self.dir, cases, {1: 10.0, 2: 10.0, 3: 2.0, 4: 2.0},
                                       {1: 2, 2: 2, 3: 1, 4: 1})
        said = io.StringIO()
        with contextlib.redirect_stderr(said):
            progress.Begin("up to 2 at once with GNU parallel")
            progress.start = progress.said = 0.0
            progress.Started(cases[0], 0.0)
            progress.Started(cases[1], 0.0)
            # 10 cost in 20 thread-seconds: Harten's two cases, 4
            # thread-seconds each, take 2 s on the 4 threads run at once.
            progress.Ended(cases[0], 0, 10.0)
            progress.Started(cases[2], 10.0)
            progress.Quiet(39.0)  # less than 30 s since the last line: nothing
            progress.Quiet(40.0)  # only the waiting case is left: 4 over 4 threads
            # A failed case teaches no speed: the last Harten case still
            # takes 4 thread-seconds, on 3 threads.
            progress.Ended(cases[2], 3, 41.0)
            # Godunov's second case took 84 thread-seconds: 20 cost in 104.
            progress.Ended(cases[1], 0, 42.0)
            progress.Started(cases[3], 42.0)
            progress.Ended(cases[3], 0, 50.0)
        self.assertEqual(said.getvalue().splitlines(), [
            "aerostep-sweep: 4 cases, up to 2 at once with GNU parallel",
            "aerostep-sweep: [1/4] godunov_Uo=2: done, 10.00 s; 1 done, 0 failed, 1 running, "
            "2 waiting, about 2 s left",
            "aerostep-sweep: after 40 s: 1 done, 0 failed, 2 running, 1 waiting, about 1 s left",
            "aerostep-sweep: [2/4] harten_Uo=2: failed, 31.00 s; 1 done, 1 failed, 1 running, "
            "1 waiting, about 1 s left",
            "aerostep-sweep: [3/4] godunov_Uo=3: done, 42.00 s; 2 done, 1 failed, 0 running, "
            "1 waiting, about 10 s left",
            "aerostep-sweep: [4/4] harten_Uo=3: done, 8.00 s; 3 done, 1 failed, 0 running, "
            "0 waiting",
        ])
        for seconds, text in ((0.2, "1 s"), (45, "45 s"), (95, "2 min"), (4000, "67 min"),
                              (7260, "2 h 1 min")):
            self.assertEqual(self.sweep.FormatDuration(seconds), text)

    def test_warnings_name_what_cannot_be_physical(self):
        cases = [
            # summary, warnings
            ({"density": {"min": 0.4}, "pressure": {"min": 0.1}, "non_finite_cells": 0}, []),
            ({"density": {"min": 0.4}, "pressure": {"min": -2.0}, "non_finite_cells": 0},
             ["p_min<0"]),
            ({"density": {"min": -0.1}, "pressure": {"min": -18.9}, "non_finite_cells": 0},
             ["rho_min<0", "p_min<0"]),
            ({"density": {"min": 0.0}, "pressure": {"min": 0.0}, "non_finite_cells": 3},
             ["non_finite"]),
            ({"density": None, "pressure": None, "non_finite_cells": 154}, ["non_finite"]),
        ]
        for summary, expected in cases:
            with self.subTest(summary=summary):
                self.assertEqual(self.sweep.Warnings(summary), expected)

    def test_a_study_file_and_the_command_line_make_one_case_per_combination(self):
        path = os.path.join(self.dir, "study.json")
        with open(path, "w") as f:
            json.dump({"methods": ["godunov", "harten"],
                       "parameters": {"CFL": "0.4:0.6:0.1", "Uo": [2, 3]},
                       "fixed": {"Nx": 24, "Ny": 8, "Mx": 5, "My": 2},
                       "steps": 7, "outputs": ["save"]}, f)
        # The command line fixes the swept Uo, sweeps the fixed My, and adds
        # an output.
        r = Sweep(path, "--set", "Uo=4", "My=1,2", "--vtk", "--dry-run", "--threads", "2")
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = r.stdout.splitlines()
        names = [line.split()[1] for line in lines]
        self.assertEqual(names, [f"{m}_CFL={c}_My={y}" for m in ("godunov", "harten")
                                 for c in ("0.4", "0.5", "0.6") for y in (1, 2)])
        first = lines[0].split()
        self.assertEqual(first[4:], [
            "--method", "godunov", "--set", "Nx=24", "--set", "Ny=8", "--set", "Mx=5",
            "--set", "Uo=4", "--set", "CFL=0.4", "--set", "My=1", "--steps", "7",
            "--threads", "2", "--quiet", "--json", "summary.json", "--save", "run.aerorun",
            "--vtk", "flow.vti"])

    def test_refine_is_a_study_key_that_runs_the_problem_on_finer_grids(self):
        small = ["--set", "Nx=12", "--set", "Ny=4", "--set", "Mx=3", "--set", "My=1"]
        r = Sweep("refine=1,3", *small, "--dry-run", "--threads", "1")
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = r.stdout.splitlines()
        self.assertEqual([line.split()[1] for line in lines],
                         ["lax-wendroff_refine=1", "lax-wendroff_refine=3"])
        self.assertIn("--refine 3 --threads", lines[1])
        out = os.path.join(self.dir, "refined")
        r = Sweep("refine=1,3", *small, "--steps", "1", "--out", out)
        self.assertEqual(r.returncode, 0, r.stderr)
        for name, Nx, Ny in (("lax-wendroff_refine=1", 12, 4), ("lax-wendroff_refine=3", 36, 12)):
            with open(os.path.join(out, name, "summary.json")) as f:
                parameters = json.load(f)["parameters"]
            self.assertEqual((parameters["Nx"], parameters["Ny"]), (Nx, Ny), name)

    def test_the_cases_together_fill_the_cores_and_no_more(self):
        cores = self.sweep.CoreCount()
        # Two cases a core, all of one cost (the output instants change no
        # step), so that none is long enough for more threads.
        many = f"Nout=2:{2 * cores + 1}:1"
        cases = [
            # study, engine arguments, threads of each case
            ("Uo=2,3", ["--engine", "local"], cores),
            (many, ["--engine", "parallel"], 1),  # a job per core
            ("Uo=2", ["--engine", "parallel"], cores),  # one job, every core
            ("Uo=2,3", ["--engine", "parallel", "--jobs", "2"], max(1, cores // 2)),
            ("Uo=2,3", ["--engine", "parallel", "--jobs", str(3 * cores)], 1),
            ("Uo=2,3", ["--engine", "parallel", "--jobs", "2", "--threads", "3"], 3),
            ("Uo=2,3", ["--engine", "slurm", "--cpus-per-task", "4"], 4),
        ]
        for study, args, threads in cases:
            with self.subTest(study=study, args=args):
                r = Sweep(study, "--dry-run", *args)
                self.assertEqual(r.returncode, 0, r.stderr)
                for line in r.stdout.splitlines():
                    words = line.split()
                    self.assertEqual(words[words.index("--threads") + 1], str(threads), line)

    def test_cases_start_costliest_first_and_share_the_cores_by_cost(self):
        cores = self.sweep.CoreCount()
        # Godunov's cases cost several times Harten's, and the faster inflow
        # takes more steps.
        study = ["--method", "harten,godunov", "Uo=2,3", *COARSE, "--set", "Lt=0.2"]
        r = Sweep(*study, "--dry-run", "--engine", "parallel")
        self.assertEqual(r.returncode, 0, r.stderr)
        threads = {}
        for line in r.stdout.splitlines():
            words = line.split()
            threads[words[1]] = int(words[words.index("--threads") + 1])
        if cores >= len(threads):  # all at once: they share the cores
            self.assertEqual(sum(threads.values()), cores)
            self.assertGreater(threads["godunov_Uo=3"], threads["harten_Uo=3"])
            for uo in (2, 3):
                self.assertGreaterEqual(threads[f"godunov_Uo={uo}"], threads[f"harten_Uo={uo}"])
                self.assertGreaterEqual(threads["godunov_Uo=3"], threads[f"godunov_Uo={uo}"])
        else:
            self.assertEqual(set(threads.values()), {1})

        out = os.path.join(self.dir, "costliest-first")
        r = Sweep(*study, "--out", out, "--engine", "parallel")
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(os.path.join(out, "cases.list")) as f:
            order = [os.path.basename(line) for line in f.read().splitlines()]
        self.assertEqual(order, ["godunov_Uo=3", "godunov_Uo=2", "harten_Uo=3",
                                 "harten_Uo=2"])

    @unittest.skipUnless(shutil.which("parallel"), "GNU parallel is not installed")
    def test_a_long_case_of_a_large_study_takes_more_cores_and_gives_them_back(self):
        cores = self.sweep.CoreCount()
        # Two cases a core and one long one: Lt is the cost.
        study = ["--method", "harten", f"Lt=8,0.01:{0.01 * 2 * cores:.2f}:0.01", *COARSE]
        r = Sweep(*study, "--dry-run", "--engine", "parallel")
        self.assertEqual(r.returncode, 0, r.stderr)
        threads = {line.split()[1]: int(line.split()[line.split().index("--threads") + 1])
                   for line in r.stdout.splitlines()}
        self.assertEqual(len(threads), 2 * cores + 1)
        long = threads.pop("harten_Lt=8")
        self.assertEqual(set(threads.values()), {1})
        self.assertLessEqual(long, cores)
        if cores >= 2:
            self.assertGreater(long, 1)

        out = os.path.join(self.dir, "long-case")
        r = Sweep(*study, "--out", out, "--engine", "parallel")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(len(EndedCases(out)), 2 * cores + 1)
        if long > 1:
            # GNU parallel ran fewer jobs while the long case ran; it gave
            # its cores back as it ended.
            with open(os.path.join(out, "jobs")) as f:
                self.assertEqual(f.read().strip(), str(cores))
            with open(os.path.join(out, "harten_Lt=8", "run.sh")) as f:
                self.assertIn(f"echo $((jobs + {long - 1}))", f.read())


@unittest.skipUnless(BatchHasJson(), "aerostep-batch has no --json yet")
class SweepRuns(unittest.TestCase):
    """Real studies: the same summaries on every engine, a resumed study
    that never runs an ended case again, and the collected table."""

    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="sweep-test-")
        # Long enough a case (a few thousand steps) that a kill meets the
        # study half-way.
        cls.study = TWELVE + COARSE + ["--set", "Lt=1000", "--steps", "3000"]
        cls.reference = os.path.join(cls.dir, "reference")
        r = Sweep(*cls.study, "--out", cls.reference, "--engine", "local")
        assert r.returncode == 0, r.stderr
        cls.expected = Summaries(cls.reference)
        cls.stderr = r.stderr

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def test_local_study_has_a_summary_per_case(self):
        self.assertEqual(len(self.expected), 12)
        CheckProgress(self, self.stderr, list(self.expected), "one after another")
        for name, summary in self.expected.items():
            self.assertEqual(summary["status"], 0, name)
            self.assertEqual(summary["Jt"], 3000, name)
            self.assertEqual(summary["method"], name.split("_")[0])

    @unittest.skipUnless(shutil.which("parallel"), "GNU parallel is not installed")
    def test_parallel_gives_the_summaries_of_local(self):
        hosts = os.path.join(self.dir, "hosts")
        with open(hosts, "w") as f:
            f.write("3/:\n")  # three jobs on this machine, through the login file
        for name, args in (("jobs", ["--jobs", "4"]), ("hosts", ["--hosts", hosts])):
            with self.subTest(args=args):
                out = os.path.join(self.dir, f"parallel-{name}")
                r = Sweep(*self.study, "--out", out, "--engine", "parallel", *args)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(Summaries(out), self.expected)
                CheckProgress(self, r.stderr, list(self.expected),
                              "up to 4 at once" if name == "jobs" else "on the machines of")
                with open(os.path.join(out, "joblog")) as f:
                    lines = f.read().splitlines()
                self.assertEqual(len(lines), 1 + 12, "one job log line per case")
                self.assertTrue(all(line.split("\t")[1] == ":" for line in lines[1:]))

    def KillHalfWayAndResume(self, engine, sig, group=True):
        # A machine busy enough may hold this test back until the whole study
        # has ended, before the signal goes out: then the study runs again.
        for attempt in range(3):
            out = os.path.join(self.dir, f"resume-{engine}-{sig}-{group}-{attempt}")
            args = [*self.study, "--out", out, "--engine", engine, "--jobs", "2"] \
                if engine == "parallel" else [*self.study, "--out", out]
            p = subprocess.Popen([sys.executable, SWEEP, "--batch", BATCH] + args,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL, start_new_session=True)
            # Signal the whole study (the sweep, the engine and the running
            # cases, as Ctrl-C or a lost machine would) once two cases have ended.
            while p.poll() is None and (not os.path.isdir(out) or len(EndedCases(out)) < 2):
                time.sleep(0.005)
            if group:
                try:
                    os.killpg(p.pid, sig)
                except ProcessLookupError:  # the study has ended and is gone
                    pass
            else:  # the sweep alone, as timeout(1) would
                p.send_signal(sig)
            p.wait()
            # GNU parallel runs each case in a process group of its own, so a
            # case it was running may outlive the study's kill and end later.
            WaitForCasesRunningIn(out)
            if not (p.returncode == 0 and len(EndedCases(out)) == 12):
                break
        if sig != signal.SIGKILL:
            self.assertEqual(p.returncode, 1, "an interrupted study ends with status 1")
        ended = EndedCases(out)
        self.assertGreaterEqual(len(ended), 2)
        self.assertLess(len(ended), 12, "the kill came after the study had ended")
        stamps = {n: os.stat(os.path.join(out, n, "exit-status")).st_mtime_ns for n in ended}
        r = Collect(out)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(os.path.join(out, "results.csv")) as f:
            statuses = {row["case"]: row["status"] for row in csv.DictReader(f)}
        self.assertEqual(sorted(n for n, s in statuses.items() if s == "done"), ended)
        self.assertEqual(set(statuses.values()) - {"done"} <= {"unfinished", "not run"}, True,
                         statuses)
        self.assertEqual(len(statuses), 12)

        r = subprocess.run([sys.executable, SWEEP, "--batch", BATCH, *args],
                           stdin=subprocess.DEVNULL, capture_output=True, text=True)
        self.assertEqual(r.returncode, 2, "a second run without --resume is refused")
        self.assertIn("--resume", r.stderr)
        r = subprocess.run([sys.executable, SWEEP, "--batch", BATCH, *args, "--resume"],
                           stdin=subprocess.DEVNULL, capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(len(EndedCases(out)), 12)
        for n in ended:
            self.assertEqual(os.stat(os.path.join(out, n, "exit-status")).st_mtime_ns, stamps[n],
                             f"{n} had ended and ran again")
        self.assertEqual(Summaries(out), self.expected)
        return out

    @unittest.skipUnless(shutil.which("parallel"), "GNU parallel is not installed")
    def test_parallel_resumes_a_killed_study_without_running_ended_cases(self):
        for sig, group in ((signal.SIGKILL, True), (signal.SIGINT, True),
                           (signal.SIGTERM, False)):
            with self.subTest(signal=sig.name, group=group):
                out = self.KillHalfWayAndResume("parallel", sig, group)
                with open(os.path.join(out, "joblog")) as f:
                    seqs = [line.split("\t")[0] for line in f.read().splitlines()[1:]]
                self.assertEqual(sorted(set(seqs), key=int), [str(k) for k in range(1, 13)],
                                 "the job log misses a case")

    def test_local_resumes_a_killed_study_without_running_ended_cases(self):
        for sig in (signal.SIGKILL, signal.SIGINT):
            with self.subTest(signal=sig.name):
                self.KillHalfWayAndResume("local", sig)

    def test_collect_keeps_a_failed_case_as_a_row_with_its_message(self):
        # A directory name that is a command if pasted unquoted.
        out = os.path.join(self.dir, "failing $(touch x); y")
        # An inflow against the channel: the solver fails (status 3).
        r = Sweep("--method", "godunov,harten", "Uo=-1,2", *COARSE, "--steps", "20",
                  "--out", out)
        self.assertEqual(r.returncode, 3, r.stderr)
        hint = r.stderr.splitlines()[-1]
        self.assertIn("failed: godunov_Uo=-1, harten_Uo=-1 (", hint)
        self.assertEqual(shlex.split(hint[hint.index(" (aerostep-sweep collect ") + 2:-1]),
                         ["aerostep-sweep", "collect", out])
        r = Collect(out)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(os.path.join(out, "results.csv")) as f:
            rows = {row["case"]: row for row in csv.DictReader(f)}
        self.assertEqual(sorted(rows), ["godunov_Uo=-1", "godunov_Uo=2", "harten_Uo=-1",
                                        "harten_Uo=2"])
        for name, row in rows.items():
            with self.subTest(case=name):
                self.assertEqual(row["method"], name.split("_")[0])
                self.assertEqual(row["Uo"], name.split("=")[1])
                with open(os.path.join(out, name, "summary.json")) as f:
                    summary = json.load(f)
                self.assertEqual(row["steps"], str(summary["Jt"]))
                self.assertEqual(float(row["rho_max"]) if row["rho_max"] else None,
                                 (summary["density"] or {}).get("max"))
                if name.endswith("=-1"):
                    self.assertEqual((row["status"], row["exit"]), ("failed", "3"))
                    self.assertTrue(row["message"], "a failed case without its message")
                    # The whole message, its lines joined by spaces.
                    self.assertGreater(len(summary["failure"].strip().splitlines()), 1)
                    self.assertEqual(row["message"], " ".join(
                        line.strip() for line in summary["failure"].splitlines() if line.strip()))
                    self.assertIn(f"\n{name}: {row['message']}\n", r.stdout)
                else:
                    self.assertEqual((row["status"], row["exit"], row["message"],
                                      row["warnings"]), ("done", "0", "", ""))
                    self.assertEqual(row["steps"], "20")
        self.assertIn("4 cases (2 failed, 2 done)", r.stdout.replace("2 done, 2 failed",
                                                                     "2 failed, 2 done"))

        # Without its summary, a case's row takes the exit status and stderr.
        failed = os.path.join(out, "godunov_Uo=-1")
        message = rows["godunov_Uo=-1"]["message"]
        os.remove(os.path.join(failed, "summary.json"))
        r = Collect(out, "--csv", os.path.join(self.dir, "again.csv"))
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(os.path.join(self.dir, "again.csv")) as f:
            row = next(row for row in csv.DictReader(f) if row["case"] == "godunov_Uo=-1")
        self.assertEqual((row["status"], row["exit"], row["steps"]), ("failed", "3", ""))
        self.assertEqual(row["message"], message, "stderr holds the failure message alone")

    def test_a_case_done_with_a_negative_pressure_is_marked(self):
        out = os.path.join(self.dir, "negative-pressure")
        # Too little viscosity at a high Mach number: Lax-Wendroff's pressure
        # dips below zero and the run goes on to Lt.
        r = Sweep("ViscosityCoef=0.2,0.5", *COARSE, "--set", "Uo=5", "--set", "CFL=0.5",
                  "--set", "Lt=1", "--out", out)
        self.assertEqual(r.returncode, 0, r.stderr)
        names = ["lax-wendroff_ViscosityCoef=0.2", "lax-wendroff_ViscosityCoef=0.5"]
        warnings = CheckProgress(self, r.stderr, names, "one after another")
        self.assertEqual(warnings, {names[0]: "p_min<0", names[1]: ""})
        r = Collect(out)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(os.path.join(out, "results.csv")) as f:
            rows = {row["case"]: row for row in csv.DictReader(f)}
        for name, signs in warnings.items():
            with self.subTest(case=name):
                self.assertEqual((rows[name]["status"], rows[name]["warnings"]), ("done", signs))
                self.assertEqual(float(rows[name]["p_min"]) < 0, bool(signs))
        self.assertRegex(r.stdout, rf"\n{names[0]} +done .* p_min<0\n")

    def test_each_case_writes_the_outputs_asked_for_in_its_directory(self):
        out = os.path.join(self.dir, "outputs")
        files = {"--save": "run.aerorun", "--vtk": "flow.vti", "--csv": "cells.csv",
                 "--dump": "dump.txt", "--png": "pictures"}
        # The options the tool offers: the first word of a line of its help.
        help = subprocess.run([BATCH, "--help"], capture_output=True, text=True).stdout
        offered = {line.split()[0] for line in help.splitlines() if line.startswith("  -")}
        asked = [option for option in files if option in offered]
        r = Sweep("Uo=2,3", *COARSE, "--set", "CFL=0.4", "--steps", "5", "--out", out, *asked)
        self.assertEqual(r.returncode, 0, r.stderr)
        for case in ("lax-wendroff_Uo=2", "lax-wendroff_Uo=3"):
            present = set(os.listdir(os.path.join(out, case)))
            for option in files:
                self.assertEqual(files[option] in present, option in asked, f"{case}: {option}")
        if "--png" in asked:
            self.assertTrue(os.listdir(os.path.join(out, case, "pictures")))
        else:  # a tool built without the Qt parts: the study is refused
            r = Sweep("Uo=2", "--png", "--out", os.path.join(self.dir, "no-png"))
            self.assertEqual(r.returncode, 2)
            self.assertIn("has no --png option", r.stderr)

    def test_collect_names_cases_that_have_not_run(self):
        out = os.path.join(self.dir, "slurm-not-run")
        r = Sweep("Uo=2,3", *COARSE, "--out", out, "--engine", "slurm")
        self.assertEqual(r.returncode, 0, r.stderr)
        r = Collect(out)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("2 cases (2 not run)", r.stdout)


class SweepSlurm(unittest.TestCase):
    """The array job script: its directives, the case table beside it, and
    one of its tasks run as Slurm would run it."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="sweep-test-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        self.out = os.path.join(self.dir, "study")
        self.args = [*TWELVE, *COARSE, "--steps", "20", "--out", self.out, "--engine", "slurm",
                     "--partition", "short", "--time", "00:10:00", "--cpus-per-task", "2",
                     "--mem", "1G", "--jobs", "5"]
        r = Sweep(*self.args)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("sbatch", r.stderr)
        self.script = os.path.join(self.out, "sweep.sbatch")

    def test_script_has_the_directives_and_the_case_table_one_row_per_task(self):
        with open(self.script) as f:
            text = f.read()
        directives = [line.split(None, 1)[1] for line in text.splitlines()
                      if line.startswith("#SBATCH ")]
        for expected in ["--array=1-12%5", "--ntasks=1", "--cpus-per-task=2",
                         "--partition=short", "--time=00:10:00", "--mem=1G"]:
            self.assertIn(expected, directives)
        self.assertTrue(text.startswith("#!/bin/bash\n"))
        with open(os.path.join(self.out, "cases.tsv")) as f:
            rows = [line.rstrip("\n").split("\t") for line in f]
        self.assertEqual(rows[0], ["case", "dir", "method", "CFL", "Uo"])
        self.assertEqual([r[0] for r in rows[1:]], [str(k) for k in range(1, 13)])
        for r in rows[1:]:
            self.assertEqual(os.path.basename(r[1]), f"{r[2]}_CFL={r[3]}_Uo={r[4]}")
            with open(os.path.join(r[1], "run.sh")) as f:
                self.assertIn("--threads 2 ", f.read())
        self.assertEqual(EndedCases(self.out), [], "writing the script ran a case")

    @unittest.skipUnless(BatchHasJson(), "aerostep-batch has no --json yet")
    def test_an_array_task_runs_its_row_once(self):
        env = dict(os.environ, SLURM_ARRAY_TASK_ID="7")
        case = "harten_CFL=0.6_Uo=2"
        summary = os.path.join(self.out, case, "summary.json")
        stamps = []
        for _ in range(2):  # the second time the case has ended: nothing runs
            r = subprocess.run(["bash", self.script], env=env, capture_output=True, text=True)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(EndedCases(self.out), [case])
            stamps.append(os.stat(summary).st_mtime_ns)
        self.assertEqual(stamps[0], stamps[1], "an ended case ran again")
        with open(summary) as f:
            ran = json.load(f)
        self.assertEqual((ran["method"], ran["Jt"], ran["parameters"]["CFL"],
                          ran["parameters"]["Uo"], ran["parameters"]["Nx"]),
                         ("harten", 20, 0.6, 2, 24))
        # Resumed, the array holds the other cases only.
        r = Sweep(*self.args, "--resume")
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(self.script) as f:
            self.assertIn("#SBATCH --array=1-6,8-12%5\n", f.read())
        env["SLURM_ARRAY_TASK_ID"] = "13"
        r = subprocess.run(["bash", self.script], env=env, capture_output=True, text=True)
        self.assertEqual(r.returncode, 1)
        self.assertIn("no case 13", r.stderr)

    def test_paths_are_quoted_in_the_script_and_in_the_printed_command(self):
        # A space, quotes, a percent sign and a hash: each breaks a bare
        # #SBATCH line; the $(...) and ; make the printed line a command.
        out = os.path.join(self.dir, "a b 'q' \"d\" 50% #1 $(touch x); y")
        r = Sweep("Uo=2,3", *COARSE, "--out", out, "--engine", "slurm")
        self.assertEqual(r.returncode, 0, r.stderr)
        hint = r.stderr.splitlines()[-1]
        self.assertEqual(shlex.split(hint[hint.index("submit it with: ") + 16:]),
                         ["sbatch", os.path.join(out, "sweep.sbatch")])
        with open(os.path.join(out, "sweep.sbatch")) as f:
            directives = [line for line in f.read().splitlines() if line.startswith("#SBATCH")]
        quoted = out.replace('"', '\\"').replace("%", "%%")
        self.assertIn(f'#SBATCH --output="{quoted}/slurm-%A_%a.out"', directives)

    def test_a_study_directory_takes_its_own_study_only(self):
        other = os.path.join(self.dir, "other")
        os.makedirs(other)
        with open(os.path.join(other, "notes.txt"), "w") as f:
            f.write("not a study\n")
        cases = [
            # arguments, a part of the one line of stderr
            (self.args, "holds this study already (--resume finishes it)"),
            ([*self.args[:-2], "--jobs", "3", "Uo=2,4", "--resume"], "holds another study"),
            ([*self.args[:-2], "--out", other], "not an empty study directory"),
        ]
        for args, mention in cases:
            with self.subTest(args=args):
                r = Sweep(*args)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn(mention, r.stderr)
        self.assertEqual(os.listdir(other), ["notes.txt"])

    def test_the_docs_show_the_script_the_tool_writes_and_every_option(self):
        with open(STUDIES_DOC) as f:
            section = f.read()
        shown = section[section.index("```bash\n") + 8:]
        shown = shown[:shown.index("```")]
        out = os.path.join(self.dir, "mach-study")
        r = Sweep("--method", "godunov,harten,lax-wendroff", "CFL=0.5:0.8:0.1", "Uo=2:5:1",
                  "--out", out, "--engine", "slurm", "--partition", "short", "--time",
                  "00:20:00", "--mem", "500M")
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(os.path.join(out, "sweep.sbatch")) as f:
            self.assertEqual(f.read().replace(out, "/home/user/mach-study"), shown)
        usage = subprocess.run([sys.executable, SWEEP, "--help"], capture_output=True,
                               text=True).stdout
        options = set(re.findall(r"(?<![\w-])--[a-z][a-z-]*", usage))
        self.assertGreater(len(options), 20)
        for option in sorted(options):
            self.assertTrue(f"`{option}" in section, f"{option} is not in docs/studies.md")

    def test_submit_without_slurm_says_so(self):
        r = Sweep("Uo=2,3", *COARSE, "--out", os.path.join(self.dir, "submitted"),
                  "--engine", "slurm", "--submit", env=dict(os.environ, PATH="/nonexistent"))
        self.assertEqual(r.returncode, 1)
        self.assertIn("sbatch not found", r.stderr)

    @unittest.skipUnless(BatchHasJson(), "aerostep-batch has no --json yet")
    def test_real_array_on_a_single_node_slurm(self):
        cluster = OneNodeSlurm(self.dir)
        self.addCleanup(cluster.Stop)
        reason = cluster.Start()
        if reason:
            self.skipTest("no single-node Slurm (Debian slurmctld, slurmd, munge) here: " +
                          reason + "; the submitted array job is not run")
        study = ["--method", "godunov,harten", "Uo=2,3", *COARSE, "--steps", "20"]
        local = os.path.join(self.dir, "local")
        r = Sweep(*study, "--out", local)
        self.assertEqual(r.returncode, 0, r.stderr)
        # The array tasks' output files go into a directory whose name needs
        # quoting and escaping in the script.
        out = os.path.join(self.dir, "sub mitted 'q' \"d\" 50%")
        r = Sweep(*study, "--out", out, "--engine", "slurm", "--partition", cluster.partition,
                  "--time", "00:05:00", "--submit", env=cluster.env)
        self.assertEqual(r.returncode, 0, r.stderr)
        job = re.search(r"Submitted batch job (\d+)", r.stdout)
        self.assertTrue(job, r.stdout)
        self.assertIn(f"as job {job[1]}: 4 array tasks of 1 cpu each, on partition "
                      f"{cluster.partition}; follow them with: squeue -j {job[1]}", r.stderr)
        deadline = time.monotonic() + 120
        while len(EndedCases(out)) < 4 and time.monotonic() < deadline:
            time.sleep(0.2)
        self.assertEqual(len(EndedCases(out)), 4, cluster.Log())
        self.assertEqual(Summaries(out), Summaries(local))
        self.assertEqual(len([n for n in os.listdir(out) if n.startswith("slurm-")]), 4,
                         "one output file per array task")


def FreePort():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class OneNodeSlurm:
    """A Slurm controller and node daemon on this machine with a munge of
    their own, all in one directory, for one test; stopped by their ids."""

    partition = "sweep"

    def __init__(self, parent):
        self.dir = os.path.join(parent, "slurm")
        self.processes = []
        self.env = None

    def Start(self):
        """Starts the daemons; the reason when they cannot run here, or ""."""
        missing = [p for p in ("munged", "slurmctld", "slurmd", "sbatch", "sinfo")
                   if not shutil.which(p)]
        if missing:
            return "missing " + " ".join(missing)
        if os.geteuid() != 0:
            return "the daemons need root"
        d = self.dir
        for sub in ("munge", "state", "spool"):
            os.makedirs(os.path.join(d, sub), mode=0o700)
        os.chmod(d, 0o755)  # the socket's directories must be searchable
        with open(os.path.join(d, "munge", "munge.key"), "wb") as f:
            f.write(os.urandom(1024))
        os.chmod(os.path.join(d, "munge", "munge.key"), 0o600)
        os.chmod(os.path.join(d, "munge"), 0o755)
        host = socket.gethostname().split(".")[0]
        sock = os.path.join(d, "munge", "munge.sock")
        config = os.path.join(d, "slurm.conf")
        with open(config, "w") as f:
            f.write(f"""ClusterName=aerostep-test
SlurmctldHost={host}(127.0.0.1)
SlurmUser=root
SlurmdUser=root
SlurmctldPort={FreePort()}
SlurmdPort={FreePort()}
AuthType=auth/munge
AuthInfo=socket={sock}
CredType=cred/munge
StateSaveLocation={d}/state
SlurmdSpoolDir={d}/spool
SlurmctldPidFile={d}/slurmctld.pid
SlurmdPidFile={d}/slurmd.pid
SlurmctldLogFile={d}/slurmctld.log
SlurmdLogFile={d}/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
JobCompType=jobcomp/none
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
MpiDefault=none
ReturnToService=2
NodeName={host} NodeAddr=127.0.0.1 CPUs={min(4, os.cpu_count() or 1)} State=UNKNOWN
PartitionName={self.partition} Nodes={host} Default=YES MaxTime=INFINITE State=UP
""")
        self.env = dict(os.environ, SLURM_CONF=config)
        quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                     stderr=subprocess.DEVNULL, env=self.env)
        self.processes.append(subprocess.Popen(
            ["munged", "--foreground", "--force", f"--socket={sock}",
             f"--key-file={d}/munge/munge.key", f"--log-file={d}/munge/munged.log",
             f"--pid-file={d}/munge/munged.pid", f"--seed-file={d}/munge/munged.seed"], **quiet))
        deadline = time.monotonic() + 10
        while not os.path.exists(sock) and time.monotonic() < deadline:
            time.sleep(0.05)
        if not os.path.exists(sock):
            return "munged did not start"
        self.processes.append(subprocess.Popen(["slurmctld", "-D", "-i", "-f", config], **quiet))
        self.processes.append(subprocess.Popen(["slurmd", "-D", "-f", config, "-N", host],
                                               **quiet))
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            if any(p.poll() is not None for p in self.processes):
                return "a daemon ended at its start: " + self.Log()
            r = subprocess.run(["sinfo", "-h", "-o", "%T"], capture_output=True, text=True,
                               env=self.env)
            if r.stdout.strip() == "idle":
                return ""
            time.sleep(0.2)
        return "the node did not become idle within 30 s: " + self.Log()

    def Log(self):
        lines = []
        for name in ("slurmctld.log", "slurmd.log"):
            try:
                with open(os.path.join(self.dir, name)) as f:
                    lines += [f"{name}: {l}" for l in f.read().splitlines()[-3:]]
            except OSError:
                pass
        return " | ".join(lines)

    def Stop(self):
        for p in reversed(self.processes):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        self.processes = []


if __name__ == "__main__":
    unittest.main()
