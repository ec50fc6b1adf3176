#!/usr/bin/env python3
"""Prints which folder of src/ includes which, and fails on an upward include or a cycle.

The layers, lowest first. A folder may include its own files and any folder below it:
  game     the rules; includes nothing of ours
  base     log, files, platform, controls and input, settings record, display and frame services
  media    characters, sounds, music, pictures
  profile  profiles, statistics, ranks, high scores
  ui       widgets (menus, scroller, popup, text entry) and the screens made only of them
  play     the play loop, replays, the check, the screens around a game
  app      the shell on top: entry, command line, start-up, main-menu loop
Usage: include_graph.py [SRC_DIR]
"""
import os
import re
import sys

LAYERS = ["game", "base", "media", "profile", "ui", "play", "app"]
RANK = {name: i for i, name in enumerate(LAYERS)}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/[^"]+"')


def edges(src):
    found = {}
    for folder in sorted(os.listdir(src)):
        path = os.path.join(src, folder)
        if not os.path.isdir(path):
            continue
        for name in sorted(os.listdir(path)):
            if not name.endswith((".h", ".cpp", ".cc")):
                continue
            with open(os.path.join(path, name), encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if m and m.group(1) != folder:
                        found.setdefault((folder, m.group(1)), []).append(f"{folder}/{name}:{number}")
    return found


def find_cycle(graph):
    state = {}

    def visit(node, trail):
        state[node] = "open"
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == "open":
                return trail + [node, nxt]
            if nxt not in state:
                cycle = visit(nxt, trail + [node])
                if cycle:
                    return cycle
        state[node] = "done"
        return None

    for node in sorted(graph):
        if node not in state:
            cycle = visit(node, [])
            if cycle:
                return cycle
    return None


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "src")
    found = edges(src)
    graph = {}
    problems = []
    for (a, b), places in sorted(found.items(), key=lambda e: (RANK.get(e[0][0], 99), e[0][1])):
        graph.setdefault(a, set()).add(b)
        print(f"{a:8} -> {b:8} ({len(places)} include{'s' if len(places) > 1 else ''})")
        if a not in RANK or b not in RANK:
            problems.append(f"unknown folder in {a} -> {b}: {places[0]}")
        elif RANK[b] > RANK[a]:
            problems.append(f"upward include {a} -> {b}: " + ", ".join(places))
    cycle = find_cycle(graph)
    if cycle:
        problems.append("cycle: " + " -> ".join(cycle))
    for p in problems:
        print("error: " + p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
