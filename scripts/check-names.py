#!/usr/bin/env python3
"""Lists the function names of the program's sources that differ only in case (DrawStrip and
drawStrip), which read as one name and do different things. A class and its constructor or an
accessor named after it (UpDown and upDown()) are one thing and are not reported."""
import collections
import re
import subprocess
import sys

folders = ("base", "app", "document", "render", "print", "help", "gui")
files = [f for f in subprocess.check_output(["git", "ls-files", "*.h", "*.cpp"], text=True).split()
         if f.split("/")[0] in folders]
declaration = re.compile(
    r"^[\w:<>,\s\*&~]*?\b(?:[A-Za-z_]\w*::)?([A-Za-z_]\w*)\s*\([^;{]*\)\s*(?:const\s*)?"
    r"(?:override\s*)?(?:noexcept\s*)?[;{]", re.M)
type_name = re.compile(r"\b(?:class|struct|enum class|enum)\s+([A-Za-z_]\w*)")
keywords = {"if", "for", "while", "switch", "return", "sizeof", "catch"}

functions = collections.defaultdict(set)
types = set()
for path in files:
    with open(path, encoding="utf-8") as source:
        text = source.read()
    types.update(m.group(1).lower() for m in type_name.finditer(text))
    for m in declaration.finditer(text):
        name = m.group(1)
        if name not in keywords:
            functions[name.lower()].add(name)

clashes = [sorted(spellings) for key, spellings in sorted(functions.items())
           if len(spellings) > 1 and key not in types]
for spellings in clashes:
    print("names that differ only in case: " + ", ".join(spellings))
sys.exit(1 if clashes else 0)
