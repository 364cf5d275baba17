#!/usr/bin/env python3
"""Writes the rows of the pages the program knows by heart, as plain constant
data, from the demo textbook's lessons.txt: the one place where each of their
hotspots lies and what it plays.

Usage: builtin_rows.py LESSONS OUT "SCREEN ENTRY"...
Each SCREEN ENTRY (e.g. "word 0") names a page of lessons.txt that becomes a
built-in row. The k-th word or say line of a page goes to the screen's k-th
hotspot, in picture pixels moved onto the screen, as a content-file page's
spots do.
"""
import sys

HOTSPOTS = {'word': 'wordHotspots', 'lesson': 'lessonHotspots'}
ROWS = {'word': 'wordRows', 'lesson': 'lessonRows'}


def read_pages(path):
    pages = {}
    for number, line in enumerate(open(path, encoding='utf-8'), 1):
        fields = [field.strip() for field in line.split('|')]
        if fields[0] == 'page':
            pages[fields[2]] = {'picture': fields[1], 'spots': []}
        elif fields[0] in ('word', 'say'):
            page = next((p for p in pages.values() if p['picture'] == fields[1]), None)
            if page is None:
                sys.exit(f'{path}, line {number}: a {fields[0]} line before its page line')
            page['spots'].append((fields[3], fields[2]))
    return pages


def main():
    lessons, out, entries = sys.argv[1], sys.argv[2], sys.argv[3:]
    pages = read_pages(lessons)
    lines = ['// Written by textbook/builtin_rows.py from content/lessons.txt at build time.', '']
    rows = {screen: [] for screen in ROWS}
    for entry in entries:
        if entry not in pages:
            sys.exit(f'{lessons} has no page for the built-in entry "{entry}"')
        screen, index = entry.split()
        name = f'{screen}Page{index}'
        lines.append(f'constexpr HotspotCell {name}[] = {{')
        for k, (rect, clip) in enumerate(pages[entry]['spots']):
            lines.append(f'    {{{HOTSPOTS[screen]}[{k}], onScreen(Rect{{{rect.replace(",", ", ")}}}), "{clip}"}},')
        lines += ['};', '']
        rows[screen].append(f'    {{{index}, "{pages[entry]["picture"]}", {name}}},')
    for screen, name in ROWS.items():
        lines += [f'constexpr ContentRow {name}[] = {{'] + rows[screen] + ['};', '']
    with open(out, 'w', encoding='utf-8') as f:
        f.write('\n'.join(lines))


if __name__ == '__main__':
    main()
