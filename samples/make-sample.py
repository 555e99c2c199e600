#!/usr/bin/env python3
"""Writes outcomes.txt: 3000 trials of a small simulated experiment.

Each trial builds a project of 12 tasks, each taking a triangular-distributed
number of days (best 2, likely 3, worst 7), with a one-in-ten chance that a
task must be redone. The outcome of a trial is the project's length in days.
A fixed seed keeps the file the same on every run.
"""
import random

rng = random.Random(20261218)
lines = ["# Project length in days, one trial per line (3000 trials).",
         "# Made by make-sample.py; 12 tasks, triangular(2, 3, 7) days, 10% redone."]
for _ in range(3000):
    days = 0.0
    for _ in range(12):
        d = rng.triangular(2.0, 7.0, 3.0)
        if rng.random() < 0.1:
            d += rng.triangular(2.0, 7.0, 3.0)
        days += d
    lines.append("%.4f" % days)
with open("outcomes.txt", "w") as f:
    f.write("\n".join(lines) + "\n")
