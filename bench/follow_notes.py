#!/usr/bin/env python3
"""Reads a PDF to its end as an AI app does: one `nearkit --mcp` session, local_extract_text
first without pages, then with the pages each answer's note names, until an answer has no note.
Checks that every page was read, and prints "calls pages reading-seconds session-seconds
characters": reading counts from the first tool call to the last answer, session from spawn to
exit, characters are those of the answers' texts after their header lines, notes included. With a
fourth argument, writes there the text of every page as the answers gave it (each page from the
last answer that held it, so a page cut by one answer and read whole by the next counts whole;
the notes left out), for comparing two readings byte for byte.

    bench/follow_notes.py build/nearkit file.pdf [home folder, default a new one] [pages out]"""
import json
import os
import re
import subprocess
import sys
import tempfile
import time

nearkit, pdf = sys.argv[1], os.path.abspath(sys.argv[2])
home = sys.argv[3] if len(sys.argv) > 3 else tempfile.mkdtemp()
pages_out = sys.argv[4] if len(sys.argv) > 4 else None
env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=f"{home}/.config", XDG_CACHE_HOME=f"{home}/.cache", OMP_THREAD_LIMIT="1")
session_start = time.perf_counter()
server = subprocess.Popen([nearkit, "--mcp"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env, text=True, bufsize=1)


def call(request_id, method, params):
    server.stdin.write(json.dumps({"jsonrpc": "2.0", "id": request_id, "method": method, "params": params}) + "\n")
    server.stdin.flush()
    while True:
        answer = json.loads(server.stdout.readline())
        if answer.get("id") == request_id:
            return answer


call(0, "initialize", {"protocolVersion": "2025-06-18", "capabilities": {}, "clientInfo": {"name": "bench", "version": "1"}})
server.stdin.write(json.dumps({"jsonrpc": "2.0", "method": "notifications/initialized"}) + "\n")

reading_start = time.perf_counter()
pages, calls, read, returned = None, 0, set(), 0
page_texts = {}
total = None
while True:
    calls += 1
    arguments = {"path": pdf} if pages is None else {"path": pdf, "pages": pages}
    answer = call(calls, "tools/call", {"name": "local_extract_text", "arguments": arguments})
    text = answer["result"]["content"][0]["text"]
    header = re.match(r"\[[^,]*, pages ([0-9,-]+) of (\d+),", text)
    if not header:
        sys.exit(f"unexpected answer: {text[:200]}")
    total = int(header.group(2))
    returned += len(text) - len(text.split("\n", 1)[0]) - 1
    numbers = []
    for part in header.group(1).split(","):
        first, _, last = part.partition("-")
        numbers += range(int(first), int(last or first) + 1)
    read.update(numbers)
    body = re.sub(r"\n\n\[[^\n]*\]\Z", "", text.split("\n", 1)[1] if "\n" in text else "")
    marked = re.split(r"(?:\A|\n\n)--- page (\d+) ---\n", body)
    if len(marked) > 1:
        page_texts.update((int(marked[i]), marked[i + 1]) for i in range(1, len(marked), 2))
    elif numbers:
        page_texts[numbers[0]] = body
    note = re.findall(r'Read the rest with pages "([^"]+)"', text)
    if not note:
        break
    pages = note[-1]
reading = time.perf_counter() - reading_start
server.stdin.close()
server.wait()
session = time.perf_counter() - session_start
if read != set(range(1, total + 1)):
    sys.exit(f"pages never read: {sorted(set(range(1, total + 1)) - read)[:20]}")
if pages_out:
    with open(pages_out, "w") as out:
        out.write("".join(f"--- page {number} ---\n{page_texts[number]}\n" for number in sorted(page_texts)))
print(calls, total, f"{reading:.3f}", f"{session:.3f}", returned)
