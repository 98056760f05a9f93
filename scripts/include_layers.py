#!/usr/bin/env python3
"""Folder-to-folder includes of the source tree, and the circles among them.

    scripts/include_layers.py            the table of includes between folders, then the circles
    scripts/include_layers.py --check    only the circles; exit code 1 when there is one
    scripts/include_layers.py --depth 3  folders three levels deep (platform/win32/dialogs)

A folder is a file's folder cut to --depth levels (system folders are one level, platform/ two by
default). Includes resolve as the Linux build resolves them: beside the file, from the top of the
tree, then through the stand-in include folders. Tests, tools and benchmarks sit above everything
and are left out.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SKIP = ("build", "tests", "tools", "bench", "out", ".git", "cmake")
INCLUDE_DIRS = ["platform/win32/include", "platform/d3d8/include", "platform/d3dx/include",
                "platform/audio/include", "platform/record", "platform/hints/include",
                "platform/idle/include", "platform/zone"]
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.M)


def sources():
    for top, dirs, files in os.walk(ROOT):
        rel = os.path.relpath(top, ROOT)
        if rel.split(os.sep)[0] in SKIP:
            dirs[:] = []
            continue
        for name in files:
            if name.endswith((".cpp", ".h")):
                yield os.path.normpath(os.path.join(rel, name))


def resolve(source, written, known):
    # The Windows build's own files see the SDK, not the stand-ins.
    stand_ins = [] if source.startswith("platform/windows") else INCLUDE_DIRS
    for base in [os.path.dirname(source), ""] + stand_ins:
        path = os.path.normpath(os.path.join(base, written))
        if path in known:
            return path
    return None


def folder(path, depth):
    parts = path.split(os.sep)[:-1]
    # A stand-in's include/ is the interface it stands in for, a floor below its own code.
    if "include" in parts:
        return "/".join(parts[:parts.index("include") + 1])
    keep = depth if parts and parts[0] == "platform" else 1
    return "/".join(parts[:keep]) or "."


def circles(edges):
    """Strongly connected components of more than one folder (Tarjan)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for next_node in sorted(edges.get(node, ())):
            if next_node not in index:
                visit(next_node)
                low[node] = min(low[node], low[next_node])
            elif next_node in on_stack:
                low[node] = min(low[node], index[next_node])
        if low[node] == index[node]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == node:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    sys.setrecursionlimit(10000)
    for node in sorted(edges):
        if node not in index:
            visit(node)
    return found


def main():
    depth = int(sys.argv[sys.argv.index("--depth") + 1]) if "--depth" in sys.argv else 2
    known = set(sources())
    edges, files = {}, {}
    for source in sorted(known):
        with open(os.path.join(ROOT, source), encoding="utf-8", errors="replace") as handle:
            text = handle.read()
        for written in INCLUDE.findall(text):
            target = resolve(source, written, known)
            if target is None:
                continue
            src, dst = folder(source, depth), folder(target, depth)
            if src != dst:
                edges.setdefault(src, set()).add(dst)
                files.setdefault((src, dst), []).append(f"{source} -> {target}")
    found = circles(edges)
    if "--check" not in sys.argv:
        for src in sorted(edges):
            print(f"{src:28} -> {' '.join(sorted(edges[src]))}")
    for component in found:
        print("circle: " + " ".join(component))
        for src in component:
            for dst in component:
                for line in files.get((src, dst), [])[:3]:
                    print(f"    {line}")
    if not found:
        print("no circle")
    return 1 if found and "--check" in sys.argv else 0


if __name__ == "__main__":
    sys.exit(main())
