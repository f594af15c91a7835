#!/usr/bin/env python3
"""tools/moc_cache.py gives what moc writes: on a miss and on a hit, in another clone of the same
sources (its own folders in the output), and anew when a header of the checkout that moc read
changes.

    moc_cache_test.py <moc_cache.py> <moc> <work folder>
"""
import filecmp
import os
import shutil
import subprocess
import sys

cache_py, moc, work = sys.argv[1:4]
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
env = dict(os.environ, VEX_MOC_CACHE_DIR=os.path.join(work, "cache"))
failures = []


def clone(name):
    src = os.path.join(work, name)
    os.makedirs(os.path.join(src, "build"))
    with open(os.path.join(src, "Props.h"), "w") as f:
        f.write("#pragma once\n#define VEX_PROBE_PROPERTY Q_PROPERTY(int first READ first)\n")
    with open(os.path.join(src, "Probe.h"), "w") as f:
        f.write('#pragma once\n#include <QObject>\n#include "Props.h"\n'
                "class Probe : public QObject\n{\n    Q_OBJECT\n    VEX_PROBE_PROPERTY\n"
                "public:\n    int first() const { return 1; }\nsignals:\n    void changed();\n};\n")
    return src


def run(src, via_cache):
    out = os.path.join(src, "build", "cache" if via_cache else "direct", "moc_Probe.cpp")
    os.makedirs(os.path.dirname(out), exist_ok=True)
    args = [f"-I{src}", "--output-dep-file", "-o", out, os.path.join(src, "Probe.h")]
    cmd = ([sys.executable, cache_py, src, os.path.join(src, "build"), moc] if via_cache else [moc]) + args
    subprocess.run(cmd, check=True, env=env)
    return out


def results():
    folder = os.path.join(work, "cache")
    return sorted(f for _, _, files in os.walk(folder) for f in files if f.endswith(".out"))


def same(src, what):
    direct, cached = run(src, False), run(src, True)
    for a, b in ((direct, cached), (direct + ".d", cached + ".d")):
        text_a = open(a).read().replace("/direct/", "/cache/")
        if text_a != open(b).read():
            failures.append(f"{what}: {os.path.basename(b)} differs from moc's")


a = clone("a")
same(a, "first run")
first = results()
same(a, "second run")
if results() != first or len(first) != 1:
    failures.append(f"the second run was not served from the cache: {results()}")
b = clone("b")
same(b, "another clone")
if results() != first:
    failures.append("another clone of the same sources was not served from the cache")
if a in open(run(b, True)).read():
    failures.append("another clone's output names the first clone's folder")
# A header moc read changes: a new result, as moc gives it.
with open(os.path.join(a, "Props.h"), "w") as f:
    f.write("#pragma once\n#define VEX_PROBE_PROPERTY Q_PROPERTY(int second READ first)\n")
same(a, "after the included header changed")
if '"second"' not in open(run(a, True)).read():
    failures.append("the changed header's property is not in the output")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("the cache gives what moc writes")
