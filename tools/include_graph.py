#!/usr/bin/env python3
"""Prints which folder of src/ includes which, and fails on an upward include or a cycle.

The layers, lowest first. A folder may include its own files and any folder below it:
  game     the rules; includes nothing of ours
  base     log, files, platform, controls and input, settings record, display and frame services
  replay   the replay record, its file, its step, the session a game runs on and its view
  check    the replay check and its report, its command line, the verifier's entry
  media    characters, sounds, music, pictures
  profile  profiles, statistics, ranks, high scores
  online   the score server's client: its worker thread, settings, token, outbox, boards screen
  ui       widgets (menus, scroller, popup, text entry) and the screens made only of them
  play     the play loop and screen, set-up, pauses, the viewer and its seek, game over, the daily
           climb and its ghost
  replays  the replay browser and its list, the video export
  app      the shell on top: entry, command line, start-up, main-menu loop
  server   the score server, a program of its own on the replay check
A folder below one of these is a node of its own in the graph and takes its parent's layer.

Headless code must build without the game library, X11 or a sound or picture library: the replay
check's own folders (replay, check; the verifier's entry is check/check_main.cpp) and the score
server (server/). Following
our includes from each of its files, file by file, no file reached may include such a library's
header, and no file reached may lie outside the folders the verifier's library is built from
(CHECK_FOLDERS: the rules, the base pieces, the replay and the check; never a profile or
anything above it).
Usage: include_graph.py [SRC_DIR]
"""
import os
import re
import sys

LAYERS = ["game", "base", "replay", "check", "media", "profile", "online", "ui", "play", "replays", "app", "server"]
RANK = {name: i for i, name in enumerate(LAYERS)}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+(?:/[a-z_]+)*)/[^"/]+"')
FILE_INCLUDE = re.compile(r'^\s*#\s*include\s+["<]([^">]+)[">]')
HEADLESS = ["replay/", "check/", "server/"]
# The folders the verifier's library is built from; headless code reaches nothing else of ours.
CHECK_FOLDERS = ["game", "base", "replay", "check"]
# The score server is headless too, and its own folder is the one more it may reach.
SERVER_FOLDER = "server"
# The headers of the game library, the windowing system and the sound and picture libraries.
LIBRARY_HEADER = re.compile(r'^(allegro|alleggl|loadpng|X11/|GL/|vorbis/|ogg/|png\.h|zlib\.h|build_config\.h)')


def layer(folder):
    return folder.split("/")[0]


def source_files(src):
    for root, dirs, names in os.walk(src):
        dirs.sort()
        for name in sorted(names):
            if name.endswith((".h", ".cpp", ".cc")):
                path = os.path.join(root, name)
                yield os.path.relpath(path, src).replace(os.sep, "/")


def edges(src):
    found = {}
    for rel in source_files(src):
        folder = rel.rsplit("/", 1)[0] if "/" in rel else ""
        if not folder:
            continue
        with open(os.path.join(src, rel), encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if m and m.group(1) != folder:
                    found.setdefault((folder, m.group(1)), []).append(f"{rel}:{number}")
    return found


def headless_problems(src):
    """Every chain of our includes from headless code to a file that includes a library header."""
    includes = {}
    for rel in source_files(src):
        with open(os.path.join(src, rel), encoding="utf-8") as f:
            includes[rel] = [m.group(1) for m in map(FILE_INCLUDE.match, f) if m]
    roots = [rel for rel in includes if any(rel == h or rel.startswith(h) for h in HEADLESS)]
    problems = []
    for root in roots:
        trail = {root: None}
        queue = [root]
        while queue:
            current = queue.pop(0)
            for name in includes[current]:
                if LIBRARY_HEADER.match(name):
                    chain, at = [], current
                    while at:
                        chain.append(at)
                        at = trail[at]
                    problems.append(f"headless {root} reaches <{name}>: " + " <- ".join(chain))
                elif name in includes and name not in trail:
                    trail[name] = current
                    queue.append(name)
                    folder = name.rsplit("/", 1)[0] if "/" in name else ""
                    if folder not in CHECK_FOLDERS and name not in HEADLESS and not (
                            root.startswith(SERVER_FOLDER + "/") and folder == SERVER_FOLDER):
                        problems.append(f"headless {root} reaches {name}, outside the check's folders "
                                        f"({', '.join(CHECK_FOLDERS)}): {name} <- {current}")
    return roots, problems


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
    for (a, b), places in sorted(found.items(), key=lambda e: (RANK.get(layer(e[0][0]), 99), e[0][0], e[0][1])):
        graph.setdefault(a, set()).add(b)
        print(f"{a:8} -> {b:8} ({len(places)} include{'s' if len(places) > 1 else ''})")
        if layer(a) not in RANK or layer(b) not in RANK:
            problems.append(f"unknown folder in {a} -> {b}: {places[0]}")
        elif RANK[layer(b)] > RANK[layer(a)]:
            problems.append(f"upward include {a} -> {b}: " + ", ".join(places))
    roots, headless = headless_problems(src)
    problems += headless
    print(f"headless: {len(roots)} files ({', '.join(HEADLESS)}) reach no game library, X11, sound or picture header"
          if not headless else f"headless: {len(headless)} problems")
    cycle = find_cycle(graph)
    if cycle:
        problems.append("cycle: " + " -> ".join(cycle))
    for p in problems:
        print("error: " + p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
