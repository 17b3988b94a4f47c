/*
 * Supplies rows of command-line arguments paired with text expected in the resulting error, so
 * that tests can loop over them instead of writing out each case. The table function builds the
 * rows afresh on each call and holds no shared state. In the process test a row's arguments follow
 * a small default grid (Nx=20, Ny=10, Mx=4, My=2), so a later value in the row overrides the
 * default. That test then wants status 2, an empty stdout and a single stderr line containing the
 * row's text.
 */
#pragma once

// The one table of arguments that aerostep-batch refuses before it computes
// anything, each with a text that its message holds. `core` cases are
// refused by the option parser and the settings (batch_test runs them
// in-process); the others by the tool, which knows the file and picture
// options and tries the files (batch_cli_test runs every case as a process,
// in a directory with a file "afile").
#include <string>
#include <vector>

namespace aerostep::testing {

// An aggregate filled by position: arguments, expected text, then optionally the flag. Reordering
// the members would break the brace-initialised rows below.
struct BadArguments {
    // Must hold at least one element, since the process test names args[0] when a row fails.
    // Nothing is appended after these, so a row can end in an option whose value is missing.
    std::vector<std::string> args;
    // Matched as a case-sensitive substring, so an empty text would match any message. Control
    // characters appear here in escaped form: an argument of a, newline, b is expected as a,
    // backslash, n, b, because the process test rejects raw bytes below 0x20 and 0x7f.
    std::string mention;
    // Rows that leave this out count as core; a tool-only row has to say so with a third value.
    bool core = true;
};

// Inline lets several test sources include this header. Sources linked into one program must agree
// on AEROSTEP_BATCH_PICTURES, because it changes the body of this function.
inline std::vector<BadArguments> BadArgumentTable() {
    // Long enough that quoting it whole would swamp the message; its row expects an opening quote
    // followed at once by three dots. Being a std::string, it can be joined to the "CFL=" literal
    // with +.
    const std::string longValue(5000, '7');
    // Gives the bare false at the end of a row a readable name.
    constexpr bool kTool = false;
    // The limit rows sit just past their bounds. 65536 x 1025 is 67174400 cells, one row of 65536
    // above 67108864, though each side alone is allowed. With a refinement of 16, Nx=4097 becomes
    // 65552 and breaks the side limit, while 4096 x 4096 becomes 65536 x 65536, so only the cell
    // count fails. Nx=-2147483649 is one below the smallest 32-bit integer. Paths under "afile"
    // fail because a regular file cannot be a parent directory.
    return {
        // Unknown arguments and missing values.
        {{"--bogus"}, "unknown argument '--bogus'"},
        {{"-platform", "offscreen"}, "unknown argument '-platform'"},
        {{"x\ty"}, "unknown argument 'x\\ty'"},
        {{"--steps"}, "--steps needs"},
        {{"--threads"}, "--threads needs"},
        {{"--method"}, "--method needs"},
        {{"--dump"}, "--dump needs"},
        {{"--save"}, "--save needs a value", kTool},
        {{"--vtk", ""}, "--vtk needs a file name", kTool},
        {{"--vtk-every", ""}, "--vtk-every needs a directory", kTool},
        // Numbers.
        {{"--steps", "x"}, "--steps 'x': not a number"},
        {{"--steps", "1e999"}, "--steps '1e999': out of range"},
        {{"--steps", "99999999999"}, "--steps '99999999999': out of range"},
        {{"--steps", "-1"}, "--steps '-1': out of range"},
        {{"--steps", "2.5"}, "--steps '2.5': expected a whole number"},
        {{"--threads", "x"}, "--threads 'x': not a number"},
        {{"--threads", "0"}, "--threads '0': out of range"},
        {{"--threads", "1025"}, "--threads '1025': out of range"},
        {{"--threads", "100000"}, "--threads '100000': out of range"},
        {{"--threads", "1e999"}, "--threads '1e999': out of range"},
        {{"--threads", "1.5"}, "--threads '1.5': expected a whole number"},
        {{"--threads", "2.5"}, "--threads '2.5': expected a whole number"},
        // Methods, and texts that must stay on one line.
        {{"--method", "euler"}, "--method 'euler'"},
        {{"--method", "a\nb"}, "'a\\nb'"},
        {{"--method", "eu\nler\x1b[2J"}, "'eu\\nler\\x1b[2J'"},
        {{"--method", "\xff\xfe"}, "'\\xff\\xfe'"},
        {{"--set", "CFL=" + longValue}, "'..."},
        // Fields.
        {{"--set", "Foo=1"}, "Foo"},
        {{"--set", "CFL"}, "NAME=VALUE"},
        {{"--set", "CFL=0.5x"}, "'CFL=0.5x': not a number"},
        {{"--set", "CFL= 0.5"}, "'CFL= 0.5': not a number"},
        {{"--set", "CFL=+-1"}, "'CFL=+-1': not a number"},
        {{"--set", "CFL=0x10"}, "'CFL=0x10': not a number"},
        {{"--set", "CFL=nan"}, "'CFL=nan': not a number"},
        {{"--set", "CFL=inf"}, "'CFL=inf': out of range"},
        {{"--set", "CFL=1e999"}, "'CFL=1e999': out of range"},
        {{"--set", "CFL=-1e999"}, "'CFL=-1e999': out of range"},
        {{"--set", "Nx=100.5"}, "integer"},
        {{"--set", "Nx=1e12"}, "'Nx=1e12': out of range for an integer"},
        {{"--set", "Nx=-2147483649"}, "'Nx=-2147483649': out of range for an integer"},
        // Limits.
        {{"--set", "Nx=65537"}, "Nx must lie in 1 ... 65536"},
        {{"--set", "Nx=0"}, "Nx must lie"},
        {{"--set", "Ny=65537"}, "Ny must lie in 1 ... 65536"},
        {{"--set", "Nx=65536", "--set", "Ny=1025"}, "Nx x Ny must be at most 67108864 cells"},
        {{"--refine", "16", "--set", "Nx=4097"}, "Nx must lie in 1 ... 65536 (after --refine)"},
        {{"--refine", "16", "--set", "Nx=4096", "--set", "Ny=4096"},
         "Nx x Ny must be at most 67108864 cells (after --refine)"},
        {{"--refine"}, "--refine needs a factor"},
        {{"--refine", "0"}, "--refine '0': out of range (1 ... 16)"},
        {{"--refine", "17"}, "--refine '17': out of range (1 ... 16)"},
        {{"--refine", "1.5"}, "--refine '1.5': expected a whole number"},
        {{"--refine", "two"}, "--refine 'two': not a number"},
        {{"--set", "Mx=100", "--set", "Nx=99"}, "Mx must lie"},
        {{"--set", "My=-1"}, "My must lie"},
        {{"--set", "Lx=0"}, "Lx"},
        {{"--set", "Ly=-1"}, "Ly"},
        {{"--set", "Lt=-0.1"}, "Lt"},
        {{"--set", "Nout=1"}, "Nout"},
        {{"--set", "CFL=-0.1"}, "CFL"},
        {{"--set", "G=1"}, "G"},
        {{"--set", "Po=0"}, "Po"},
        {{"--set", "Ro=-2"}, "Ro"},
        // Files the tool cannot write or read.
        {{"--dump", "missing/dump.txt"}, "--dump 'missing/dump.txt': cannot create", kTool},
        {{"--dump", "."}, "directory", kTool},
        {{"--dump", "afile/dump.txt"}, "--dump 'afile/dump.txt'", kTool},
        {{"--save", "afile/x.run"}, "--save 'afile/x.run': cannot create", kTool},
        {{"--vtk", "missing/x.vti"}, "--vtk 'missing/x.vti': cannot create", kTool},
        {{"--csv", "."}, "--csv '.': names a directory", kTool},
        {{"--json", "afile/s.json"}, "--json 'afile/s.json'", kTool},
        {{"--vtk-every", "afile"}, "--vtk-every 'afile'", kTool},
        {{"--vtk-every", "afile/sub"}, "--vtk-every 'afile/sub'", kTool},
        {{"--restore", "missing.run"}, "--restore 'missing.run': cannot open", kTool},
        {{"--restore", "a\nb.run"}, "--restore 'a\\nb.run': cannot open", kTool},
        {{"--save", "a\x1b/x.run"}, "--save 'a\\x1b/x.run': cannot create", kTool},
        {{"--restore", "afile"}, "--restore 'afile': not a run file", kTool},
        {{"--restore", "afile", "--refine", "2"}, "--refine: acts only through a reset", kTool},
        {{"--save", "same", "--vtk-every", "same"}, "--save 'same': is a directory", kTool},
#ifdef AEROSTEP_BATCH_PICTURES
        // Pictures.
        {{"--png", "p", "--size", "0x0"}, "--size '0x0': out of range", kTool},
        {{"--png", "p", "--size", "99999999999x10"}, "out of range", kTool},
        {{"--png", "p", "--size", "10"}, "--size '10'", kTool},
        {{"--png", "p", "--views", "bogus"}, "--views 'bogus'", kTool},
        {{"--views", "isolines:R"}, "needs --png", kTool},
        {{"--png", "/proc/aerostep-batch-test"}, "--png '/proc/aerostep-batch-test'", kTool},
        {{"--png", "afile"}, "--png 'afile'", kTool},
        {{"--png", "afile/sub"}, "--png 'afile/sub'", kTool},
        {{"--dump", "same", "--png", "same"}, "--dump 'same': is a directory", kTool},
#endif
    };
}

}  // namespace aerostep::testing
