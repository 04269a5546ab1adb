#!/usr/bin/env python3
"""Writes a realistic TAVO source of exactly N lines for the benchmark.

    gen_source.py N [DIR] [--no-macros] [--turbo-safe]

DIR (default: the current directory) receives bench.hll, the include file
axes.inc and the macro library hll/system.lib.

--no-macros leaves the library out and puts plain statements where the macro
calls would stand, so the source keeps its size and mix otherwise.

--turbo-safe writes a source that compiles cleanly with /turbo as well: the
six commands refused in turbo mode are left out, and so are the lines that
read a fast register (pos1..pos4, err1..err4, vel1..vel4, *_reg), because
the turbo pass puts a turbo(...) directive line before them, which the
compile passes reject as an invalid identifier. The block nests then test a
variable instead of pos1. The source has #defines at the
top, includes of the small file, several motion programs and subroutines and
a PLC program at the end; the programs cycle through every statement of the
language with realistic arguments, compound assignments that the expression
splitter breaks up, macro calls, and nested IF/ELSE/WHILE blocks.

Every statement is valid as written (velocities within 256 counts per sample,
accelerations within 2.0, the reset signature 165, one value per selected
axis, planned linear segments that fit the 5 ms grid), so a source of any size
compiles without errors or warnings and the run measures a whole compilation.

The controller keeps at most 1024 blocks of each kind and 99 program labels,
so blocks are spread at a fixed rate (one nest per 1100 statements, the same mix at
every size) and the number of programs is fixed.
"""

import os
import random
import re
import sys

MOTION_PROGRAMS = 8
SUBROUTINES = 2
NEST_EVERY = 1100  # statements between two block nests

DEFINES = [
    "#define home_vel 50",
    "#define jog_vel 120",
    "#define max_acc 1.5",
    "#define park_pos -250000",
    "#define axes_xy 3",
]

INCLUDE_TEXT = """; axis set-up shared by the programs
maxacc(15, 0.5, 0.5, 0.75, max_acc)
velmode(1, 100)
kilim(15, 10, 10, 10, 10)
"""

LIBRARY_TEXT = """; macro library of the machine
#start_macro
move_to(axis, pos, vel)
axmove(axis, 0.5, pos, vel)
#end_macro
#start_macro
blink(group)
outp_on(group)
outp_off(group)
#end_macro
"""

# Statements of a motion program, one entry per keyword of the language
# (the variable parts are filled in by fill()). Compound assignments and
# macro calls are mixed in by the generator itself.
MOTION_STATEMENTS = [
    "linear(3, {p}, 1.0, {p_50}, 1.0, 0, 0, {p2}, 1.5, {p2_75}, 1.5, 0, 0)",
    "linearmove(1, {p}, 1, {p_1500}, 2, 1000, 0.0015)",
    "linear_move_s(2, {p}, 1.5, {p_75}, 1.5, 0, 1)",
    "linear_move(3, {p}, {v}, {p2}, {v})",
    "linear_move_t(5, {p}, 250, {p2}, 250)",
    "circle(3, {p}, {p2}, 0, 0, {v}, 90)",
    "axmove(1, 0.5, {p}, {v})",
    "axmove_s(2, 1.5, {p}, {v})",
    "axmove_t(4, 0x4000, {p}, 2500)",
    "rel_axmove(8, 0.25, {p}, {v})",
    "rel_axmove_s(1, 0.25, {p}, {v})",
    "rel_axmove_t(2, 0.25, {p}, 1000)",
    "relmove(4, 0.1, {p}, {v})",
    "rel_axmove_slave(8, 0.1, {p}, {v})",
    "segment(1, 1.0, {p}, {v})",
    "axmove(3, var{a}, var{b}, var{c}, max_acc, {p}, {v})",
    "gear(1, 2, 0.5)",
    "gear_pos(1, 6, 1.5, {p}, -0.25, {p2})",
    "gear_probe(1, 2, 1, 0.75)",
    "gear_off(2)",
    "gear_off_acc(2)",
    "reset(165, 165)",
    "reset_vars()",
    "btrate(2)",
    "kilim(3, 5, 14)",
    "kilimit(4, 2)",
    "sighll()",
    "offset(4)",
    "en_bufbrk(16)",
    "en_motcp(3)",
    "start(15)",
    "stop(1)",
    "sync(1)",
    "stepper_on(8)",
    "clear_pos_table(15)",
    "clear_vel_table(15)",
    "en_index(2)",
    "en_probe(1, 2)",
    "vecchg(1, 12)",
    "disabl_int(3, 7, 8)",
    "disabl2_int(1, 255)",
    "pos_shift(5, 100, var{a})",
    "pos_preset(1, -1)",
    "en_posbrk(1, {p})",
    "trq_limit(3, 5.5, -2.25)",
    "ddac(1, 1.5)",
    "en_errhlt(15, 1000, 1000, 1000, 1000)",
    "en_err(1, 2000)",
    "en_enchlt(1, 1, 300)",
    "notch(2, var{a}, 1)",
    "tavo_autostart(on)",
    "tavo_autostart(off)",
    "ctrl(1, 100, 20, 300, 0)",
    "ctrl_ka(2, 150)",
    "velmode(1, {v})",
    "maxacc(3, 0.5, 0.25)",
    "estop_acc(1, 1.5)",
    "cscale(1, 0.75)",
    "posbrk_out(1, 100, 200)",
    "motor_par(1, 1200)",
    "flux_current(2, -300)",
    "curr_offset(4, 25)",
    "outgain(1, 2)",
    "curr_limit(3, 80, 65.5)",
    "curr_pid(1, 100, 20, 5)",
    "motor_tech(3, brushless_dc, dc)",
    "motor_tech(4, ac_ind)",
    "pwm_freq(3, 20000)",
    "encod_mag(1, 1000, 10, 1)",
    "vector4_block(3, on)",
    "viewvec(1, 2)",
    "override({v})",
    "cubic_rate(100)",
    "table_sel(3, 1, 2)",
    "cam(1, 2, 100, 200)",
    "cam_pos(1, 2, {p}, 100, 200)",
    "cam_probe(1, 2, 1, 100, 200)",
    "cam_point(1, 2, 3, {p}, var{a})",
    "cam_off(2)",
    "cam_off_acc(2)",
    "cubic_scale(1, 0.5, {p})",
    "cubic_int(100, var{a}, 3, 4)",
    "delay(250)",
    "delay(var{a})",
    "wait_until_rtc()",
    "int_host(3)",
    "int_reg_all_clr()",
    "int_reg_clr(5, 3, 7)",
    "timer_reset(1)",
    "pslew_reset(2)",
    "sine_on(1)",
    "sine_off(1)",
    "table_on(3)",
    "table_off(3)",
    "table_p(var{a}) = {p}",
    "table_v(5) = var{b}",
    "var{a} = table_p(7)",
    "var{a} = pos1",
    "var{a} = abs(var{b})",
    "var{a} = sqrt(var{b})",
    "var{a} = sign(var{b})",
    "var{a} = frac(var{b})",
    "var{a} = int(var{b})",
    "var{a} = sin(var{b})",
    "var{a} = cos(var{b})",
    "var{a} = tan(var{b})",
    "var{a} = arctan(var{b})",
    "var{a} = var{b} * pi",
    "var{a} = {p}",
    "var{a} = var{b} + var{c}",
    "var{a} = var{b} * 2.5",
    "outp_on(5)",
    "outp_off(5)",
    "outp_time(1, 2, 3, 4, 5)",
    "inp_state(1, 0)",
    'cprintstr("axis ready")',
    'cprintstrxy(1, 2, "pos")',
    "cprintvarxy(1, 3, var{a})",
    "cprintcursor(10, 2)",
    "cprintcommand(1)",
    "cprintchar(65)",
    "cprint(var{a}, 8)",
    "cinput(var{a}, 8)",
    "cinputkey(var{a})",
    'prints("cycle done")',
    "print(var{a})",
    "input(var{a})",
    "wait_until(pos1 > {p})",
    "wait_until((var{a} == 0) and (timer1 > 100))",
    'cprintstr("home") ; console note',
]

# Statements allowed inside the PLC program (no controller commands, delays,
# calls or returns there).
PLC_STATEMENTS = [
    "var{a} = var{b} + var{c}",
    "var{a} = adc1",
    "var{a} = var{b} * var{c} - var{d}",
    "outp_on(3)",
    "outp_off(3)",
    "timer_reset(2)",
    "int_reg_all_clr()",
    "table_on(1)",
    "stop_all_m_program()",
    "var{a} = timer1",
]


# Refused in turbo mode.
TURBO_REFUSED = ("gear_pos", "gear_probe", "cam_pos", "cam_probe", "en_errhlt", "en_enchlt")
FAST_REGISTER = re.compile(r"(?<!c)(pos|err|vel)[1-4]|_reg")


def turbo_safe(statements):
    return [s for s in statements if not s.startswith(TURBO_REFUSED) and not FAST_REGISTER.search(s)]


# The planned moves follow each other: where one linear statement leaves an
# axis, the next one on that axis starts it (the moves of this list also
# start at the velocity the one before ended at).
PLANNED = ("linear(", "linearmove(", "linear_move_s(")
axis_end = {}


def fill(template, rng):
    a, b, c, d = rng.sample(range(1, 121), 4)
    p = rng.randint(-500000, 500000)
    p2 = rng.randint(-500000, 500000)
    k = rng.randint(1, 400)
    if template.startswith(PLANNED):
        mask = int(template.split("(")[1].split(",")[0])
        axes = [bit + 1 for bit in range(4) if mask & (1 << bit)]
        p = axis_end.get(axes[0], p)
        p2 = axis_end.get(axes[1], p2) if len(axes) > 1 else p2
        ends = {"linear(": (p + 50 * k, p2 + 75 * k), "linearmove(": (p + 1500,),
                "linear_move_s(": (p + 75 * k,)}[template.split("(")[0] + "("]
        for axis, end in zip(axes, ends):
            axis_end[axis] = end
    return template.format(
        p=p,
        p2=p2,
        # End positions of the planned linear segments: distances that fit
        # the 5 ms grid exactly at the velocities written, so no warnings,
        # and the axes of one move end together on a straight path.
        p_25=p + 25 * k,
        p_50=p + 50 * k,
        p_75=p + 75 * k,
        p_1500=p + 1500,
        p2_75=p2 + 75 * k,
        v=rng.choice(["home_vel", "jog_vel", f"{rng.randint(1, 250)}.{rng.randint(0, 99):02d}"]),
        a=a,
        b=b,
        c=c,
        d=d,
    )


class Writer:
    def __init__(self, total, macros=True, turbo=False):
        self.macros = macros
        # The block nests test pos1 unless the source must suit turbo mode.
        self.nest_test = "var{b} > 1000" if turbo else "pos1 > 1000"
        self.lines = []
        self.total = total
        self.nest_budget = 0

    def room(self):
        return self.total - len(self.lines)

    def add(self, line, indent=0):
        self.lines.append("    " * indent + line)


def compound(rng):
    a, b, c, d, e = rng.sample(range(1, 121), 5)
    forms = [
        f"var{a} = var{b} + var{c} * var{d}",
        f"var{a} = (var{b} - var{c}) * var{d} / var{e}",
        f"var{a} = var{b} * 1.5 + var{c} * 2 - var{d}",
    ]
    return rng.choice(forms)


def nest(w, rng, indent, statements):
    """One nest of blocks: WHILE around IF/ELSE around plain statements."""
    a = rng.randint(1, 100)
    w.add(f"while (var{a} < 10)", indent)
    test = w.nest_test.format(b=a + 2)
    w.add(f"if (({test}) or (var{a + 1} == 3))", indent + 1)
    for _ in range(3):
        w.add(fill(rng.choice(statements), rng), indent + 2)
    w.add("else", indent + 1)
    w.add(fill(rng.choice(statements), rng), indent + 2)
    w.add(compound(rng), indent + 2)
    w.add("endif", indent + 1)
    w.add(f"var{a} = var{a} + 1", indent + 1)
    w.add("wend", indent)


def body(w, rng, lines, statements, indent=1, macros=True):
    """Fills `lines` lines with statements, nests and macro calls."""
    macros = macros and w.macros
    end = len(w.lines) + lines
    cycle = 0
    while len(w.lines) < end:
        left = end - len(w.lines)
        w.nest_budget += 1
        if w.nest_budget >= NEST_EVERY and left >= 10:
            nest(w, rng, indent, statements)
            w.nest_budget = 0
            continue
        pick = cycle % 20
        cycle += 1
        if pick == 7:
            w.add(compound(rng), indent)
        elif pick == 13 and macros:
            w.add(f"move_to({rng.choice([1, 2, 4, 8])}, {rng.randint(-9000, 9000)}, jog_vel)", indent)
        elif pick == 17 and macros:
            w.add("blink(4)", indent)
        else:
            w.add(fill(statements[cycle % len(statements)], rng), indent)


def generate(n, out_dir, macros=True, turbo=False):
    rng = random.Random(n)
    axis_end.clear()
    w = Writer(n, macros, turbo)
    motion = turbo_safe(MOTION_STATEMENTS) if turbo else MOTION_STATEMENTS
    plc = turbo_safe(PLC_STATEMENTS) if turbo else PLC_STATEMENTS
    for d in DEFINES:
        w.add(d)
    w.add('#include "axes.inc"')
    w.add("")
    programs = MOTION_PROGRAMS + SUBROUTINES
    # Fixed lines: per program label + end (+ ret for subroutines), the PLC
    # program label, its end; the rest is shared out as bodies.
    fixed = programs * 2 + SUBROUTINES + 2
    share = max(0, w.room() - fixed)
    plc_lines = max(1, share // (programs + 1))
    per_prog = max(1, (share - plc_lines) // programs)
    for i in range(MOTION_PROGRAMS):
        w.add(f"move{i + 1}:")
        if i % 3 == 0:
            w.add('#include "axes.inc"', 1)
            per = per_prog - 4
        else:
            per = per_prog
        w.add(f"call(sub{i % SUBROUTINES + 1})", 1)
        w.add(f"run_m_program(move{(i + 1) % MOTION_PROGRAMS + 1})", 1)
        w.add(f"stop_m_program(move{(i + 2) % MOTION_PROGRAMS + 1}, move{(i + 3) % MOTION_PROGRAMS + 1})", 1)
        body(w, rng, max(0, per - 3), motion)
        w.add("end_program")
    for i in range(SUBROUTINES):
        w.add(f"sub{i + 1}:")
        body(w, rng, per_prog, motion)
        w.add("ret()", 1)
        w.add("end")
    w.add("plc_program:")
    body(w, rng, max(0, w.room() - 1), plc, macros=False)
    w.add("end")
    # Rounding: trim or pad with plain statements before the PLC end.
    while len(w.lines) > n and len(w.lines) > 2:
        del w.lines[-2]
    while len(w.lines) < n:
        w.lines.insert(len(w.lines) - 1, "    " + fill(plc[0], rng))

    os.makedirs(os.path.join(out_dir, "hll"), exist_ok=True)
    with open(os.path.join(out_dir, "bench.hll"), "w") as f:
        f.write("\n".join(w.lines) + "\n")
    with open(os.path.join(out_dir, "axes.inc"), "w") as f:
        f.write(INCLUDE_TEXT)
    library = os.path.join(out_dir, "hll", "system.lib")
    if macros:
        with open(library, "w") as f:
            f.write(LIBRARY_TEXT)
    elif os.path.exists(library):
        os.remove(library)


def main():
    flags = [a for a in sys.argv[1:] if a.startswith("--")]
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    known = {"--no-macros", "--turbo-safe"}
    if not args or not args[0].isdigit() or len(args) > 2 or not set(flags) <= known:
        sys.exit("usage: gen_source.py N [DIR] [--no-macros] [--turbo-safe]")
    generate(int(args[0]), args[1] if len(args) > 1 else ".",
             macros="--no-macros" not in flags, turbo="--turbo-safe" in flags)


if __name__ == "__main__":
    main()
