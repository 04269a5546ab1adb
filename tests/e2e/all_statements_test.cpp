// Every statement of the language in one program each, with a program label
// right after it: pass 1 counts the records of each statement to place the
// labels, pass 2 writes them, and a wrong count in either pass shows as a
// label address that misses the program it names.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/workdir.h"

namespace tavoc::test {
namespace {

// One valid example of each statement that produces records; an entry may
// be a whole block. The entry "ret()" makes its program a subroutine; the
// labels named in statements (p10, p2, p3) are programs of the same source.
const char* const kStatements[] = {
    // Blocks, delays, waits and interrupts
    "if ((pos1 > 1000) or (var2 == 3))\n  var3 = 1\nelse\n  var3 = 2\nendif",
    "if (var1 < 0)\n  var1 = 0\nendif",
    "while (var4 < 10)\n  var4 = var4 + 1\nwend",
    "wait_until(pos1 > 5000)",
    "wait_until((var1 == 0) and (timer1 > 100))",
    "delay(250)",
    "delay(var7)",
    "wait_until_rtc()",
    "int_host(3)",
    "ret()",
    "call(p10)",  // the program of ret() above
    // Motion
    "circle(3, 1000, 2000, 0, 0, 12.5, 90)",
    "circle(5, var1, 2000, 0, var2, 12.5, 90)",
    "linear(3, 1000, 1.0, 1250, 1.0, 0, 0, 500, 1, 575, 2, 0, 0.5)",
    "linearmove(1, 1000, 1, 2500, 2, 1000, 0.0015)",
    "linear_move_s(2, 0, 2.0, 500, 2.0, 0, 1)",
    "linear_move(3, 340775, 50, -260126, var3)",
    "linear_move_t(5, 1000, 250, -2000, 250)",
    "axmove(1, 0.5, 10000, 2.0)",
    "axmove(3, var1, var2, var3, 1.5, -7883, 41.5)",
    "axmove_s(2, 1.5, 498500, 120)",
    "axmove_t(4, 0x4000, 173494, 2500)",
    "rel_axmove(8, 0.25, 279245, 12)",
    "rel_axmove_s(1, 0.25, -300929, 38.25)",
    "rel_axmove_t(2, 0.25, -87539, 1000)",
    "relmove(4, 0.1, -65561, 120)",
    "rel_axmove_slave(8, 0.1, 207249, 50)",
    "segment(1, 1.0, 316256, 120)",
    "gear(1, 2, 0.5)",
    "gear_pos(1, 6, 1.5, 1000, -0.25, var5)",
    "gear_probe(1, 2, 1, 0.75)",
    "gear_off(2)",
    "gear_off_acc(2)",
    "reset(165, 165)",
    "reset_vars()",
    "btrate(2)",
    "kilim(3, 5, 14)",
    "kilimit(4, 2)",
    "sighll()",
    // Settings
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
    "pos_shift(5, 100, var1)",
    "pos_preset(1, -1)",
    "en_posbrk(1, 12345)",
    "trq_limit(3, 5.5, -2.25)",
    "ddac(1, 1.5)",
    "en_errhlt(15, 1000, 1000, 1000, 1000)",
    "en_err(1, 2000)",
    "en_enchlt(1, 1, 300)",
    "notch(2, var1, 1)",
    "tavo_autostart(on)",
    "tavo_autostart(off)",
    "ctrl(1, 100, 20, 300, 0)",
    "ctrl_ka(2, 150)",
    "velmode(1, 100)",
    "velmode(3, var1, 0x18000)",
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
    "override(120)",
    "override(var2)",
    // Tables
    "cubic_rate(100)",
    "table_sel(3, 1, 2)",
    "cam(1, 2, 100, 200)",
    "cam_pos(1, 2, 5000, 100, 200)",
    "cam_probe(1, 2, 1, 100, 200)",
    "cam_point(1, 2, 3, 65536, var1)",
    "cam_off(2)",
    "cam_off_acc(2)",
    "cubic_scale(1, 0.5, 4000)",
    "cubic_int(100, var1, 3, 4)",
    "table_on(3)",
    "table_off(3)",
    "table_p(var1) = 5000",
    "table_v(5) = var2",
    // Timers, interrupts, I/O
    "int_reg_all_clr()",
    "int_reg_clr(5, 3, 7)",
    "timer_reset(1)",
    "pslew_reset(2)",
    "sine_on(1)",
    "sine_off(1)",
    "outp_on(5)",
    "outp_off(5)",
    "outp_time(1, 2, 3, 4, 5)",
    "inp_state(1, 0)",
    // Console
    "cprintstr(\"axis ready\")",
    "cprintstrxy(1, 2, \"pos\")",
    "cprintvarxy(1, 3, var1)",
    "cprintcursor(10, 2)",
    "cprintcommand(1)",
    "cprintchar(65)",
    "cprint(var1, 8)",
    "cinput(var1, 8)",
    "cinputkey(var1)",
    "prints(\"cycle done\")",
    "print(var1)",
    "input(var1)",
    // Programs
    "run_m_program(p2)",
    "stop_m_program(p3, p2)",
    "stop_all_m_program()",
    // Assignments, the compound ones split into several records
    "var1 = table_p(7)",
    "var1 = pos1",
    "var1 = 250000",
    "var1 = -0.5",
    "var1 = abs(var2)",
    "var1 = sqrt(var2)",
    "var1 = sign(var2)",
    "var1 = frac(var2)",
    "var1 = int(var2)",
    "var1 = sin(var2)",
    "var1 = cos(var2)",
    "var1 = tan(var2)",
    "var1 = arctan(var2)",
    "var1 = var2 * pi",
    "var1 = var2 + var3",
    "var1 = var2 - 7",
    "var1 = var2 / var3",
    "var1 = var2 & 0xFF",
    "var1 = var2 + var3 * var4",
    "var1 = (var2 - var3) * var4 / var5",
    "var1 = var2 * 1.5 + var3 * 2 - var4",
};

// Labels per source: the controller keeps 99, the checking program and the
// PLC program take two of them.
constexpr size_t kPerSource = 60;

struct Program {
    std::string label;
    bool subroutine;
};

// The address the listing shows on the line of each program label: the
// record index at which the program's first statement was written.
std::map<std::string, int> label_addresses(const std::string& listing) {
    std::map<std::string, int> out;
    static const std::regex line(R"(^ *\d+ +(\d+): ([a-z0-9_]+):$)");
    std::istringstream in(listing);
    std::string text;
    std::smatch m;
    while (std::getline(in, text))
        if (std::regex_match(text, m, line)) out[m[2]] = std::stoi(m[1]);
    return out;
}

void check_chunk(size_t first, size_t last) {
    SCOPED_TRACE(::testing::Message() << "statements " << first << " to " << last - 1);
    // A checking program first (so every reference reaches forward), one
    // program per statement, then the PLC program.
    std::vector<Program> programs;
    std::string body;
    for (size_t i = first; i < last; ++i) {
        std::string label = "p" + std::to_string(i - first + 1);
        std::string statement = kStatements[i];
        bool subroutine = statement == "ret()";
        programs.push_back({label, subroutine});
        body += label + ":\n" + statement + "\n" + (i % 2 ? "end_program" : "end") + "\n";
    }
    std::string checker = "checker:\n";
    for (const Program& p : programs)
        checker += (p.subroutine ? "call(" : "run_m_program(") + p.label + ")\n";
    checker += "end\n";
    std::string source =
        checker + body + "plc_program:\nvar1 = var2 + var3\noutp_on(3)\ntimer_reset(2)\nend\n";

    WorkDir dir;
    dir.write("all.hll", source);
    ASSERT_EQ(dir.compile("all"), 0);
    std::string log = dir.read("WINDOWS.TXT");
    ASSERT_NE(log.find("    0 Warnings\n    0 Errors\n"), std::string::npos) << log;

    std::map<std::string, int> where = label_addresses(dir.listing("all.LST"));
    std::vector<Record> records = parse_records(dir.read("all.LOD"));
    ASSERT_EQ(where.count("checker"), 1u);
    int at = where["checker"];
    ASSERT_LE(static_cast<size_t>(at) + programs.size(), records.size());
    for (size_t k = 0; k < programs.size(); ++k) {
        const Program& p = programs[k];
        // A first mismatch points at the statement before this label.
        SCOPED_TRACE(::testing::Message() << "label " << p.label << " after the program of: "
                                          << (k > 0 ? kStatements[first + k - 1] : "(checker)"));
        ASSERT_EQ(where.count(p.label), 1u);
        const Record& r = records[static_cast<size_t>(at) + k];
        int carried = -1;
        if (p.subroutine) {
            ASSERT_EQ(r.opcode, 30);
            carried = r.words.at(0);
        } else {
            ASSERT_EQ(r.opcode, 28);
            ASSERT_EQ(r.words.at(0), 1);
            carried = r.words.at(1);
        }
        EXPECT_EQ(carried, where[p.label]);
    }
    // The initial record carries the PLC program's address the same way.
    ASSERT_EQ(where.count("plc_program"), 1u);
    EXPECT_EQ(records.at(0).words.at(0), where["plc_program"]);
}

TEST(AllStatements, LabelAddressesOfPassOneMatchTheRecordsOfPassTwo) {
    const size_t n = std::size(kStatements);
    for (size_t first = 0; first < n; first += kPerSource)
        check_chunk(first, std::min(n, first + kPerSource));
}

}  // namespace
}  // namespace tavoc::test
