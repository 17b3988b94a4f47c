#!/usr/bin/python3
# aerostep-sweep: parameter studies of aerostep-batch. A study (schemes,
# parameters with lists or ranges, fixed settings, outputs) is expanded into
# one aerostep-batch command per case, each in a directory named by its
# parameters, and handed to an engine that runs many independent jobs: none
# (one case after another), GNU parallel, or a Slurm job array.
# `aerostep-sweep collect DIR` gathers the cases' JSON summaries into one CSV.
#
# Standard library only: the script runs on Debian's /usr/bin/python3.

import csv
import decimal
import io
import itertools
import json
import math
import os
import queue
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor
from decimal import Decimal

PROGRAM = "aerostep-sweep"

# The problem parameters aerostep-batch takes with --set, and "refine", its
# --refine K (the grid of the problem K times finer); which of them are whole
# numbers.
PARAMETERS = ["CFL", "Lt", "Nout", "Lx", "Ly", "Nx", "Ny", "Mx", "My", "Uo", "Po", "Ro", "G",
              "ViscosityCoef", "refine"]
INTEGER_PARAMETERS = {"Nout", "Nx", "Ny", "Mx", "My", "refine"}
METHODS = ["godunov", "lax-wendroff", "harten"]
# Outputs a case may write beside its JSON summary: the option of
# aerostep-batch and the name it gets in the case directory.
OUTPUTS = {"save": ("--save", "run.aerorun"), "vtk": ("--vtk", "flow.vti"),
           "csv": ("--csv", "cells.csv"), "png": ("--png", "pictures"),
           "dump": ("--dump", "dump.txt")}
ENGINES = ["local", "parallel", "slurm"]
DEFAULT_MAX_CASES = 1000

# The files of a study directory and of each case directory.
STUDY_FILE = "study.json"
CASE_TABLE = "cases.tsv"
CASE_LIST = "cases.list"
JOB_LOG = "joblog"
JOBS_FILE = "jobs"  # GNU parallel's jobs, when long cases change them
SLURM_SCRIPT = "sweep.sbatch"
RESULTS_FILE = "results.csv"
CASE_SCRIPT = "run.sh"
SUMMARY = "summary.json"
EXIT_STATUS = "exit-status"  # written when the case has ended, with its status
CASE_STDERR = "stderr.txt"
CASE_STDOUT = "stdout.txt"

# Exit statuses: 0 every case done, 1 the engine or a file failed (or the
# study was interrupted), 2 a bad study, 3 one case or more failed.
EXIT_ENGINE, EXIT_BAD_STUDY, EXIT_CASE_FAILED = 1, 2, 3

USAGE = """\
usage: aerostep-sweep [STUDY.json] [NAME=VALUES ...] --out DIR [OPTION ...]
       aerostep-sweep collect DIR [--csv FILE]

A study: the schemes, the parameters swept, the fixed settings and the outputs,
from a study file and/or the command line (the command line wins).
  STUDY.json, --study FILE
                      the study file (JSON: methods, parameters, fixed,
                      steps, outputs)
  NAME=VALUES         a swept parameter: a list 2,3,4, an inclusive range
                      0.4:0.8:0.1 (start:stop:step), or both: 2,3:5:1;
                      refine=1,2,4 runs the problem on grids 1, 2 and 4
                      times finer (Nx, Ny, Mx and My multiplied)
  --method LIST       schemes, e.g. godunov,harten,lax-wendroff
                      (default lax-wendroff)
  --set NAME=VALUE    a fixed parameter (may be repeated)
  --steps N           every case stops after N steps (default: at Lt)
  --save, --vtk, --csv, --png, --dump
                      outputs of each case beside its JSON summary
                      (run.aerorun, flow.vti, cells.csv, pictures/, dump.txt)
  --out DIR           the study directory (one directory per case in it)
  --max-cases N       refuse a study of more cases without --yes (default 1000)
  --yes               run a study of more cases than --max-cases (1000000
                      at most)
  --dry-run           print the cases' commands and write nothing
Engines:
  --engine E          local (default: one case after another), parallel (GNU
                      parallel) or slurm (a job array script)
  --jobs N            cases at once (parallel: default the cores, and no more
                      than the cases; slurm: the array's limit of running
                      tasks)
  --threads N         solver threads per case (default: the cores / jobs,
                      at least 1; parallel without --jobs: by each case's
                      cost; slurm: --cpus-per-task)
  --resume            finish an interrupted study in DIR: the cases that
                      ended are not run again
  --hosts FILE        parallel: run on the machines of FILE (GNU parallel's
                      --sshloginfile; DIR and aerostep-batch must be at the
                      same paths on every machine)
  --partition P, --time T, --cpus-per-task N, --mem M
                      slurm: the directives of each array task
  --submit            slurm: submit the script with sbatch (default: only
                      write it)
  --batch PATH        the aerostep-batch program (default: beside this one,
                      else on PATH)
  --help, -h          show this help
Exit status: 0 every case done, 1 the engine failed or the study was
interrupted, 2 a bad study (nothing run), 3 one case or more failed.
"""


class StudyError(Exception):
    """A bad study or command line: one line, exit status 2."""


class Interrupted(Exception):
    """SIGTERM or SIGHUP arrived."""

    def __init__(self, signal):
        super().__init__(signal)
        self.signal = signal


def RaiseInterrupted(signum, frame):
    raise Interrupted(signum)


# A value in a message is shown as aerostep-batch shows it: in single quotes,
# cut with "..." after this many characters.
QUOTED_LENGTH = 60


def EscapeChar(ch):
    """One character as a one-line message shows it: line breaks, tabs,
    control characters, line and paragraph separators, direction marks,
    bytes that are not UTF-8 (as the command line and the file system hand
    them over), quotes and backslashes escaped."""
    cp = ord(ch)
    if ch in "\n\t\r":
        return {"\n": "\\n", "\t": "\\t", "\r": "\\r"}[ch]
    if ch in "\\'":
        return "\\" + ch
    if 0xdc80 <= cp <= 0xdcff:  # a byte that is not UTF-8
        return f"\\x{cp - 0xdc00:02x}"
    if 0xd800 <= cp <= 0xdfff:  # a lone surrogate, as its bytes
        return "".join(f"\\x{b:02x}" for b in ch.encode("utf-8", "surrogatepass"))
    if cp < 0x20 or 0x7f <= cp < 0xa0:
        return f"\\x{cp:02x}" if cp < 0x80 else f"\\u{cp:04x}"
    if cp in (0x2028, 0x2029, 0x200e, 0x200f) or 0x202a <= cp <= 0x202e or \
            0x2066 <= cp <= 0x2069:
        return f"\\u{cp:04x}"
    return ch


def Escape(text):
    """A text of a message on one line, whole, with its characters escaped as
    EscapeChar does."""
    return "".join(EscapeChar(ch) for ch in str(text))


def Quote(text):
    """A value for a one-line message: escaped, in single quotes, and cut
    after QUOTED_LENGTH characters."""
    text = str(text)
    shown = "".join(EscapeChar(ch) for ch in text[:QUOTED_LENGTH])
    return f"'{shown}'" + ("..." if len(text) > QUOTED_LENGTH else "")


# --- Values, lists and ranges ---------------------------------------------

def ParseDecimal(text, where):
    """A finite decimal number of the whole text, exactly as written."""
    if isinstance(text, Decimal):
        value = text
    elif isinstance(text, bool) or not isinstance(text, (str, int)):
        raise StudyError(f"{where}: {Quote(text)} is not a number")
    else:
        try:
            value = Decimal(text if isinstance(text, str) else int(text))
        except decimal.InvalidOperation:
            raise StudyError(f"{where}: {Quote(text)} is not a number") from None
    if not value.is_finite():
        raise StudyError(f"{where}: {Quote(text)} is not a finite number")
    # Beyond a double's range (and before its digits are written out).
    if value != 0 and not -330 < value.adjusted() < 309:
        raise StudyError(f"{where}: {Quote(text)} is out of range")
    return value


def FormatValue(value):
    """A value written as briefly as it reads: 0.5, 2, 0.001, 1200."""
    text = format(value.normalize(), "f")
    return "0" if text in ("-0", "") else text


# Values closer to the stop than this share of the step still belong to the
# range, so that a stop reached up to rounding is included.
RANGE_TOLERANCE = Decimal("1e-9")
# No range holds more than this many values, and no study more cases, even
# with --yes: each case is a directory and a line of the case table.
MAX_RANGE_VALUES = 1000000
MAX_STUDY_CASES = 1000000


def ParseRange(name, text):
    """start:stop:step, inclusive of stop, in exact decimal arithmetic: its
    start, step and number of values, not the values themselves."""
    where = Escape(f"{name}={text}")
    parts = text.split(":")
    if len(parts) != 3 or not all(p.strip() for p in parts):
        raise StudyError(f"{where}: a range is start:stop:step")
    start, stop, step = (ParseDecimal(p.strip(), where) for p in parts)
    if step == 0:
        raise StudyError(f"{where}: the step is zero")
    if (stop - start) * step < 0:
        raise StudyError(f"{where}: empty range: a step of {FormatValue(step)} never goes from "
                         f"{FormatValue(start)} to {FormatValue(stop)}")
    count = ((stop - start) / step + RANGE_TOLERANCE).to_integral_value(decimal.ROUND_FLOOR)
    if count >= MAX_RANGE_VALUES:
        raise StudyError(f"{where}: more than {MAX_RANGE_VALUES} values")
    return start, step, int(count) + 1


class SweptValues:
    """The values of one swept parameter as written: single values and
    ranges, each a start, a step and a count. Their number is known without
    expanding a range; Texts() expands them once the study is known to be
    small enough."""

    def __init__(self, name, segments):
        self.name = name
        self.segments = segments  # (start, step, count)

    def __len__(self):
        return sum(count for _, _, count in self.segments)

    def Texts(self):
        """The values as texts, in order, each a whole number where the
        parameter needs one, and none twice."""
        seen = set()
        texts = []
        for start, step, count in self.segments:
            for k in range(count):
                v = start + k * step
                if self.name in INTEGER_PARAMETERS and v != v.to_integral_value():
                    raise StudyError(f"parameter {self.name}: {FormatValue(v)} is not a whole "
                                     "number")
                if v in seen:
                    raise StudyError(f"parameter {self.name}: the value {FormatValue(v)} comes "
                                     "twice")
                seen.add(v)
                texts.append(FormatValue(v))
        return texts


def ParseValues(name, given):
    """The values of one swept parameter, from a string such as `2,3:5:1`, a
    number, or a list of numbers and such strings."""
    if name not in PARAMETERS:
        raise StudyError(f"parameter {Quote(name)}: unknown (known: {' '.join(PARAMETERS)})")
    items = given if isinstance(given, list) else [given]
    segments = []
    for item in items:
        if isinstance(item, str):
            for part in item.split(","):
                part = part.strip()
                if not part:
                    raise StudyError(f"{Escape(f'{name}={item}')}: an empty value")
                if ":" in part:
                    segments.append(ParseRange(name, part))
                else:
                    segments.append((ParseDecimal(part, Escape(f"{name}={item}")), 0, 1))
        else:
            segments.append((ParseDecimal(item, f"parameter {name}"), 0, 1))
    if not segments:
        raise StudyError(f"parameter {name}: no values")
    return SweptValues(name, segments)


def ExpandValues(name, given):
    return ParseValues(name, given).Texts()


# --- The study --------------------------------------------------------------

class Study:
    def __init__(self):
        self.methods = None        # list of scheme names
        self.parameters = {}       # name -> SweptValues, as written
        self.values = None         # name -> list of value texts, once expanded
        self.fixed = {}            # name -> value text
        self.steps = None          # int or None
        self.outputs = []          # keys of OUTPUTS

    def CaseCount(self):
        """The number of cases, from the number of each parameter's values:
        nothing is expanded."""
        return len(self.methods) * math.prod(len(v) for v in self.parameters.values())

    def Expand(self):
        self.values = {name: v.Texts() for name, v in self.parameters.items()}

    def Describe(self):
        """What decides the cases' results: kept in the study directory so
        that a resumed study is the same study."""
        return {"methods": self.methods, "parameters": self.values, "fixed": self.fixed,
                "steps": self.steps, "outputs": self.outputs}


def ParseMethods(value, where):
    names = value if isinstance(value, list) else str(value).split(",")
    methods = []
    for m in names:
        m = m.strip() if isinstance(m, str) else m
        if m not in METHODS:
            raise StudyError(f"{where}: unknown method {Quote(m)} ({', '.join(METHODS)})")
        if m in methods:
            raise StudyError(f"{where}: the method {m} comes twice")
        methods.append(m)
    if not methods:
        raise StudyError(f"{where}: no methods")
    return methods


def ParseFixed(name, value, where):
    if name not in PARAMETERS:
        raise StudyError(f"{where} {Quote(name)}: unknown parameter "
                         f"(known: {' '.join(PARAMETERS)})")
    v = ParseDecimal(value, f"{where} {name}")
    if name in INTEGER_PARAMETERS and v != v.to_integral_value():
        raise StudyError(f"{where} {name}: {FormatValue(v)} is not a whole number")
    return FormatValue(v)


def ParseSteps(value, where):
    v = ParseDecimal(value, where)
    if v < 0 or v != v.to_integral_value() or v > 2147483647:
        raise StudyError(f"{where}: {Quote(value)} is not a number of steps (0 or more)")
    return int(v)


def ParseOutputs(value, where):
    if not isinstance(value, list):
        raise StudyError(f"{where}: a list of {', '.join(OUTPUTS)}")
    for o in value:
        if not isinstance(o, str) or o not in OUTPUTS:
            raise StudyError(f"{where}: unknown output {Quote(o)} ({', '.join(OUTPUTS)})")
    return list(dict.fromkeys(value))


def ReadStudyFile(path, study):
    try:
        with open(path, encoding="utf-8") as f:
            data = json.load(f, parse_float=Decimal, parse_int=Decimal)
    except OSError as e:
        raise StudyError(f"study file {Quote(path)}: {e.strerror}") from None
    except (ValueError, RecursionError) as e:  # UnicodeDecodeError is a ValueError
        raise StudyError(f"study file {Quote(path)}: not JSON ({e})") from None
    if not isinstance(data, dict):
        raise StudyError(f"study file {Quote(path)}: expected a JSON object")
    where = f"study file {Quote(path)}"
    for key, value in data.items():
        if key == "methods":
            study.methods = ParseMethods(value, f"{where}: methods")
        elif key == "parameters":
            if not isinstance(value, dict):
                raise StudyError(f"{where}: parameters: expected an object NAME: VALUES")
            for name, given in value.items():
                study.parameters[name] = ParseValues(name, given)
        elif key == "fixed":
            if not isinstance(value, dict):
                raise StudyError(f"{where}: fixed: expected an object NAME: VALUE")
            for name, v in value.items():
                study.fixed[name] = ParseFixed(name, v, f"{where}: fixed")
        elif key == "steps":
            study.steps = None if value is None else ParseSteps(value, f"{where}: steps")
        elif key == "outputs":
            study.outputs = ParseOutputs(value, f"{where}: outputs")
        else:
            raise StudyError(f"{where}: unknown key {Quote(key)} "
                             "(methods, parameters, fixed, steps, outputs)")


class Options:
    def __init__(self):
        self.study = Study()
        self.out = None
        self.engine = "local"
        self.jobs = None
        self.threads = None
        self.resume = False
        self.hosts = None
        self.partition = None
        self.time = None
        self.cpus_per_task = None
        self.mem = None
        self.submit = False
        self.max_cases = DEFAULT_MAX_CASES
        self.yes = False
        self.dry_run = False
        self.batch = None


def PositiveInt(text, option, lo=1):
    if not (text.isascii() and text.isdigit()):
        raise StudyError(f"{option} {Quote(text)}: expected a whole number")
    v = int(text)
    if v < lo:
        raise StudyError(f"{option} {Quote(text)}: expected {lo} or more")
    return v


def ParseCommandLine(args):
    o = Options()
    study = o.study
    files, params, fixed, methods, outputs = [], [], [], None, []
    steps = None
    k = 0

    def Value(option):
        nonlocal k
        if k + 1 >= len(args):
            raise StudyError(f"{option} needs a value")
        k += 1
        return args[k]

    while k < len(args):
        a = args[k]
        if a in ("--help", "-h"):
            return None
        elif a == "--method":
            methods = Value(a)
        elif a == "--set":
            v = Value(a)
            if "=" not in v:
                raise StudyError(f"--set {Quote(v)}: expected NAME=VALUE")
            fixed.append(v)
        elif a == "--steps":
            steps = Value(a)
        elif a in ("--save", "--vtk", "--csv", "--png", "--dump"):
            outputs.append(a[2:])
        elif a == "--out":
            o.out = Value(a)
        elif a == "--engine":
            o.engine = Value(a)
            if o.engine not in ENGINES:
                raise StudyError(f"--engine {Quote(o.engine)}: unknown ({', '.join(ENGINES)})")
        elif a == "--jobs":
            o.jobs = PositiveInt(Value(a), a)
        elif a == "--threads":
            o.threads = PositiveInt(Value(a), a)
        elif a == "--resume":
            o.resume = True
        elif a == "--hosts":
            o.hosts = Value(a)
        elif a == "--partition":
            o.partition = Value(a)
        elif a == "--time":
            o.time = Value(a)
        elif a == "--cpus-per-task":
            o.cpus_per_task = PositiveInt(Value(a), a)
        elif a == "--mem":
            o.mem = Value(a)
        elif a == "--submit":
            o.submit = True
        elif a == "--max-cases":
            o.max_cases = PositiveInt(Value(a), a)
        elif a == "--yes":
            o.yes = True
        elif a == "--dry-run":
            o.dry_run = True
        elif a == "--batch":
            o.batch = Value(a)
        elif a == "--study":
            files.append(Value(a))
        elif a.startswith("-"):
            raise StudyError(f"unknown argument {Quote(a)}")
        elif "=" in a:
            params.append(a)
        else:
            files.append(a)
        k += 1

    if len(files) > 1:
        raise StudyError(f"one study file at most, not {Quote(files[0])} and {Quote(files[1])}")
    if files:
        ReadStudyFile(files[0], study)
    # The command line adds to the study file and replaces what it names,
    # swept or fixed there.
    if methods is not None:
        study.methods = ParseMethods(methods, "--method")
    swept = {p.split("=", 1)[0] for p in params}
    fixedHere = {f.split("=", 1)[0] for f in fixed}
    for p in params:
        name, given = p.split("=", 1)
        study.parameters[name] = ParseValues(name, given)
        if name not in fixedHere:
            study.fixed.pop(name, None)
    for f in fixed:
        name, v = f.split("=", 1)
        study.fixed[name] = ParseFixed(name, v, "--set")
        if name not in swept:
            study.parameters.pop(name, None)
    if steps is not None:
        study.steps = ParseSteps(steps, "--steps")
    if outputs:
        study.outputs = list(dict.fromkeys(study.outputs + outputs))
    if study.methods is None:
        study.methods = ["lax-wendroff"]
    for name in study.parameters:
        if name in study.fixed:
            raise StudyError(f"parameter {name}: both swept and fixed")

    if o.out is None and not o.dry_run:
        raise StudyError("--out DIR is needed: the study directory")
    # The study directory's path goes into tab-separated tables, line lists,
    # and the commands the tool prints, all UTF-8: no control character may
    # break them.
    if o.out is not None and any(EscapeChar(c) != c and c not in "\\'"
                                 for c in os.path.abspath(o.out)):
        raise StudyError(f"--out {Quote(o.out)}: a tab, a line break, another control "
                         "character or a byte that is not UTF-8 in the path")
    # A backslash turns off Slurm's patterns of the --output file (and is
    # itself removed from the name).
    if o.out is not None and o.engine == "slurm" and "\\" in os.path.abspath(o.out):
        raise StudyError(f"--out {Quote(o.out)}: a backslash in the path, which Slurm's "
                         "--output file name cannot hold")
    if o.hosts is not None and o.engine != "parallel":
        raise StudyError("--hosts is for --engine parallel")
    slurmOnly = [o.partition, o.time, o.cpus_per_task, o.mem]
    if o.engine != "slurm" and (any(v is not None for v in slurmOnly) or o.submit):
        raise StudyError("--partition, --time, --cpus-per-task, --mem and --submit are for "
                         "--engine slurm")
    if o.engine == "slurm" and o.threads is not None and o.cpus_per_task is not None \
            and o.threads != o.cpus_per_task:
        raise StudyError("--threads and --cpus-per-task differ: a case runs on its task's cpus")
    for option, text in (("--partition", o.partition), ("--time", o.time), ("--mem", o.mem)):
        if text is not None and (not text or any(c.isspace() for c in text) or
                                 not text.isprintable()):
            raise StudyError(f"{option} {Quote(text)}: an empty value, or one with spaces or "
                             "control characters")
    return o


# --- Cases --------------------------------------------------------------------

class Case:
    def __init__(self, index, method, values):
        self.index = index          # 1, 2, ... in the order of the case table
        self.method = method
        self.values = values        # list of (name, value text), swept parameters only
        self.name = "_".join([method] + [f"{n}={v}" for n, v in values])


# A directory name's limit on common file systems is 255 bytes.
MAX_CASE_NAME = 255


def ExpandCases(study):
    names = list(study.values)
    lists = [study.values[n] for n in names]
    cases = []
    for method in study.methods:
        for combo in itertools.product(*lists):
            cases.append(Case(len(cases) + 1, method, list(zip(names, combo))))
    return cases


def CoreCount():
    try:
        return len(os.sched_getaffinity(0))
    except (AttributeError, OSError):
        return os.cpu_count() or 1


def DefaultJobs(cases, cores):
    """GNU parallel's jobs when --jobs is not given: a case a core, which
    computes most per core (two threads a case were measured slower on a
    full machine), and no more jobs than cases, the cases then sharing the
    cores."""
    return max(1, min(len(cases), cores))


def BatchArguments(study, case, threads, caseDir=None):
    """The aerostep-batch arguments of one case; with caseDir, its outputs
    too (file names inside the case directory)."""
    args = ["--method", case.method]
    for name, value in list(study.fixed.items()) + case.values:
        args += ["--refine", value] if name == "refine" else ["--set", f"{name}={value}"]
    if study.steps is not None:
        args += ["--steps", str(study.steps)]
    args += ["--threads", str(threads), "--quiet"]
    if caseDir is not None:
        args += ["--json", SUMMARY]
        for key in study.outputs:
            option, fileName = OUTPUTS[key]
            args += [option, fileName]
    return args


def FindBatch(given):
    if given:
        path = shutil.which(given) if os.sep not in given else given
        if not path or not os.access(path, os.X_OK):
            raise StudyError(f"--batch {Quote(given)}: not an executable program")
        return os.path.abspath(path)
    if os.environ.get("AEROSTEP_BATCH"):
        return FindBatch(os.environ["AEROSTEP_BATCH"])
    here = os.path.dirname(os.path.realpath(__file__))
    for candidate in (os.path.join(here, "..", "batch", "aerostep-batch"),
                      os.path.join(here, "aerostep-batch")):
        if os.access(candidate, os.X_OK):
            return os.path.abspath(candidate)
    path = shutil.which("aerostep-batch")
    if not path:
        raise StudyError("aerostep-batch not found (beside aerostep-sweep, on PATH, or --batch)")
    return os.path.abspath(path)


def CheckOutputs(batch, study):
    """The options the cases need, as aerostep-batch's help lists them."""
    r = subprocess.run([batch, "--help"], stdin=subprocess.DEVNULL, capture_output=True,
                       text=True, errors="replace")
    # An option the tool offers opens a line of its help; the same words
    # elsewhere in a line only mention it.
    offered = {line.split()[0] for line in r.stdout.splitlines() if line.startswith("  -")}
    for option in ["--json"] + [OUTPUTS[key][0] for key in study.outputs]:
        if option not in offered:
            return f"{Quote(batch)} has no {option} option"
    return None


# The cost of one cell step on one thread against Lax-Wendroff's: Godunov's
# exact Riemann solver made its step 7 to 15 times as costly on the machines
# measured, Harten's 1.4 to 1.7 times.
STEP_COST = {"godunov": 10.0, "harten": 1.5, "lax-wendroff": 1.0}


def ProbeCases(batch, study, cases, threads):
    """Each case's settings as aerostep-batch judges them, with its first
    step taken and no file of the study written: the first bad case's
    message, or None, and each case's estimated cost by case index (cell
    steps weighted by STEP_COST; the steps from Lt and the first time step).
    A case whose first step fails is no bad study: it costs that step."""
    def Probe(case, scratch):
        summary = os.path.join(scratch, f"{case.index}.json")
        steps = 1 if study.steps is None else min(1, study.steps)
        args = [batch] + BatchArguments(study, case, threads) + \
            ["--steps", str(steps), "--json", summary]
        r = subprocess.run(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, text=True, errors="replace")
        if r.returncode not in (0, EXIT_CASE_FAILED):
            line = next((l for l in r.stderr.splitlines() if l.strip()), f"status {r.returncode}")
            return f"case {case.name}: {line}", 0.0
        return None, STEP_COST[case.method] * EstimatedSteps(summary, study.steps, r.returncode)

    with tempfile.TemporaryDirectory(prefix="aerostep-sweep-") as scratch, \
            ThreadPoolExecutor(max_workers=min(CoreCount(), 16)) as pool:
        results = list(pool.map(lambda c: Probe(c, scratch), cases))
    for message, _ in results:
        if message:
            return message, {}
    return None, {c.index: cost for c, (_, cost) in zip(cases, results)}


def EstimatedSteps(summaryPath, stepLimit, status):
    """Cell steps of a case from the summary of its first step: the fluid
    cells times the steps to Lt at that step's dt, or the step limit."""
    try:
        with open(summaryPath, encoding="utf-8") as f:
            summary = json.load(f)
        cells = float(summary["fluid_cells"])
        dt = float(summary["dt"])
        lt = float(summary["parameters"]["Lt"])
    except (OSError, ValueError, KeyError, TypeError):
        return 1.0
    steps = lt / dt if status == 0 and dt > 0 and lt > 0 and lt / dt < 1e9 else 1.0
    if stepLimit is not None:
        steps = min(steps, stepLimit)
    return max(1.0, cells) * max(1.0, steps)


def CaseThreads(cases, costs, cores, uniform):
    """The solver threads of each case by index: `uniform` for every case
    when given. Otherwise by cost: with no more cases than cores, all run at
    once and share the cores in proportion to their costs (at least one
    each). With more, a case a core, but a case longer than the study's
    ideal time (its total cost spread over the cores) on one core gets the
    threads that bring it under that, as far as the cores go: on one
    thread, the longest cases of a study of the default problem took 1.3
    times the ideal time, the others waiting for them. GNU parallel then
    runs fewer jobs while they run (see JobsAtStart), so that the cases
    together never take more than the cores."""
    if uniform:
        return {c.index: uniform for c in cases}
    total = sum(costs.get(c.index, 0.0) for c in cases)
    if total <= 0:
        return {c.index: max(1, cores // len(cases)) for c in cases}
    if len(cases) <= cores:
        threads = {c.index: max(1, math.floor(cores * costs[c.index] / total)) for c in cases}
        # The cores left go one by one to the case that would end last.
        for _ in range(cores - sum(threads.values())):
            last = max(cases, key=lambda c: (costs[c.index] / threads[c.index], -c.index))
            threads[last.index] += 1
        return threads
    ideal = total / cores
    threads = {c.index: 1 for c in cases}
    # Each costs more than the ideal, so there are fewer than the cores.
    long = [c for c in LongestFirst(cases, costs) if costs[c.index] > ideal]
    left = cores
    for k, c in enumerate(long):
        # Each long case after this one keeps a core of its own.
        wanted = math.ceil(costs[c.index] / ideal)
        threads[c.index] = max(1, min(wanted, left - (len(long) - k - 1)))
        left -= threads[c.index]
    return threads


def JobsAtStart(root, cases, threads, cores):
    """GNU parallel's jobs at the start of a study whose long cases take more
    than one core each: the cores less those the long cases that have not
    ended take beyond their own job. Each gives them back when it ends."""
    extra = sum(threads[c.index] - 1 for c in cases
                if CaseStatus(os.path.join(root, c.name)) is None)
    return max(1, cores - extra)


def LongestFirst(cases, costs):
    """The order in which GNU parallel starts the cases: the longest first,
    so that no long case starts last and holds up the end of the study."""
    return sorted(cases, key=lambda c: (-costs.get(c.index, 0.0), c.index))


# --- The study directory ------------------------------------------------------

def WriteAtomic(path, text, mode=0o644):
    tmp = f"{path}.tmp{os.getpid()}"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.chmod(tmp, mode)
    os.replace(tmp, path)


def GiveBackCores(jobsFile, count):
    """Shell lines that add `count` to GNU parallel's jobs file: the cores a
    case took beyond its own job go back to the study as it ends. GNU
    parallel reads the file again when a job ends if the file's time stamp
    (in whole seconds) has grown, so the stamp grows by one at least."""
    f = shlex.quote(jobsFile)
    return f"""# The {count} cores this case took beyond its job go back to the study.
(
  flock 9 || exit 0
  jobs=$(cat {f}) || exit 0
  stamp=$(( $(stat -c %Y {f}) + 1 ))
  now=$(date +%s)
  if [ "$now" -gt "$stamp" ]; then stamp=$now; fi
  echo $((jobs + {count})) >{f}.tmp && touch -d "@$stamp" {f}.tmp && mv {f}.tmp {f}
) 9>>{f}.lock
"""


def CaseScript(batch, study, case, caseDir, threads, jobsFile=None):
    command = " ".join(shlex.quote(a) for a in [batch] + BatchArguments(study, case, threads,
                                                                          caseDir))
    giveBack = GiveBackCores(jobsFile, threads - 1) if jobsFile and threads > 1 else ""
    return f"""#!/bin/sh
# Case {case.index}: {case.name}
# Runs aerostep-batch in this directory; {EXIT_STATUS} holds its exit status
# once it has ended, so that an interrupted case has none. A case that has
# ended is not run again (remove {EXIT_STATUS} to run it anew).
cd {shlex.quote(caseDir)} || exit 1
if [ -e {EXIT_STATUS} ]; then exit "$(cat {EXIT_STATUS})"; fi
rm -f {SUMMARY}
{command} >{CASE_STDOUT} 2>{CASE_STDERR}
status=$?
echo "$status" >{EXIT_STATUS}.tmp && mv {EXIT_STATUS}.tmp {EXIT_STATUS}
{giveBack}exit "$status"
"""


def CaseTable(study, cases, root):
    lines = ["\t".join(["case", "dir", "method"] + list(study.parameters))]
    for c in cases:
        lines.append("\t".join([str(c.index), os.path.join(root, c.name), c.method] +
                               [v for _, v in c.values]))
    return "\n".join(lines) + "\n"


def PrepareDirectory(o, batch, cases, threads, order, jobsFile=None):
    """Creates the study directory with the case table, the list of case
    directories in the order the cases start, and one case directory with
    its script per case. A directory that holds another study, or this one
    without --resume, is refused. With `jobsFile`, a case of more than one
    thread gives its extra cores back to GNU parallel as it ends."""
    root = os.path.abspath(o.out)
    description = json.dumps(o.study.Describe(), indent=2, sort_keys=True) + "\n"
    studyPath = os.path.join(root, STUDY_FILE)
    if os.path.exists(studyPath):
        try:
            with open(studyPath, encoding="utf-8") as f:
                stored = f.read()
        except OSError as e:
            raise StudyError(f"{Quote(studyPath)}: {e.strerror}") from None
        if stored != description:
            raise StudyError(f"--out {Quote(o.out)}: the directory holds another study")
        if not o.resume:
            raise StudyError(f"--out {Quote(o.out)}: the directory holds this study already "
                             "(--resume finishes it)")
    elif os.path.exists(root) and (not os.path.isdir(root) or os.listdir(root)):
        raise StudyError(f"--out {Quote(o.out)}: exists and is not an empty study directory")
    try:
        os.makedirs(root, exist_ok=True)
        for c in cases:
            caseDir = os.path.join(root, c.name)
            os.makedirs(caseDir, exist_ok=True)
            WriteAtomic(os.path.join(caseDir, CASE_SCRIPT),
                        CaseScript(batch, o.study, c, caseDir, threads[c.index], jobsFile),
                        0o755)
        WriteAtomic(os.path.join(root, CASE_TABLE), CaseTable(o.study, cases, root))
        WriteAtomic(os.path.join(root, CASE_LIST),
                    "".join(os.path.join(root, c.name) + "\n" for c in order))
        WriteAtomic(studyPath, description)
    except OSError as e:
        raise StudyError(f"--out {Quote(o.out)}: {e.strerror} ({e.filename})") from None
    return root


def CaseStatus(caseDir):
    """The exit status of an ended case, or None."""
    try:
        with open(os.path.join(caseDir, EXIT_STATUS), encoding="utf-8") as f:
            return int(f.read().strip())
    except (OSError, ValueError):
        return None


# --- Engines ------------------------------------------------------------------

def Note(text):
    print(f"{PROGRAM}: {text}", file=sys.stderr, flush=True)


def FormatDuration(seconds):
    """45 s, 3 min, 1 h 20 min."""
    if seconds < 89.5:
        return f"{max(1, round(seconds))} s"
    minutes = round(seconds / 60)
    return f"{minutes} min" if minutes < 90 else f"{minutes // 60} h {minutes % 60} min"


def Warnings(summary):
    """Signs of a final state that cannot be physical, from a case's JSON
    summary: a negative density or pressure somewhere, cells that are not
    finite. A case can end well with them (Lax-Wendroff's pressure dips below
    zero at the step's foot)."""
    signs = []
    for sign, place in (("rho_min<0", "density.min"), ("p_min<0", "pressure.min")):
        v = Lookup(summary, place)
        if isinstance(v, (int, float)) and not isinstance(v, bool) and v < 0:
            signs.append(sign)
    cells = Lookup(summary, "non_finite_cells")
    if isinstance(cells, int) and not isinstance(cells, bool) and cells > 0:
        signs.append("non_finite")
    return signs


def ReadSummary(caseDir):
    """A case's JSON summary, or None."""
    try:
        with open(os.path.join(caseDir, SUMMARY), encoding="utf-8") as f:
            summary = json.load(f)
    except (OSError, ValueError):
        return None
    return summary if isinstance(summary, dict) else None


# With no case ending for this long, a line tells how the study stands.
QUIET_SECONDS = 30


class Progress:
    """The study's progress on stderr, the same with every engine: a line as
    each case ends, and one after QUIET_SECONDS without any, each with the
    cases done, failed, running and waiting and, once a case has ended well,
    an estimate of the time left. The estimate weighs the cases left by their
    costs (the estimated cell steps, see ProbeCases) at the speed, in cost
    per thread-second, at which the cases of the same scheme that ended well
    ran (of any scheme until one has), spread over the threads the engine
    has run at once. A failed case ran only part of its cost: it tells no
    speed."""

    def __init__(self, root, cases, costs, threads):
        self.root = root
        self.total = len(cases)
        self.byDir = {os.path.join(root, c.name): c for c in cases}
        self.cost = {c.index: costs.get(c.index) or 1.0 for c in cases}
        self.method = {c.index: c.method for c in cases}
        self.threads = threads
        self.ended = {}    # index -> exit status
        self.before = set()  # indices of the cases that ended before this run
        self.running = {}  # index -> start (time.monotonic)
        # The costs of the cases that ended well in this run, and the
        # thread-seconds they took, by scheme.
        self.work = {}
        self.spent = {}
        self.peak = 0      # the most threads running at once so far
        self.start = self.said = time.monotonic()
        for c in cases:
            status = CaseStatus(os.path.join(root, c.name))
            if status is not None:
                self.ended[c.index] = status
                self.before.add(c.index)

    def Say(self, text, now):
        self.said = now
        Note(text)

    def Begin(self, how):
        text = f"{self.total} cases, {how}"
        if self.before:
            text += f"; {len(self.before)} ended before, {self.total - len(self.before)} to run"
        self.Say(text, time.monotonic())

    def Started(self, case, now):
        if case.index in self.before:
            return
        self.running[case.index] = now
        self.peak = max(self.peak, sum(self.threads[k] for k in self.running))

    def Ended(self, case, status, now):
        if case.index in self.before:
            return  # its script found it ended and ran nothing
        start = self.running.pop(case.index, now)
        self.ended[case.index] = status
        seconds = now - start
        if seconds > 0 and status == 0:
            m = case.method
            self.work[m] = self.work.get(m, 0.0) + self.cost[case.index]
            self.spent[m] = self.spent.get(m, 0.0) + seconds * self.threads[case.index]
        text = "done" if status == 0 else "failed" if status == EXIT_CASE_FAILED else \
            f"error, status {status}"
        summary = ReadSummary(os.path.join(self.root, case.name))
        signs = Warnings(summary) if summary else []
        if signs:
            text += f" ({' '.join(signs)})"
        self.Say(f"[{len(self.ended)}/{self.total}] {case.name}: {text}, {seconds:.2f} s; "
                 f"{self.Counts(now)}", now)

    def Quiet(self, now):
        """The line said when nothing has been said for QUIET_SECONDS."""
        if now - self.said >= QUIET_SECONDS:
            self.Say(f"after {FormatDuration(now - self.start)}: {self.Counts(now)}", now)

    def NextQuiet(self, now):
        """Seconds until Quiet has something to say."""
        return max(0.0, self.said + QUIET_SECONDS - now)

    def Counts(self, now):
        done = sum(1 for s in self.ended.values() if s == 0)
        running = len(self.running)
        text = f"{done} done, {len(self.ended) - done} failed, {running} running, " \
            f"{self.total - len(self.ended) - running} waiting"
        left = self.TimeLeft(now)
        return text if left is None else f"{text}, about {FormatDuration(left)} left"

    def TimeLeft(self, now):
        """Seconds until the last case ends, or None before any case has
        ended well here (or after the last)."""
        work, spent = sum(self.work.values()), sum(self.spent.values())
        if spent <= 0 or work <= 0 or len(self.ended) == self.total:
            return None
        need = longest = 0.0
        threads = 0
        for index, cost in self.cost.items():
            if index in self.ended:
                continue
            m = self.method[index]
            own = cost * (self.spent[m] / self.work[m] if m in self.work else spent / work)
            if index in self.running:
                own = max(0.0, own - (now - self.running[index]) * self.threads[index])
                longest = max(longest, own / self.threads[index])
            need += own
            threads += self.threads[index]
        return max(need / max(1, min(self.peak, threads)), longest)


def RunLocal(o, root, cases, progress):
    progress.Begin("one after another")
    for c in cases:
        caseDir = os.path.join(root, c.name)
        if o.resume and c.index in progress.before:
            continue
        progress.Started(c, time.monotonic())
        case = subprocess.Popen(["sh", os.path.join(caseDir, CASE_SCRIPT)],
                                stdin=subprocess.DEVNULL)
        # Waited for on a thread of its own, so that this one can say how
        # the study stands meanwhile.
        ended = queue.Queue()
        threading.Thread(target=lambda: ended.put(case.wait()), daemon=True).start()
        try:
            while True:
                try:
                    status = ended.get(timeout=max(0.1, progress.NextQuiet(time.monotonic())))
                    break
                except queue.Empty:
                    progress.Quiet(time.monotonic())
        except BaseException:
            case.kill()
            case.wait()
            raise
        if status < 0:  # the case was ended by a signal: so is the study
            Note(f"{c.name} was ended by signal {-status}; --resume finishes the study")
            return EXIT_ENGINE
        progress.Ended(c, status, time.monotonic())
    return 0


def KeepEndedInJobLog(root):
    """GNU parallel's --resume skips every job in its log; a job that was
    killed while its case ran is taken out of the log so that it runs again."""
    path = os.path.join(root, JOB_LOG)
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except FileNotFoundError:
        return
    kept = lines[:1]
    for line in lines[1:]:
        fields = line.split("\t")
        try:
            words = shlex.split(fields[8]) if len(fields) >= 9 else []
        except ValueError:
            words = []
        # The command's last word is the case directory (or its script, in
        # a study begun by an earlier version). A line this cannot read goes
        # too: the case's script sees that it has ended, if it has, and runs
        # nothing.
        caseDir = words[-1] if words else ""
        if os.path.basename(caseDir) == CASE_SCRIPT:
            caseDir = os.path.dirname(caseDir)
        if caseDir and CaseStatus(caseDir) is not None:
            kept.append(line)
    WriteAtomic(path, "\n".join(kept) + "\n")


# GNU parallel's command for one case directory {}: the case's script,
# between a line as it starts and one as it ends, with its status. GNU
# parallel hands these lines on as they come (--line-buffer), also from other
# machines; the case's own output goes to files.
PARALLEL_COMMAND = ("sh -c 'printf \"start %s\\n\" \"$1\"; sh \"$1/" + CASE_SCRIPT +
                    "\"; s=$?; printf \"end %s %s\\n\" \"$s\" \"$1\"; exit $s' sh {}")


def ReadLines(stream, lines):
    for line in stream:
        lines.put(line)
    lines.put(None)


def RunParallel(o, root, cases, jobs, progress, cores):
    parallel = shutil.which("parallel")
    if not parallel:
        Note("GNU parallel is not installed (Debian package parallel)")
        return EXIT_ENGINE
    args = [parallel, "--jobs", str(jobs), "--joblog", os.path.join(root, JOB_LOG),
            "--line-buffer"]
    if o.resume:
        KeepEndedInJobLog(root)
        args.append("--resume")
    if o.hosts:
        args += ["--sshloginfile", os.path.abspath(o.hosts)]
    args += [PARALLEL_COMMAND, "::::", os.path.join(root, CASE_LIST)]
    if o.hosts:
        how = f"on the machines of {Escape(o.hosts)} with GNU parallel"
    else:
        at = cores if isinstance(jobs, str) else jobs  # a jobs file starts at most at cores
        how = f"up to {at} at once with GNU parallel"
    progress.Begin(how)
    # The command is written for sh, whatever the user's shell.
    engine = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              env=dict(os.environ, PARALLEL_SHELL="/bin/sh"))
    lines = queue.Queue()
    threading.Thread(target=ReadLines, args=(engine.stdout, lines), daemon=True).start()
    try:
        while True:
            try:
                line = lines.get(timeout=max(0.1, progress.NextQuiet(time.monotonic())))
            except queue.Empty:
                progress.Quiet(time.monotonic())
                continue
            if line is None:
                break
            Event(progress, line)
        engine.wait()
    except KeyboardInterrupt:
        engine.wait()  # parallel has the signal too: it ends its jobs, then itself
        raise
    except Interrupted as e:
        # A signal to this process alone (timeout(1), kill PID): passed on, so
        # that parallel ends its jobs rather than running the study on.
        engine.send_signal(e.signal)
        engine.wait()
        raise
    # parallel's status counts the failed jobs; the cases' own statuses say
    # which failed. A case without one was cut off.
    if engine.returncode < 0 or \
            any(CaseStatus(os.path.join(root, c.name)) is None for c in cases):
        Note(f"GNU parallel ended with status {engine.returncode} before every case had ended")
        return EXIT_ENGINE
    return 0


def Event(progress, line):
    """A line of GNU parallel's output: a case started or ended (see
    PARALLEL_COMMAND); any other line is passed on."""
    text = line.decode("utf-8", "surrogateescape").rstrip("\n")
    word, _, rest = text.partition(" ")
    now = time.monotonic()
    if word == "start" and rest in progress.byDir:
        progress.Started(progress.byDir[rest], now)
        return
    status, _, path = rest.partition(" ")
    if word == "end" and path in progress.byDir and status.isdigit():
        progress.Ended(progress.byDir[path], int(status), now)
        return
    sys.stdout.buffer.write(line)
    sys.stdout.flush()


def IndexRanges(indices):
    """1,2,3,5,7,8 as 1-3,5,7-8: Slurm's --array list."""
    parts, k = [], 0
    while k < len(indices):
        j = k
        while j + 1 < len(indices) and indices[j + 1] == indices[j] + 1:
            j += 1
        parts.append(str(indices[k]) if j == k else f"{indices[k]}-{indices[j]}")
        k = j + 1
    return ",".join(parts)


def DirectiveValue(text):
    """A value of an #SBATCH line as sbatch reads it back: bare when it is
    made of plain characters, else in double quotes with backslashes and
    double quotes escaped (bare, a space would end it and a # start a
    comment)."""
    if text and all(c.isascii() and (c.isalnum() or c in "@%+=:,./_-") for c in text):
        return text
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def SlurmScript(o, root, cases, cpus):
    lines = ["#!/bin/bash",
             "#SBATCH --job-name=aerostep-sweep",
             f"#SBATCH --array={IndexRanges([c.index for c in cases])}" +
             (f"%{o.jobs}" if o.jobs else ""),
             "#SBATCH --ntasks=1",
             f"#SBATCH --cpus-per-task={cpus}"]
    if o.partition:
        lines.append(f"#SBATCH --partition={DirectiveValue(o.partition)}")
    if o.time:
        lines.append(f"#SBATCH --time={DirectiveValue(o.time)}")
    if o.mem:
        lines.append(f"#SBATCH --mem={DirectiveValue(o.mem)}")
    # The file name is a pattern of Slurm's, where %% is a percent sign.
    output = os.path.join(root.replace("%", "%%"), "slurm-%A_%a.out")
    lines.append(f"#SBATCH --output={DirectiveValue(output)}")
    table = shlex.quote(os.path.join(root, CASE_TABLE))
    lines += [
        "# One array task per case: task N runs row N of the case table beside",
        "# this script. A case that ended in an earlier submission is not run",
        "# again, so the same script finishes an interrupted study.",
        "set -u",
        f"table={table}",
        "dir=$(awk -F'\\t' -v n=\"$SLURM_ARRAY_TASK_ID\" 'NR > 1 && $1 == n { print $2 }' "
        "\"$table\")",
        "if [ -z \"$dir\" ]; then",
        "  echo \"aerostep-sweep: no case $SLURM_ARRAY_TASK_ID in $table\" >&2",
        "  exit 1",
        "fi",
        f"if [ -e \"$dir/{EXIT_STATUS}\" ]; then exit 0; fi",
        f"exec sh \"$dir/{CASE_SCRIPT}\"",
    ]
    return "\n".join(lines) + "\n"


def ShellCommand(*words):
    """A command line to print for pasting into a shell: each word quoted
    as the shell needs it."""
    return " ".join(shlex.quote(w) for w in words)


def RunSlurm(o, root, cases, cpus):
    # Resumed, the array holds the cases that have not ended.
    left = [c for c in cases if not o.resume or CaseStatus(os.path.join(root, c.name)) is None]
    if not left:
        Note(f"every case in {root} has ended: nothing to submit")
        return 0
    script = os.path.join(root, SLURM_SCRIPT)
    WriteAtomic(script, SlurmScript(o, root, left, cpus), 0o755)
    what = f"{len(left)} array tasks of {cpus} cpu{'s' if cpus > 1 else ''} each" + \
        (f", at most {o.jobs} at once" if o.jobs else "") + \
        (f", on partition {o.partition}" if o.partition else "") + \
        (f" ({len(cases) - len(left)} cases ended before)" if len(left) < len(cases) else "")
    if not o.submit:
        Note(f"wrote {script}: {what}; submit it with: {ShellCommand('sbatch', script)}")
        return 0
    sbatch = shutil.which("sbatch")
    if not sbatch:
        Note(f"sbatch not found: Slurm's commands are not installed; the script is {script}")
        return EXIT_ENGINE
    r = subprocess.run([sbatch, script], cwd=root, stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, text=True, errors="replace")
    sys.stdout.write(r.stdout)
    sys.stdout.flush()
    if r.returncode != 0:
        Note(f"sbatch ended with status {r.returncode}; nothing was submitted")
        return EXIT_ENGINE
    job = next((w for w in reversed(r.stdout.split()) if w.isdigit()), None)
    follow = f"; follow them with: squeue -j {job}" if job else ""
    Note(f"submitted {script}" + (f" as job {job}" if job else "") + f": {what}{follow}; "
         f"their results: {ShellCommand(PROGRAM, 'collect', root)}")
    return 0


def RunStudy(args):
    try:
        o = ParseCommandLine(args)
    except StudyError as e:
        Note(str(e))
        return EXIT_BAD_STUDY
    if o is None:
        sys.stdout.write(USAGE)
        return 0
    try:
        # Counted before anything is expanded: a study too large to run is
        # refused before it can fill the memory.
        count = o.study.CaseCount()
        if count > MAX_STUDY_CASES:
            raise StudyError(f"{count} cases, more than {MAX_STUDY_CASES}: too many for one "
                             "study, even with --yes")
        if count > o.max_cases and not o.yes:
            raise StudyError(f"{count} cases, more than {o.max_cases}: --yes runs them "
                             "(--max-cases sets the limit)")
        o.study.Expand()
        cases = ExpandCases(o.study)
        longest = max(cases, key=lambda c: len(c.name))
        if len(longest.name) > MAX_CASE_NAME:
            raise StudyError(f"case {longest.name[:40]}...: a directory name of more than "
                             f"{MAX_CASE_NAME} characters; fewer or shorter values")
        batch = FindBatch(o.batch)
        cores = CoreCount()
        if o.engine == "local":
            jobs = 1
        elif o.engine == "parallel":
            jobs = o.jobs or DefaultJobs(cases, cores)
        else:
            jobs = o.jobs
        # The threads of every case alike (the cores shared among the jobs),
        # except with GNU parallel's default jobs on this machine: then by
        # each case's cost.
        if o.engine == "slurm":
            uniform = o.cpus_per_task or o.threads or 1
        elif o.threads or o.engine == "local" or o.hosts or o.jobs:
            uniform = o.threads or max(1, cores // jobs)
        else:
            uniform = None
        if o.hosts and not o.dry_run and not os.path.isfile(o.hosts):
            raise StudyError(f"--hosts {Quote(o.hosts)}: no such file")
        costs = {}
        if not o.dry_run or uniform is None:
            # The options first: the probes need --json.
            message = CheckOutputs(batch, o.study)
            if not message:
                message, costs = ProbeCases(batch, o.study, cases, uniform or 1)
            if message:
                raise StudyError(message)
        threads = CaseThreads(cases, costs, cores, uniform)
        if o.dry_run:
            for c in cases:
                command = [batch] + BatchArguments(o.study, c, threads[c.index], c.name)
                print(f"cd {shlex.quote(c.name)} && " + " ".join(shlex.quote(a) for a in command))
            return 0
        # Long cases of more threads than one: GNU parallel's jobs in a file
        # that they add to as they end.
        jobsFile = os.path.join(os.path.abspath(o.out), JOBS_FILE) \
            if uniform is None and len(cases) > cores and max(threads.values()) > 1 else None
        root = PrepareDirectory(o, batch, cases, threads, LongestFirst(cases, costs), jobsFile)
        if jobsFile:
            try:
                WriteAtomic(jobsFile, f"{JobsAtStart(root, cases, threads, cores)}\n")
            except OSError as e:
                raise StudyError(f"{Quote(jobsFile)}: {e.strerror}") from None
            jobs = jobsFile
    except StudyError as e:
        Note(str(e))
        return EXIT_BAD_STUDY

    if o.engine == "slurm":
        return RunSlurm(o, root, cases, uniform)
    if o.engine == "parallel":
        for sig in (signal.SIGTERM, signal.SIGHUP):
            signal.signal(sig, RaiseInterrupted)
    progress = Progress(root, cases, costs, threads)
    try:
        status = RunLocal(o, root, cases, progress) if o.engine == "local" else \
            RunParallel(o, root, cases, jobs, progress, cores)
    except (KeyboardInterrupt, Interrupted):
        Note("interrupted; --resume finishes the study")
        return EXIT_ENGINE
    if status != 0:
        return status
    failed = [c for c in cases if CaseStatus(os.path.join(root, c.name)) != 0]
    named = ", ".join(c.name for c in failed[:5]) + \
        (f" and {len(failed) - 5} more" if len(failed) > 5 else "")
    Note(f"{len(cases) - len(failed)} of {len(cases)} cases done in {root}" +
         (f"; failed: {named} ({ShellCommand(PROGRAM, 'collect', root)})" if failed else ""))
    return EXIT_CASE_FAILED if failed else 0


# --- collect ------------------------------------------------------------------

def Lookup(summary, path):
    """The value at a dotted path of the summary, or None."""
    node = summary
    for key in path.split("."):
        if not isinstance(node, dict) or key not in node:
            return None
        node = node[key]
    return node


RESULT_FIELDS = [
    # CSV column, place in the JSON summary of aerostep-batch
    ("steps", "Jt"),
    ("time", "Time"),
    ("dt", "dt"),
    ("wall_seconds", "seconds"),
    ("rho_min", "density.min"),
    ("rho_max", "density.max"),
    ("p_min", "pressure.min"),
    ("p_max", "pressure.max"),
    ("non_finite_cells", "non_finite_cells"),
]


def ReadText(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read().strip()
    except OSError:
        return ""


def OneLine(text):
    """A message of several lines as one: its lines joined by spaces."""
    return " ".join(line.strip() for line in text.splitlines() if line.strip())


def CollectRow(caseDir):
    """One case's results: from its summary when there is one, else from its
    exit status and its stderr."""
    row = {key: "" for key, _ in RESULT_FIELDS}
    status = CaseStatus(caseDir)
    summary = ReadSummary(caseDir)
    if summary:
        for key, place in RESULT_FIELDS:
            v = Lookup(summary, place)
            row[key] = v if isinstance(v, (int, float)) and not isinstance(v, bool) else ""
    message = ""
    if summary and isinstance(summary.get("failure"), str):
        message = summary["failure"]
    if status is None:
        row["status"] = "not run" if not os.path.exists(os.path.join(caseDir, CASE_STDERR)) \
            else "unfinished"  # running, or cut off
    elif status == 0:
        row["status"] = "done"
    else:
        row["status"] = "failed" if status == 3 else f"error {status}"
        if not message.strip():
            # With --quiet, aerostep-batch writes nothing but its errors there.
            message = ReadText(os.path.join(caseDir, CASE_STDERR)) or f"exit status {status}"
    row["exit"] = "" if status is None else status
    row["warnings"] = " ".join(Warnings(summary)) if summary else ""
    row["message"] = OneLine(message)
    return row


def ReadCaseTable(root):
    path = os.path.join(root, CASE_TABLE)
    with open(path, encoding="utf-8") as f:
        rows = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    if not rows or rows[0][:3] != ["case", "dir", "method"]:
        raise ValueError(f"{path}: not a case table")
    header = rows[0]
    return header[3:], [dict(zip(header, r)) for r in rows[1:]]


def FormatNumber(v, digits=4):
    if isinstance(v, (int, float)) and not isinstance(v, bool):
        return f"{v:.{digits}g}"
    return str(v)


def Collect(args):
    if args and args[0] in ("--help", "-h"):
        sys.stdout.write(USAGE)
        return 0
    if not args or args[0].startswith("-"):
        Note("collect needs the study directory: aerostep-sweep collect DIR [--csv FILE]")
        return EXIT_BAD_STUDY
    root, csvPath = args[0], None
    rest = args[1:]
    while rest:
        if rest[0] == "--csv" and len(rest) > 1:
            csvPath, rest = rest[1], rest[2:]
        else:
            Note(f"collect: unknown argument {Quote(rest[0])}")
            return EXIT_BAD_STUDY
    try:
        names, table = ReadCaseTable(root)
    except (OSError, ValueError) as e:
        Note(f"collect {Quote(root)}: {getattr(e, 'strerror', None) or e} (no study here)")
        return EXIT_BAD_STUDY
    csvPath = csvPath or os.path.join(root, RESULTS_FILE)
    columns = ["case", "method"] + names + ["status", "exit"] + \
        [key for key, _ in RESULT_FIELDS] + ["warnings", "message"]
    rows = []
    for entry in table:
        caseDir = os.path.join(root, os.path.basename(entry["dir"]))
        row = CollectRow(caseDir)
        row["case"] = os.path.basename(entry["dir"])
        row["method"] = entry["method"]
        for n in names:
            row[n] = entry.get(n, "")
        rows.append(row)
    out = io.StringIO()
    writer = csv.DictWriter(out, fieldnames=columns, lineterminator="\n")
    writer.writeheader()
    writer.writerows(rows)
    try:
        WriteAtomic(csvPath, out.getvalue())
    except OSError as e:
        Note(f"--csv {Quote(csvPath)}: {e.strerror}")
        return EXIT_ENGINE

    # The short table: a line per case.
    shown = ["case", "status", "steps", "time", "wall_seconds", "rho_min", "rho_max", "p_min",
             "p_max", "warnings"]
    cells = [shown] + [[FormatNumber(r[c]) for c in shown] for r in rows]
    widths = [max(len(line[k]) for line in cells) for k in range(len(shown))]
    for line in cells:
        print("  ".join(cell.ljust(w) for cell, w in zip(line, widths)).rstrip())
    for r in rows:
        if r["message"]:
            print(f"{r['case']}: {r['message']}")
    counts = {}
    for r in rows:
        counts[r["status"]] = counts.get(r["status"], 0) + 1
    print(f"{len(rows)} cases (" + ", ".join(f"{n} {s}" for s, n in counts.items()) +
          f"); {csvPath}")
    return 0


def main(argv):
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    if argv and argv[0] == "collect":
        return Collect(argv[1:])
    if argv and argv[0] == "run":
        argv = argv[1:]
    return RunStudy(argv)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
