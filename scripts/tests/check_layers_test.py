#!/usr/bin/env python3
"""The layering guard's own test: scripts/check-layers passes a small tree that
keeps to every rule, and fails it, naming the file and line, once one file
crosses a rule. Each case below adds one such file to a fresh copy of the tree.
The cases of the compiler's reads build a small tree of their own with g++ and
ninja, as the builds do, and give the check that build (--deps).

    check_layers_test.py [results xml]

Prints 'N passed, N failed'; with a file name, also writes the results there
in GoogleTest's XML form for scripts/count-results."""
import os
import subprocess
import sys
import tempfile
import time
import xml.sax.saxutils as sx

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "..", "check-layers")

# A tree that keeps to the layering. Among its files: Win32 code where it
# may be (<windows.h> through ui/win/winapi.h, or in rtl's win/ folder, which
# may not include the ui layer), system headers whose names our own files also
# have (<locale.h>, <regex.h>: not ours, wherever they are included from), a
# test helper that a CMake file puts on the include path, and an include
# through a macro the file defines.
CLEAN = {
    "CMakeLists.txt": "add_subdirectory(widgets)\n",
    "platform/rtl/locale.h": "#pragma once\n",
    "platform/rtl/classes.h": '#pragma once\n#include "locale.h"\n',
    "platform/ui/services.h": '#pragma once\n#include "rtl/classes.h"\n',
    "platform/rtl/win/locale_win.cpp": '#include <windows.h>\n#include "rtl/locale.h"\n',
    "platform/ui/win/winapi.h": "#pragma once\n#include <windows.h>\n#include <commctrl.h>\n",
    "platform/ui/win/forms.h": '#pragma once\n#include "winapi.h"\n#include "ui/services.h"\n',
    "platform/ui/tests/win/forms_test.cpp": '#include "ui/win/forms.h"\n#include <gtest/gtest.h>\n',
    "platform/server/server.cpp": "#include <locale.h>\n#include <regex.h>\n#include <sqlite3.h>\n",
    "platform/openclient/ctpublic.h": '#pragma once\n#include "server/server.h"\n',
    "platform/server/server.h": "#pragma once\n#include <string>\n",
    "core/query.h": '#pragma once\n#include <openclient/ctpublic.h>\n#include "ui/services.h"\n',
    "core/win/msgwindow.cpp": '#include "ui/win/forms.h"\n#include <commctrl.h>\n#include "../query.h"\n',
    "bulk/filebulk.cpp": '#include "core/query.h"\n#include <rtl/classes.h>\n',
    "widgets/CMakeLists.txt": "target_include_directories(widgets_tests PRIVATE tests)\n",
    "widgets/regex.h": "#pragma once\n",
    "widgets/misc.h": '#pragma once\n#include "regex.h"\n',
    "widgets/win/lookoutbar.h": '#pragma once\n#include "ui/win/forms.h"\n#include <mmsystem.h>\n',
    "widgets/tests/testform.h": "#pragma once\n",
    "widgets/tests/win/lookoutbar_test.cpp": '#include <testform.h>\n#include "widgets/win/lookoutbar.h"\n',
    "browse/win/objselectform.h": '#pragma once\n#include "ui/win/forms.h"\n#include "core/query.h"\n',
    "dataset/ctquery.cpp": '#include "core/query.h"\n#include "ui/services.h"\n',
    "app/mainform.cpp": ('#include "ui/win/winapi.h"\n#include "ui/win/forms.h"\n'
                         '#include <widgets/win/lookoutbar.h>\n#include "browse/win/objselectform.h"\n'
                         '#include "dataset/ctquery.cpp"\n'),
    "tools/isql.cpp": '#define CT_HEADER "openclient/ctpublic.h"\n#include CT_HEADER\n',
    "bench/win/bench_app.cpp": '#include "ui/win/forms.h"\n#include "app/mainform.cpp"\n',
    "fuzz/fuzz_regex.cpp": '#include "widgets/regex.h"\n',
    "docs/notes.txt": '#include "ui/win/forms.h"\n',
}

# One file crossing one rule each: the file, its text, and the lines the
# check must print for it.
CASES = [
    # A folder the table does not name is not checked at all: it is reported.
    ("no_layer", "extras/helper.cpp", '#include "ui/win/forms.h"\n',
     ["extras/helper.cpp:1: lies in no layer"]),
    # The table of layers, quoted includes: from the root, beside the file, by a bare name.
    ("layer_quoted", "core/export.cpp", '#include <string>\n#include "bulk/filebulk.cpp"\n',
     ["core/export.cpp:2: core may not include bulk"]),
    ("layer_quoted_relative", "dataset/sort.cpp", '#include "../widgets/misc.h"\n',
     ["dataset/sort.cpp:1: dataset may not include widgets"]),
    ("layer_quoted_bare_name", "browse/grid.cpp", '#include "testform.h"\n',
     ["browse/grid.cpp:1: browse may not include widgets"]),
    ("layer_downward_only", "platform/rtl/strings.cpp", '#include "ui/services.h"\n',
     ["platform/rtl/strings.cpp:1: platform/rtl may not include platform/ui"]),
    ("server_knows_no_class_library", "platform/server/exec.cpp", '#include "rtl/classes.h"\n',
     ["platform/server/exec.cpp:1: platform/server may not include platform/rtl"]),
    # The table of layers, angle-bracket includes: from the roots and the
    # include path a CMake file adds.
    ("layer_angle", "bulk/serverbulk.cpp", "#include <vector>\n#include <widgets/misc.h>\n",
     ["bulk/serverbulk.cpp:2: bulk may not include widgets (<widgets/misc.h>)"]),
    ("layer_angle_platform_root", "platform/db/fields.cpp", "#include <ui/services.h>\n",
     ["platform/db/fields.cpp:1: platform/db may not include platform/ui (<ui/services.h>)"]),
    ("layer_angle_test_include_path", "dataset/tests/ctquery_test.cpp", "#include <testform.h>\n",
     ["dataset/tests/ctquery_test.cpp:1: dataset may not include widgets (<testform.h>)"]),
    # Win32 code of ours only in win/ folders and the program.
    ("win32_form_in_component", "dataset/ctquery_open.cpp", '#include "ui/win/forms.h"\n',
     ['dataset/ctquery_open.cpp:1: Win32 code is included only from a win/ folder or the program '
      '("ui/win/forms.h")']),
    ("win32_widget_angle", "bulk/datafile.cpp", "#include <widgets/win/lookoutbar.h>\n",
     ["bulk/datafile.cpp:1: bulk may not include widgets (<widgets/win/lookoutbar.h>)",
      "bulk/datafile.cpp:1: Win32 code is included only from a win/ folder or the program "
      "(<widgets/win/lookoutbar.h>)"]),
    ("win32_in_own_layer_outside_win", "widgets/misc.cpp", '#include "win/lookoutbar.h"\n',
     ['widgets/misc.cpp:1: Win32 code is included only from a win/ folder or the program']),
    ("win32_in_tests_outside_win", "platform/ui/tests/forms_test.cpp", '#include "ui/win/forms.h"\n',
     ["platform/ui/tests/forms_test.cpp:1: Win32 code is included only from a win/ folder"]),
    ("win32_in_bench_outside_win", "bench/bench_window.cpp", '#include "ui/win/forms.h"\n',
     ["bench/bench_window.cpp:1: Win32 code is included only from a win/ folder"]),
    # Windows' own headers likewise.
    ("windows_header", "core/sysdeps.cpp", "#include <cstdlib>\n#include <windows.h>\n",
     ["core/sysdeps.cpp:2: Windows' headers belong in a win/ folder (<windows.h>)"]),
    ("windows_header_other", "widgets/timerpool.cpp", "#include <MMSystem.h>\n",
     ["widgets/timerpool.cpp:1: Windows' headers belong in a win/ folder (<MMSystem.h>)"]),
    # <windows.h> only through ui/win/winapi.h, for all that may include it.
    ("windows_h_beside_winapi", "core/win/sysdeps_win.cpp", "#include <windows.h>\n",
     ["core/win/sysdeps_win.cpp:1: <windows.h> comes through ui/win/winapi.h (<windows.h>)"]),
    ("windows_h_part_in_program", "app/win32.cpp", '#include "ui/win/forms.h"\n#include <winuser.h>\n',
     ["app/win32.cpp:2: <windows.h> comes through ui/win/winapi.h (<winuser.h>)"]),
    # Includes as the preprocessor reads them: comments before the path, a
    # continued line, #include_next, a macro the file defines.
    ("comment_before_path", "core/export.cpp", '#include /* the copy */ "bulk/filebulk.cpp"\n',
     ['core/export.cpp:1: core may not include bulk ("bulk/filebulk.cpp")']),
    ("comment_over_lines_before_path", "bulk/serverbulk.cpp",
     "#include <vector>\n# /* the\n      widgets' */ include /* masks */ <widgets/misc.h>\n",
     ["bulk/serverbulk.cpp:2: bulk may not include widgets (<widgets/misc.h>)"]),
    ("continued_line", "platform/rtl/strings.cpp", '#include \\\n    "ui/services.h"\n',
     ["platform/rtl/strings.cpp:1: platform/rtl may not include platform/ui"]),
    ("include_next", "core/testform.h", "#pragma once\n#include_next <testform.h>\n",
     ["core/testform.h:2: core may not include widgets (#include_next <testform.h>)"]),
    ("macro_defined_in_file", "dataset/sort.cpp", '#define MISC "widgets/misc.h"\n#include MISC\n',
     ['dataset/sort.cpp:2: dataset may not include widgets (MISC = "widgets/misc.h")']),
    # Every file the compiler may read, whatever its name ends in.
    ("ipp_file", "core/query_impl.ipp", '#include "bulk/filebulk.cpp"\n',
     ["core/query_impl.ipp:1: core may not include bulk"]),
    ("inc_file", "platform/server/types.inc", "#include <rtl/classes.h>\n",
     ["platform/server/types.inc:1: platform/server may not include platform/rtl"]),
    # A comment's or a directive's marks inside a literal are text.
    ("literal_keeps_comment_marks", "platform/db/fields.cpp",
     'const char* a = "/*"; int n = 1\'000;\n#include <ui/services.h>\nconst char* b = "*/";\n',
     ["platform/db/fields.cpp:2: platform/db may not include platform/ui (<ui/services.h>)"]),
]

# What the compiler read, for what the text cannot read: a small tree built
# with g++ and ninja, each file compiled on its own, and a folder of system
# headers beside it (a stand-in <windows.h>). The tree keeps to the layering;
# one of its includes goes through macros, to a layer it may include, in a
# file that also reads the standard library's headers (<cwchar>'s <wint_t.h>
# is not Windows').
COMPILED = {
    "platform/rtl/classes.h": "#pragma once\n",
    "platform/ui/services.h": '#pragma once\n#include "rtl/classes.h"\n',
    "platform/ui/win/winapi.h": "#pragma once\n#include <windows.h>\n",
    "core/paths.h": ('#pragma once\n#define TX_STR(x) #x\n#define TX_HEADER(layer, name) TX_STR(layer/name.h)\n'
                     '#define TX_MISC "widgets/misc.h"\n'),
    "core/query.h": '#pragma once\n#include "core/paths.h"\n#include TX_HEADER(ui, services)\n',
    "core/query.cpp": '#include <string>\n#include "core/query.h"\n',
    "core/win/msgwindow.cpp": '#include "ui/win/winapi.h"\n#include "core/query.h"\n',
    "widgets/misc.h": "#pragma once\n",
    "widgets/misc.cpp": '#include "widgets/misc.h"\n#include "ui/services.h"\n',
}
SYSTEM = {"windows.h": "#pragma once\n"}

# Files added to COMPILED, and the lines the check must print for them.
COMPILED_CASES = [
    ("macro_of_pieces", {"bulk/export.cpp": '#include "core/paths.h"\n#include TX_HEADER(widgets, misc)\n'},
     ['bulk/export.cpp:2: bulk may not include widgets (TX_HEADER(widgets, misc) -> "widgets/misc.h")']),
    ("macro_defined_elsewhere", {"core/export.cpp": '#include "core/paths.h"\n#include TX_MISC\n'},
     ['core/export.cpp:2: core may not include widgets (TX_MISC -> "widgets/misc.h")']),
    # The macro include lies in a header, its macro in the file that includes it.
    ("macro_in_a_header", {"platform/ui/grid.h": "#pragma once\n#include TX_GRID_PART\n",
                           "platform/ui/grid.cpp": '#define TX_GRID_PART "widgets/misc.h"\n#include "ui/grid.h"\n'},
     ['platform/ui/grid.h:2: platform/ui may not include widgets (TX_GRID_PART -> "widgets/misc.h")']),
    ("windows_header_through_macro",
     {"core/sysdeps.cpp": '#include "core/paths.h"\n#include TX_STR(windows.h)\n'},
     ["core/sysdeps.cpp:2: Windows' headers belong in a win/ folder (TX_STR(windows.h) -> <windows.h>)"]),
]


def write_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(text)


def run_check(files):
    with tempfile.TemporaryDirectory(prefix="check-layers-") as root:
        write_tree(root, files)
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return done.returncode, done.stdout.splitlines()


def clean_tree_passes():
    rc, lines = run_check(CLEAN)
    if rc != 0:
        return "the clean tree failed:\n" + "\n".join(lines)
    return None


def fails_naming(rc, lines, expected):
    crossings = [l for l in lines if not l.startswith("check-layers:")]
    if rc == 0:
        return f"passed; printed: {lines}"
    missing = [e for e in expected if not any(l.startswith(e) for l in crossings)]
    if missing or len(crossings) != len(expected):
        return f"expected {expected}, printed {crossings}"
    return None


def crossing_fails(path, text, expected):
    files = dict(CLEAN)
    files[path] = text
    return fails_naming(*run_check(files), expected)


def run_compiled_check(files, edited=None):
    """Builds the tree as the builds do (g++ writing its dependency file,
    ninja keeping it) and checks it with that build; edited: files written
    after the build, as a developer edits them before building again."""
    with tempfile.TemporaryDirectory(prefix="check-layers-") as top:
        root, system, build = (os.path.join(top, d) for d in ("tree", "system", "tree/build"))
        write_tree(root, files)
        write_tree(system, SYSTEM)
        os.makedirs(build)
        rules = ["rule cc",
                 f"  command = g++ -std=c++20 -I{root}/platform -I{root} -isystem {system} -MD -MF $out.d "
                 "-c $in -o $out",
                 "  depfile = $out.d", "  deps = gcc"]
        for path in sorted(files):
            if path.endswith(".cpp"):
                rules.append(f"build {path.replace('/', '_')}.o: cc {os.path.join(root, path)}")
        with open(os.path.join(build, "build.ninja"), "w") as f:
            f.write("\n".join(rules) + "\n")
        made = subprocess.run(["ninja", "-C", build, "-j1"], capture_output=True, text=True)
        if made.returncode != 0:
            return None, ["the fixture did not build:"] + made.stdout.splitlines()
        if edited:
            write_tree(root, edited)
            later = time.time() + 5   # past the record, on any file system's clock
            for path in edited:
                os.utime(os.path.join(root, path), (later, later))
        done = subprocess.run([sys.executable, CHECK, "--deps", build, root], capture_output=True, text=True)
        return done.returncode, done.stdout.splitlines()


def compiled_tree_passes():
    rc, lines = run_compiled_check(COMPILED)
    if rc != 0 or not any("compiled files" in l for l in lines):
        return "the compiled tree failed:\n" + "\n".join(lines)
    return None


def compiled_crossing_fails(added, expected):
    files = dict(COMPILED)
    files.update(added)
    rc, lines = run_compiled_check(files)
    if rc is None:
        return "\n".join(lines)
    # the text alone passes the tree: only the compiler's reads show the crossing
    text_rc, text_lines = run_check(files)
    if text_rc != 0:
        return f"the text alone sees it: {text_lines}"
    return fails_naming(rc, lines, expected)


def stale_record_is_refused():
    """A file edited since the build has a record of what the compiler read
    before the edit: the check passed over it, so a crossing include added
    after the build passed. It must say the record is stale, not pass."""
    edited = {"core/query.cpp": '#include <string>\n#include "core/query.h"\n#include TX_MISC\n'}
    rc, lines = run_compiled_check(COMPILED, edited)
    if rc is None:
        return "\n".join(lines)
    if rc == 0:
        return f"passed a record older than core/query.cpp; printed: {lines}"
    if not any("core/query.cpp" in l and "build" in l for l in lines):
        return f"did not name the stale file and the build: {lines}"
    return None


def main():
    results = []
    checks = [("CleanTreeKeepsToTheLayering", clean_tree_passes)]
    for name, path, text, expected in CASES:
        checks.append((name, lambda p=path, t=text, e=expected: crossing_fails(p, t, e)))
    checks.append(("CompiledTreeKeepsToTheLayering", compiled_tree_passes))
    for name, added, expected in COMPILED_CASES:
        checks.append((name, lambda a=added, e=expected: compiled_crossing_fails(a, e)))
    checks.append(("AFileEditedSinceTheBuildIsRefused", stale_record_is_refused))
    for name, check in checks:
        start = time.monotonic()
        error = check()
        results.append((name, time.monotonic() - start, error))
        print(f"{'FAILED' if error else 'ok'}  {name}" + (f": {error}" if error else ""))
    failed = sum(1 for r in results if r[2])
    if len(sys.argv) > 1:
        with open(sys.argv[1], "w") as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\n')
            f.write(f'<testsuites tests="{len(results)}" failures="{failed}" name="check_layers_test">\n')
            f.write(f'  <testsuite name="CheckLayers" tests="{len(results)}" failures="{failed}">\n')
            for name, secs, error in results:
                f.write(f'    <testcase name="{name}" status="run" result="completed" '
                        f'time="{secs:.3f}" classname="CheckLayers"')
                if error:
                    f.write(f'>\n      <failure message="failed">{sx.escape(error)}</failure>\n'
                            "    </testcase>\n")
                else:
                    f.write(" />\n")
            f.write("  </testsuite>\n</testsuites>\n")
    print(f"{len(results) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
