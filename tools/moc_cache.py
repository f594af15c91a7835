#!/usr/bin/env python3
"""Qt's moc behind a cache of its results, as the compiler cache does for compiles.

    moc_cache.py <source folder> <build folder> <moc> <moc's arguments as AUTOMOC gives them>

moc reads a header and, to expand macros, every header it includes (about 1,200 with Qt's), which
costs about half a second per header: most of a build whose compiles all come from the compiler
cache. A result is kept under a digest of moc itself, its arguments (the checkout's and the build's
folders written as placeholders, so another clone finds it), the contents of the files named in
them (the header, the compiler's predefined macros) and of every file of the checkout or the build
that moc read for it (from its dependency file). Headers outside both folders (Qt's, the system's)
count through moc's own identity only: they change with the packages, as moc does. A hit writes the
same output and dependency file moc would and repeats what moc printed. Anything unexpected runs
moc itself.

The results live in "vex-moc" inside the compiler cache's folder (CCACHE_DIR, else ccache's own),
so a build with an empty compiler cache starts with an empty one too; VEX_MOC_CACHE_DIR overrides.
Results not used for 30 days are removed now and then.
"""
import hashlib
import json
import os
import random
import subprocess
import sys
import time

VERSION = b"vex-moc-cache 1\0"


def cache_folder():
    folder = os.environ.get("VEX_MOC_CACHE_DIR")
    if not folder:
        ccache = os.environ.get("CCACHE_DIR")
        if not ccache:
            try:
                ccache = subprocess.run(["ccache", "--get-config", "cache_dir"], capture_output=True,
                                        text=True, timeout=10).stdout.strip()
            except (OSError, subprocess.SubprocessError):
                ccache = ""
        if not ccache:
            ccache = os.path.join(os.path.expanduser("~"), ".cache", "ccache")
        folder = os.path.join(ccache, "vex-moc")
    return folder


def file_digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        h.update(f.read())
    return h.hexdigest()


def write_atomically(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = f"{path}.{os.getpid()}.tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


class Places:
    """The build's and the checkout's folders as placeholders and back (the build first: it may
    lie inside the checkout)."""

    def __init__(self, source, build):
        self.pairs = [(os.path.abspath(build), "@VEX_BUILD@"), (os.path.abspath(source), "@VEX_SOURCE@")]

    def to_tokens(self, text):
        for path, token in self.pairs:
            text = text.replace(path, token)
        return text

    def from_tokens(self, text):
        for path, token in self.pairs:
            text = text.replace(token, path)
        return text

    def to_tokens_bytes(self, data):
        return self.to_tokens(data.decode("utf-8", "surrogateescape")).encode("utf-8", "surrogateescape")

    def from_tokens_bytes(self, data):
        return self.from_tokens(data.decode("utf-8", "surrogateescape")).encode("utf-8", "surrogateescape")

    def inside(self, path):
        path = os.path.abspath(path)
        return any(path == p or path.startswith(p + os.sep) for p, _ in self.pairs)


def dependencies(depfile):
    """The files a Make-style dependency file names after its target."""
    text = open(depfile, encoding="utf-8", errors="surrogateescape").read()
    text = text.replace("\\\n", " ")
    _, _, rest = text.partition(": ")
    deps, cur, i = [], "", 0
    while i < len(rest):
        c = rest[i]
        if c == "\\" and i + 1 < len(rest) and rest[i + 1] == " ":
            cur += " "
            i += 2
            continue
        if c.isspace():
            if cur:
                deps.append(cur)
            cur = ""
        else:
            cur += c
        i += 1
    if cur:
        deps.append(cur)
    return deps


def main():
    source, build, moc = sys.argv[1:4]
    args = sys.argv[4:]
    if "-o" not in args or "--output-dep-file" not in args:
        os.execv(moc, [moc] + args)
    out = args[args.index("-o") + 1]
    depfile = out + ".d"
    places = Places(source, build)

    key = hashlib.sha256(VERSION)
    st = os.stat(moc)
    key.update(f"{os.path.realpath(moc)}\0{st.st_size}\0{st.st_mtime_ns}\0".encode())
    for i, a in enumerate(args):
        if i > 0 and args[i - 1] == "-o":
            continue
        key.update(places.to_tokens(a).encode("utf-8", "surrogateescape") + b"\0")
        if not a.startswith("-") and os.path.isfile(a):
            key.update(file_digest(a).encode() + b"\0")
    key = key.hexdigest()
    folder = cache_folder()
    manifest_path = os.path.join(folder, key[:2], key + ".json")

    try:
        manifest = json.load(open(manifest_path))
    except (OSError, ValueError):
        manifest = []
    for entry in manifest:
        try:
            if all(file_digest(places.from_tokens(p)) == d for p, d in entry["deps"].items()):
                result = os.path.join(folder, key[:2], entry["result"])
                output = open(result + ".out", "rb").read()
                dep = open(result + ".d", "rb").read()
                printed = json.load(open(result + ".printed"))
                write_atomically(out, places.from_tokens_bytes(output))
                write_atomically(depfile, places.from_tokens_bytes(dep))
                sys.stdout.write(places.from_tokens(printed["stdout"]))
                sys.stderr.write(places.from_tokens(printed["stderr"]))
                os.utime(manifest_path)
                for suffix in (".out", ".d", ".printed"):
                    os.utime(result + suffix)
                return 0
        except (OSError, ValueError, KeyError):
            continue

    run = subprocess.run([moc] + args, capture_output=True)
    sys.stdout.buffer.write(run.stdout)
    sys.stderr.buffer.write(run.stderr)
    if run.returncode != 0:
        return run.returncode
    try:
        deps = {}
        for d in dependencies(depfile):
            if places.inside(d):
                deps[places.to_tokens(os.path.abspath(d))] = file_digest(d)
        result_name = hashlib.sha256(json.dumps(deps, sort_keys=True).encode()).hexdigest()[:32]
        result = os.path.join(folder, key[:2], f"{key}-{result_name}")
        write_atomically(result + ".out", places.to_tokens_bytes(open(out, "rb").read()))
        write_atomically(result + ".d", places.to_tokens_bytes(open(depfile, "rb").read()))
        write_atomically(result + ".printed", json.dumps({
            "stdout": places.to_tokens(run.stdout.decode("utf-8", "surrogateescape")),
            "stderr": places.to_tokens(run.stderr.decode("utf-8", "surrogateescape"))}).encode())
        manifest = [e for e in manifest if e.get("result") != os.path.basename(result)]
        manifest.append({"deps": deps, "result": os.path.basename(result)})
        write_atomically(manifest_path, json.dumps(manifest).encode())
        if random.random() < 0.01:
            prune(folder)
    except (OSError, ValueError):
        pass
    return 0


def prune(folder, days=30):
    limit = time.time() - days * 86400
    for root, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            try:
                if os.stat(path).st_mtime < limit:
                    os.remove(path)
            except OSError:
                pass


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (OSError, ValueError, IndexError) as e:
        if len(sys.argv) > 3:
            print(f"moc_cache.py: {e}; moc runs itself", file=sys.stderr)
            os.execv(sys.argv[3], sys.argv[3:])
        raise
