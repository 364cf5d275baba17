#!/usr/bin/env python3
"""The include rule: each folder of sources is one room, and a room's files
include only from the rooms its targets link (rooms.txt, written by CMake), and
never from a folder that includes them back.

Tests and benchmarks (tests/, bench/, outside any room) use the rooms and are
used by none; what they share (tests/support/) is a room of its own. Exits
with status 1 and one line per fault when the rule is broken.
"""
import argparse
import re
import subprocess
import sys
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SOURCE_SUFFIXES = {'.cpp', '.h'}
CONSUMERS = ('tests', 'bench')


def read_rooms(path):
    rooms = {}
    for line in Path(path).read_text().splitlines():
        folder, _, uses = line.partition(':')
        rooms[folder.strip()] = set(uses.split())
    return rooms


def sources(root):
    listed = subprocess.run(['git', '-C', str(root), 'ls-files', '--cached', '--others', '--exclude-standard'],
                            capture_output=True, text=True, check=True).stdout.split()
    return [Path(name) for name in listed if Path(name).suffix in SOURCE_SUFFIXES]


def is_consumer(folder, rooms):
    return folder not in rooms and folder.split('/')[0] in CONSUMERS


def faults(root, rooms):
    found = []
    edges = {}
    for source in sources(root):
        folder = source.parent.as_posix()
        if folder not in rooms and not is_consumer(folder, rooms):
            found.append(f'{source}: its folder {folder}/ is no room (no pelomi_room in its CMakeLists.txt)')
            continue
        for name in INCLUDE.findall((root / source).read_text(encoding='utf-8')):
            included = Path(name)
            if not (root / included).is_file():
                continue  # generated beside the build, such as a moc file
            to = included.parent.as_posix()
            if to == folder:
                continue
            edges.setdefault(folder, {}).setdefault(to, source)
            if is_consumer(folder, rooms):
                if to not in rooms and not is_consumer(to, rooms):
                    found.append(f'{source}: includes {name}, from {to}/, which is no room')
            elif to not in rooms[folder]:
                found.append(f'{source}: includes {name}, but {folder}/ does not link {to}/')
    for folder, targets in sorted(edges.items()):
        for to, source in sorted(targets.items()):
            if folder < to and folder in edges.get(to, {}):
                found.append(f'{folder}/ and {to}/ include each other '
                             f'({source} and {edges[to][folder]})')
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument('--rooms', required=True, help='rooms.txt from the build tree')
    parser.add_argument('--source', required=True, help='the source tree')
    args = parser.parse_args()
    found = faults(Path(args.source), read_rooms(args.rooms))
    for fault in found:
        print(fault)
    if not found:
        print('every include stays within the rooms its folder links')
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main())
