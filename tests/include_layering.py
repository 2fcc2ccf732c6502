#!/ usr / bin / env python3
"""Checks that each folder of src includes only the folders it is meant to build on.

include_layering.py SRC        reports every include of SRC that crosses a layer the wrong way
include_layering.py --probe    plants one breach of each kind in a scratch tree and checks that
                               each is reported and that a tree without breaches passes
"""
import re
import sys
import tempfile
from pathlib import Path

#The Qt - free core, bottom to top, and what each folder may include besides itself.
CORE = {
    "base": set(),
    "sac": {"base"},
#The error log is written through the file layer; the core only reports to its caller.
    "log": {"base", "sac"},
    "mseed": {"base", "sac"},
    "signal": {"base", "sac"},
    "trace": {"base", "sac", "mseed", "signal"},
#The file tools are functions of requests : they know nothing of browsing or the programs.
    "tools": {"base", "sac", "mseed", "signal", "trace"},
#Browsing builds the tools' requests from the loaded traces.
    "browse": {"base", "sac", "mseed", "signal", "trace", "tools"},
    "cli": {"base", "sac", "log", "mseed", "signal", "trace", "tools", "browse"},
#The generator of synthetic recordings writes files as the format does, nothing more.
    "synth": {"base", "sac", "log", "mseed", "signal", "trace"},
}
CORE_BELOW_BROWSE = CORE["browse"]
#The window's folders use Qt and the core. The drawing is handed what it draws and never
#reads the browse state; the controls are plain widgets that know no trace.
QT_LAYER = {
    "controls": {"base"},
    "display": CORE_BELOW_BROWSE | {"log", "controls"},
    "ui": set(CORE) | {"display", "controls"},
    "app": set(CORE) | {"display", "controls", "ui"},
}
RULES = {**CORE, **QT_LAYER}

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*([<"])([^>"]+)[>"]', re.MULTILINE)
# <QWidget>, <QtCore / qnamespace.h>, <qglobal.h> : anything of Qt.
QT_HEADER = re.compile(r"^(Q[A-Za-z0-9_]*(/.*)?|q[a-z0-9_]+\.h)$")
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".inc"}


def breaches(src):
    """Every include that crosses a layer the wrong way, as 'file:line: why' texts."""
    found = []
    for folder in sorted(p for p in src.iterdir() if p.is_dir()):
        if folder.name not in RULES:
            found.append(f"{folder.name}/: a folder without a layering rule; give it one")
    for path in sorted(src.rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        relative = path.relative_to(src)
        if len(relative.parts) < 2 or relative.parts[0] not in RULES:
            continue
        folder = relative.parts[0]
        text = path.read_text(encoding="utf-8", errors="replace")
        for match in INCLUDE.finditer(text):
            line = text.count("\n", 0, match.start()) + 1
            where = f"{relative}:{line}"
            bracket, name = match.groups()
            if bracket == "<":
                if folder in CORE and QT_HEADER.match(name):
                    found.append(f"{where}: the Qt-free {folder}/ includes Qt ({name})")
                continue
            top = name.split("/")[0]
            if "/" not in name or top not in RULES:
                found.append(f'{where}: "{name}" is not named from src (folder/file)')
            elif top != folder and top not in RULES[folder]:
                found.append(f"{where}: {folder}/ includes {name} from {top}/")
    return found


def probe():
    """Plants breaches in a scratch tree; returns the failures of the checker itself."""
#Each breach planted, and the report it must give.
    planted = [
        ("sac/reader.cpp", '#include "browse/browse_state.h"',
         "sac/reader.cpp:1: sac/ includes browse/browse_state.h from browse/"),
        ("signal/stats.h", '\n#include "trace/trace_record.h"',
         "signal/stats.h:2: signal/ includes trace/trace_record.h"),
        ("tools/cut.cpp", '#  include "browse/loading.h"', "tools/cut.cpp:1: tools/ includes browse/"),
        ("display/plot.cpp", '#include "browse/browse_state.h"', "display/plot.cpp:1: display/ includes"),
        ("base/pool.h", '#include "sac/sac_header.h"', "base/pool.h:1: base/ includes sac/"),
#The format and the tools hand failures to their caller; only programs write the log.
        ("sac/read.cpp", '#include "log/error_log.h"', "sac/read.cpp:1: sac/ includes log/"),
        ("tools/save.cpp", '#include "log/error_log.h"', "tools/save.cpp:1: tools/ includes log/"),
        ("trace/record.h", "#include <QString>", "trace/record.h:1: the Qt-free trace/ includes Qt"),
        ("cli/main.cpp", "#include <QtCore/qnamespace.h>", "cli/main.cpp:1: the Qt-free cli/"),
        ("synth/s.cpp", "#include <qglobal.h>", "synth/s.cpp:1: the Qt-free synth/"),
        ("browse/a.cpp", '#include "ui/main_window.h"', "browse/a.cpp:1: browse/ includes ui/"),
        ("browse/b.cpp", '#include "session.h"', 'browse/b.cpp:1: "session.h" is not named'),
        ("controls/t.h", '#include "trace/colours.h"', "controls/t.h:1: controls/ includes trace/"),
        ("gadgets/x.h", "", "gadgets/: a folder without a layering rule"),
    ]
#What the layers allow, and what is not an include.
    allowed = [
        ("browse/c.cpp", '#include "tools/cut.h"\n#include "trace/trace_record.h"'),
        ("ui/w.cpp", '#include "browse/browse_state.h"\n#include <QWidget>'),
        ("sac/d.cpp", '#include "base/ordered_pool.h"\n#include <sys/stat.h>\n#include <queue>'),
        ("display/e.cpp", '#include "tools/trace_picture.h"\n#include <QPainter>'),
        ("browse/f.cpp", '// the window, "ui/main_window.h", is not included here'),
    ]
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        root = Path(scratch)

        def plant(name, text):
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text + "\n")

        for name, text in allowed:
            plant(name, text)
        if breaches(root):
            failures.append(f"allowed includes reported: {breaches(root)}")
        for name, text, _ in planted:
            plant(name, text)
        reported = breaches(root)
        for _, _, expected in planted:
            if not any(r.startswith(expected) for r in reported):
                failures.append(f"not reported: {expected}")
        if len(reported) != len(planted):
            failures.append(f"{len(planted)} breaches planted, reported: {reported}")
    return failures


def main(argv):
    if argv[1:] == ["--probe"]:
        failures = probe()
        for failure in failures:
            print(failure)
        return 1 if failures else 0
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    found = breaches(Path(argv[1]))
    for breach in found:
        print(breach)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
