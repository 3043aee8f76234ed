#!/usr/bin/env python3
"""The game killed at random moments never damages its store nor loses a finished write.

    kill_test.py TAXI [KILLS]

Runs `TAXI sim --autoplay` on the bundled content, several seeds in turn, each with a store of
its own, and kills it with SIGKILL at KILLS random moments in all (300 by default) spread over
the whole run: start-up, play, level ends, the end of the run. After each kill the store must
pass SQLite's integrity check, and its "LevelNumber" and "TotalScore" must not be behind the
last value the trace reported writing (a write is reported once it is committed). The next run
of the same seed goes on from the store the kill left, as a player's next game would.
"""

import json
import os
import random
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

SEEDS = [1, 2, 3, 4, 5]
KEYS = ["LevelNumber", "TotalScore"]


def last_reported(trace_path):
    """The last value the trace reported writing for each key; a line cut off by the kill
    does not count."""
    reported = {}
    try:
        with open(trace_path, "rb") as f:
            data = f.read()
    except FileNotFoundError:
        return reported
    for line in data.split(b"\n")[:-1]:
        try:
            event = json.loads(line)
        except ValueError:
            continue
        if event.get("ev") == "pref" and event.get("key") in KEYS and "int" in event:
            reported[event["key"]] = event["int"]
        elif event.get("ev") == "prefs-cleared":
            reported.clear()
    return reported


def check_store(path):
    """The store's own check and the values of KEYS; raises on a damaged store."""
    db = sqlite3.connect(path)
    try:
        rows = db.execute("PRAGMA integrity_check").fetchall()
        if rows != [("ok",)]:
            raise AssertionError("integrity_check: %r" % rows)
        values = dict.fromkeys(KEYS, 0)
        # A kill while the store was being made can leave it without its table yet: nothing
        # was written, and the next game makes the table.
        if not db.execute("SELECT name FROM sqlite_master WHERE name = 'prefs'").fetchone():
            return values
        for key in KEYS:
            row = db.execute("SELECT value FROM prefs WHERE key = ?", (key,)).fetchone()
            values[key] = row[0] if row else 0
        return values
    finally:
        db.close()


def main():
    taxi = sys.argv[1]
    kills = int(sys.argv[2]) if len(sys.argv) > 2 else 300
    rng = random.Random(20261225)
    work = tempfile.mkdtemp(prefix="taxi-kill-")
    content = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content")

    def command(seed):
        return [taxi, "sim", "--autoplay", "--seed", str(seed), "--seconds", "60",
                "--content", content, "--prefs", os.path.join(work, "store-%d.db" % seed),
                "--trace", os.path.join(work, "trace-%d.jsonl" % seed)]

    # How long a whole run takes here, so that the kills spread over all of it.
    started = time.monotonic()
    subprocess.run(command(0), check=True, stderr=subprocess.DEVNULL)
    whole = time.monotonic() - started

    after_write = 0
    for n in range(kills):
        seed = SEEDS[n % len(SEEDS)]
        store = os.path.join(work, "store-%d.db" % seed)
        trace = os.path.join(work, "trace-%d.jsonl" % seed)
        game = subprocess.Popen(command(seed), stderr=subprocess.DEVNULL)
        time.sleep(rng.uniform(0, whole * 1.1))
        game.send_signal(signal.SIGKILL)
        game.wait()
        reported = last_reported(trace)
        if not os.path.exists(store):
            if reported:
                raise AssertionError("kill %d: writes reported but no store" % n)
            continue
        values = check_store(store)
        for key, value in reported.items():
            after_write += 1
            if values[key] < value:
                raise AssertionError("kill %d (seed %d): %s is %d in the store, the trace "
                                     "reported %d" % (n, seed, key, values[key], value))
    print("kill test: %d kills, %d reported writes checked, a whole run took %.2f s"
          % (kills, after_write, whole))
    subprocess.run(["rm", "-rf", work])


if __name__ == "__main__":
    main()
