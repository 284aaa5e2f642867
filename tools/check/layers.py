#!/usr/bin/env python3
"""The include-layer check: reads every #include "..." of the tree, folds files into folders
(engine/<module>, game/<folder>, app, tools/<tool>, tests, bench, fuzz) and fails when the
folder graph has a cycle or an include goes against the order written in layers.txt.

  layers.py [--root DIR] [--rules FILE]     check; exit 1 naming every offending include
  layers.py --figures                       the layering figures (largest cycles, profile users)
  layers.py --graph                         the folder graph, one "from -> to (count)" a line
"""
import argparse
import os
import re
import sys

SOURCE_TOPS = ("engine", "game", "app", "tools", "tests", "bench", "fuzz")
SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inl")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def unit_of(path):
    """The folder a repo-relative file belongs to, or None when the tree does not check it."""
    parts = path.split("/")
    top = parts[0]
    if top not in SOURCE_TOPS:
        return None
    if top in ("app", "tests", "bench", "fuzz") or len(parts) < 3:
        return top
    # An engine module may sit inside another's folder (engine/audio/analysis, engine/audio/media):
    # each folder is its own library, so each is its own unit.
    if top == "engine":
        return "/".join(parts[:-1])
    return top + "/" + parts[1]


def scan(root):
    """Every source file of the tree with the repo-relative files it includes."""
    files = {}
    for top in SOURCE_TOPS:
        base = os.path.join(root, top)
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames[:] = sorted(d for d in dirnames if d not in ("build", "corpus"))
            for name in sorted(filenames):
                if not name.endswith(SUFFIXES):
                    continue
                full = os.path.join(dirpath, name)
                rel = os.path.relpath(full, root).replace(os.sep, "/")
                incs = []
                with open(full, encoding="utf-8", errors="replace") as f:
                    for lineno, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = m.group(1)
                        # Includes are written from the tree's root; a bare name is a sibling.
                        if "/" not in target or not os.path.exists(os.path.join(root, target)):
                            sibling = os.path.normpath(os.path.join(os.path.dirname(rel), target))
                            if os.path.exists(os.path.join(root, sibling)):
                                target = sibling.replace(os.sep, "/")
                        incs.append((lineno, target))
                files[rel] = incs
    return files


def folder_graph(files):
    """{from: {to: [(file, line, target), ...]}} between distinct folders."""
    graph = {}
    for rel, incs in files.items():
        src = unit_of(rel)
        if src is None:
            continue
        graph.setdefault(src, {})
        for lineno, target in incs:
            dst = unit_of(target)
            if dst is None or dst == src:
                continue
            graph[src].setdefault(dst, []).append((rel, lineno, target))
            graph.setdefault(dst, {})
    return graph


def strongly_connected(graph):
    """Tarjan's components with more than one folder, largest first."""
    index, low, stack, on_stack, comps = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        # Iterative, so a deep graph never meets Python's recursion limit.
        work = [(v, iter(sorted(graph.get(v, {}))))]
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        while work:
            node, it = work[-1]
            advanced = False
            for w in it:
                if w not in index:
                    index[w] = low[w] = counter[0]
                    counter[0] += 1
                    stack.append(w)
                    on_stack.add(w)
                    work.append((w, iter(sorted(graph.get(w, {})))))
                    advanced = True
                    break
                if w in on_stack:
                    low[node] = min(low[node], index[w])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                comp = []
                while True:
                    w = stack.pop()
                    on_stack.discard(w)
                    comp.append(w)
                    if w == node:
                        break
                if len(comp) > 1:
                    comps.append(sorted(comp))

    for v in sorted(graph):
        if v not in index:
            visit(v)
    return sorted(comps, key=lambda c: (-len(c), c))


def shortest_cycle(graph, comp):
    """The shortest loop through the component's folders, from the upward edge that closes it when
    there is one, as a list of folders that starts and ends with the same one."""
    members = set(comp)
    best = None
    for start in comp:
        # Breadth first from start back to start, inside the component.
        prev, queue, found = {start: None}, [start], False
        while queue and not found:
            nxt = []
            for v in queue:
                for w in sorted(graph.get(v, {})):
                    if w not in members:
                        continue
                    if w == start:
                        prev[("end",)] = v
                        found = True
                        break
                    if w not in prev:
                        prev[w] = v
                        nxt.append(w)
                if found:
                    break
            queue = nxt
        if not found:
            continue
        path, v = [start], prev[("end",)]
        while v is not None:
            path.append(v)
            v = prev[v]
        path.reverse()
        if best is None or len(path) < len(best):
            best = path
    return best or comp + comp[:1]


def read_rules(path):
    """layers.txt: `layer N: folder folder ...` lines (bottom first) and `allow A -> B` lines.
    Text after # is the reason and is kept out of the rule."""
    layer_of, allowed, errors = {}, set(), []
    with open(path, encoding="utf-8") as f:
        for lineno, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            m = re.fullmatch(r"layer\s+(\d+)\s*:\s*(.+)", line)
            if m:
                for folder in m.group(2).split():
                    if folder in layer_of:
                        errors.append(f"{path}:{lineno}: {folder} is placed twice")
                    layer_of[folder] = int(m.group(1))
                continue
            m = re.fullmatch(r"allow\s+(\S+)\s*->\s*(\S+)", line)
            if m:
                allowed.add((m.group(1), m.group(2)))
                continue
            errors.append(f"{path}:{lineno}: not a rule: {raw.rstrip()}")
    return layer_of, allowed, errors


def check(root, rules_path):
    files = scan(root)
    graph = folder_graph(files)
    layer_of, allowed, errors = read_rules(rules_path)
    for folder in sorted(graph):
        if folder not in layer_of:
            errors.append(f"{folder}: not placed in {os.path.relpath(rules_path, root)}; give it a layer")
    for src in sorted(graph):
        for dst, sites in sorted(graph[src].items()):
            if src not in layer_of or dst not in layer_of or (src, dst) in allowed:
                continue
            if layer_of[dst] > layer_of[src]:
                for rel, lineno, target in sites:
                    errors.append(f"{rel}:{lineno}: upward include of {target}: "
                                  f"{src} (layer {layer_of[src]}) may not use {dst} (layer {layer_of[dst]})")
    # A cycle is an error even where every edge sits within one layer.
    pruned = {s: {d: v for d, v in ds.items() if (s, d) not in allowed} for s, ds in graph.items()}
    for comp in strongly_connected(pruned):
        detail = []
        path = shortest_cycle(pruned, comp)
        for s, d in zip(path, path[1:]):
            rel, lineno, target = pruned[s][d][0]
            detail.append(f"    {s} -> {d}  ({rel}:{lineno})")
        errors.append("include cycle through " + ", ".join(comp) + "; the shortest loop:\n" + "\n".join(detail))
    return errors


def figures(root):
    files = scan(root)
    graph = folder_graph(files)
    comps = strongly_connected(graph)

    def largest(prefix):
        sizes = [len(c) for c in comps if all(f.startswith(prefix) for f in c)]
        return max(sizes, default=0)

    game_comps = [c for c in comps if all(f.startswith("game/") for f in c)]
    engine_comps = [c for c in comps if all(f.startswith("engine/") for f in c)]
    profile = "game/data/GunGameData.h"
    users = sorted(rel for rel, incs in files.items() if any(t == profile for _, t in incs))
    by_top = {}
    for rel in users:
        by_top[rel.split("/")[0]] = by_top.get(rel.split("/")[0], 0) + 1
    print(f"folders in the largest game/ cycle: {largest('game/')}")
    for c in game_comps:
        print("  game cycle: " + " ".join(f.split("/", 1)[1] for f in c))
    print(f"engine cycles: {len(engine_comps)}")
    for c in engine_comps:
        print("  engine cycle: " + " ".join(f.split("/", 1)[1] for f in c))
    print(f"files including {profile}: {len(users)} ("
          + ", ".join(f"{k} {v}" for k, v in sorted(by_top.items())) + ")")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--root", default=os.path.normpath(os.path.join(here, "..", "..")))
    ap.add_argument("--rules", default=os.path.join(here, "layers.txt"))
    ap.add_argument("--figures", action="store_true")
    ap.add_argument("--graph", action="store_true")
    args = ap.parse_args()
    if args.figures:
        figures(args.root)
        return 0
    if args.graph:
        graph = folder_graph(scan(args.root))
        for s in sorted(graph):
            for d, sites in sorted(graph[s].items()):
                print(f"{s} -> {d} ({len(sites)})")
        return 0
    errors = check(args.root, args.rules)
    for e in errors:
        print(e, file=sys.stderr)
    if errors:
        print(f"layers: {len(errors)} problem(s); the order and its reasons are in "
              f"{os.path.relpath(args.rules, args.root)}", file=sys.stderr)
        return 1
    print("layers: every include goes down the written order and no folders include each other in a cycle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
