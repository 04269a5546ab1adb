#!/usr/bin/env python3
"""Writes a plain x86-64 GNU assembler file of exactly N lines, the yardstick
for the compiler's line rate:  gen_asm.py N FILE

A label every 16 lines, simple register and immediate instructions between
them, and a conditional jump back to the previous label now and then, so the
assembler has symbols and relaxation to do as well as plain encoding.
"""

import random
import sys

REGS = ["%rax", "%rbx", "%rcx", "%rdx", "%rsi", "%rdi", "%r8", "%r9", "%r10", "%r11"]
FORMS = [
    "addq ${k}, {r}",
    "subq ${k}, {r}",
    "movq ${k}, {r}",
    "xorq {r}, {s}",
    "andq ${k}, {r}",
    "orq {r}, {s}",
    "cmpq ${k}, {r}",
    "leaq {k}({r}), {s}",
    "shlq $3, {r}",
    "incq {r}",
]


def main():
    if len(sys.argv) != 3 or not sys.argv[1].isdigit():
        sys.exit("usage: gen_asm.py N FILE")
    n, rng = int(sys.argv[1]), random.Random(1)
    lines = ["\t.text", "\t.globl\tmain", "main:"]
    label = 0
    while len(lines) < n - 1:
        i = len(lines)
        if i % 16 == 0:
            label += 1
            lines.append(f".L{label}:")
        elif i % 16 == 15 and label > 1:
            lines.append(f"\tjne\t.L{label - 1}")
        else:
            r, s = rng.sample(REGS, 2)
            lines.append("\t" + rng.choice(FORMS).format(k=rng.randint(1, 4096), r=r, s=s))
    lines.append("\tret")
    with open(sys.argv[2], "w") as f:
        f.write("\n".join(lines[:n]) + "\n")


if __name__ == "__main__":
    main()
