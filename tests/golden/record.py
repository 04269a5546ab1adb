#!/usr/bin/env python3
"""Records what the compatible driver leaves behind, as lines of expected.txt.

    record.py TAVOC DIR...

Every *.hll directly in each DIR is a source (included files carry other
extensions). Each source is compiled twice, plainly and with /turbo, each time
in a fresh copy of its DIR, and one line is printed per run: the exit status,
the markers (E, W, O for TAVOCERR.TMP, TAVOCWRN.TMP, TAVOCOK.TMP), size and
64-bit FNV-1a hash of the download file, the listing (page dates masked as
"DATE"), the log (the working directory masked as "WORKDIR": the messages
about the macro library name it by its full path) and the working files
NAME.TM1, NAME.TMP and NAME.TRB ("-" for a file that is not there), and the
names of the files the run left.

DIR is printed relative to the directory of this script, as the test that
reads the lines expects.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

GOLDEN = Path(__file__).resolve().parent
DATE = re.compile(rb"[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\d \d\d:\d\d:\d\d \d{4}\n")


def fingerprint(data: bytes) -> str:
    h = 0xCBF29CE484222325
    for b in data:
        h ^= b
        h = (h * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return f"{len(data)}:{h:016x}"


def record(tavoc: str, case: Path, source: str, turbo: bool, config: str) -> str:
    stem = source[:-4]
    with tempfile.TemporaryDirectory(prefix="tavoc-record-") as scratch:
        work = Path(scratch) / "work"
        shutil.copytree(case, work, symlinks=True)
        given = set(os.listdir(work))
        env = dict(os.environ, XDG_CONFIG_HOME=config)
        env.pop("TAVOC_DIAGNOSTICS", None)
        args = [tavoc, stem] + (["/turbo"] if turbo else [])
        code = subprocess.run(args, cwd=work, env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
        # The test runs the compiler in-process, where an aborted run
        # returns -1 rather than the process status 255.
        if code == 255:
            code = -1
        markers = "".join(letter for letter, name in
                          (("E", "TAVOCERR.TMP"), ("W", "TAVOCWRN.TMP"), ("O", "TAVOCOK.TMP"))
                          if (work / name).exists())
        fields = [f"exit={code}", f"markers={markers}"]
        for name in (f"{stem}.LOD", f"{stem}.LST", "WINDOWS.TXT", f"{stem}.TM1",
                     f"{stem}.TMP", f"{stem}.TRB"):
            path = work / name
            value = "-"
            if path.exists():
                data = path.read_bytes()
                if name.endswith(".LST"):
                    data = DATE.sub(b"DATE\n", data)
                elif name == "WINDOWS.TXT":
                    data = data.replace(os.fsencode(os.path.realpath(work)), b"WORKDIR")
                value = fingerprint(data)
            fields.append(f"{name}={value}")
        left = sorted(set(os.listdir(work)) - given)
        fields.append("files=" + ",".join(left))
    rel = os.path.relpath(case.resolve(), GOLDEN)
    return " ".join([rel, source, "/turbo" if turbo else "plain"] + fields)


def main(argv: list[str]) -> int:
    if len(argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    tavoc = os.path.abspath(argv[1])
    with tempfile.TemporaryDirectory(prefix="tavoc-config-") as config:
        for d in argv[2:]:
            case = Path(d)
            sources = sorted(p.name for p in case.iterdir()
                             if p.is_file() and p.name.endswith(".hll"))
            if not sources:
                print(f"record.py: no .hll source in {d}", file=sys.stderr)
                return 1
            for source in sources:
                for turbo in (False, True):
                    print(record(tavoc, case, source, turbo, config))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
