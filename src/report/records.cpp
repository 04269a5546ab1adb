/*
 * Reads compiled records back into words for the report. One part sums the records up into the
 * segments of a program map; another decodes the values of motion commands. The decoder does not
 * know the commands itself: it derives a layout for each from the language's record forms, once,
 * and the printing function then walks a record's words by that layout. Reading depends on a
 * running word position, so each value must advance it by exactly the words it takes up.
 */
#include "report/records.h"

#include <algorithm>

#include "checks/profile.h"
#include "lang/statements.h"
#include "report/numbers.h"

namespace tavoc {

using namespace numbers;

namespace {

// Low word first: the words 1, 1 give 65537, and 0xFFFF, 0xFFFF give -1. The words are widened to
// unsigned before the shift so that a high bit is not shifted into the sign of an int. The caller
// must have checked that k + 1 is inside the record.
int32_t pair_at(const std::vector<uint16_t>& w, size_t k) {
    return static_cast<int32_t>(static_cast<uint32_t>(w[k]) | static_cast<uint32_t>(w[k + 1])
                                                                  << 16);
}

}  // namespace

// A known line without a file gives "?:12", a file without a line just the file, and neither gives
// an empty string.
std::string source_place(const std::string& file, int line) {
    if (file.empty() && line <= 0) return "";
    return (file.empty() ? std::string("?") : file) + (line > 0 ? ":" + int_str(line) : "");
}

bool is_linear_record(const RecordInfo& r) {
    // The test for an empty record must come before words[0] is read.
    return r.opcode == lang::kCommandOpcode && !r.words.empty() && r.words[0] == kLinearCommand;
}

// Numbers without a text give an empty string, not null, so the result can be used as a string
// directly.
const char* planner_warning_words(int number) {
    switch (number) {
        case 0:
            return "The same program is named twice.";
        case 2:
            return "The acceleration was changed: the limit was more than the move can use in its "
                   "time, so the planner lowered it to 0.99 × 2·ΔV/T and the move is nearly all "
                   "jerk phases (for a move at constant acceleration: the acceleration is beyond "
                   "what the record can carry).";
        case 3:
            return "The acceleration was raised: with the limit given, the end velocity cannot be "
                   "reached in the time, so the planner used 1.01 × ΔV/T.";
        case 7:
            return "The time was cut to the controller's 5 ms grid (a multiple of 25 samples).";
        case 8:
            return "The time (or, at constant velocity, the velocity) was changed: the distance at "
                   "the mean of start and end velocity needs a time more than 5 ms away from the "
                   "one given, so the planner took that time, cut to the 5 ms grid.";
        case 9:
            return "The time is very short (under 20 ms).";
        default:
            return "";
    }
}

// `starts` holds the first address of each segment, except the header, which holds no records.
// Hence starts[k] belongs to segs[k + 1], and each push to one list after the header needs its
// push to the other.
std::vector<MapSegment> program_map(const CompileResult& r) {
    std::vector<MapSegment> segs;
    segs.push_back({"header", "download file header (50 bytes)", "hdr", -1, 25, 0});
    std::vector<ProgramSymbol> progs = r.programs;
    // Sorted on a copy, as the result is const. The order of address is what makes the search for
    // the last start below work; programs with the same address keep their given order.
    std::stable_sort(
        progs.begin(), progs.end(),
        [](const ProgramSymbol& a, const ProgramSymbol& b) { return a.address < b.address; });
    std::vector<int> starts = {0};
    segs.push_back({"initial record", "carries the PLC program's address", "init", 0, 0, 0});
    int first = progs.empty() ? 1 : progs.front().address;
    if (first > 1) {
        segs.push_back({"outside programs", "records before the first label", "out", 1, 0, 0});
        starts.push_back(1);
    }
    int motion = 0;
    for (const ProgramSymbol& s : progs) {
        const char* kind = s.plc ? "PLC program" : s.subroutine ? "subroutine" : "motion program";
        // Only motion programs advance the counter, so neighbours among them alternate between two
        // styles even with a subroutine in between.
        const char* css = s.plc ? "plc" : s.subroutine ? "sub" : (motion++ % 2 ? "mp2" : "mp");
        segs.push_back({s.name, kind, css, s.address, 0, 0});
        starts.push_back(s.address);
    }
    // Each record belongs to the last segment that starts at or before it.
    for (const RecordInfo& rec : r.records) {
        // With starts 0, 1, 5 and 9, a record at address 6 ends at k = 2 and is counted in
        // segs[3]. Of two segments with the same start, the later one gets the records.
        size_t k = 0;
        for (size_t i = 0; i < starts.size(); ++i)
            if (starts[i] <= rec.address) k = i;
        MapSegment& seg = segs[1 + k];
        // Each record counts two words more than its list of words holds.
        seg.words += static_cast<long long>(rec.words.size()) + 2;
        seg.records += 1;
    }
    return segs;
}

// The table is built at the first call and not changed afterwards, so the returned pointer stays
// valid for the whole run. A code that has no motion layout gives null.
const MotionLayout* motion_layout(int code) {
    static const std::vector<MotionLayout> layouts = [] {
        std::vector<MotionLayout> v;
        for (const lang::RecordForm& f : lang::record_forms()) {
            const lang::Statement* s = lang::statement(f.statement);
            if (f.opcode != lang::kCommandOpcode || f.command == kLinearCommand || !s ||
                std::string(s->kind) != "motion")
                continue;
            // The first usable form of a command decides its layout; later forms with the same
            // code are skipped.
            bool known = false;
            for (const MotionLayout& m : v) known = known || m.code == f.command;
            if (known) continue;
            const lang::Layout& l = *f.layout;
            // Zero for the flags' position means "none found". It cannot be a real one, as word 0
            // holds the command.
            MotionLayout m{f.command, {}, 0, {}, false, false, 0xFF, false};
            bool after_flags = false, motion = false;
            auto kind_of = [&](const lang::Arg& a, MotionKind& k) {
                switch (lang::quantity_info(a.quantity).motion) {
                    case lang::Motion::acceleration:
                        k = MotionKind::acc;
                        return true;
                    case lang::Motion::position:
                        k = MotionKind::pos;
                        return true;
                    case lang::Motion::velocity:
                        k = MotionKind::vel;
                        return true;
                    case lang::Motion::time:
                        k = MotionKind::time;
                        return true;
                    case lang::Motion::ratio:
                        k = MotionKind::ratio;
                        return true;
                    case lang::Motion::voltage:
                    case lang::Motion::none:
                        break;
                }
                return false;
            };
            // The index in `lead` is used as the index of the word, so each argument up to the
            // flags has to take one word. Those before the flags become named head words; motion
            // values after them make a layout whose cycle occurs once.
            for (size_t i = 1; i < l.lead.size(); ++i) {
                const lang::Arg& a = l.lead[i];
                MotionKind k{};
                if (a.quantity == lang::Quantity::var_flags) {
                    m.flags = i;
                    after_flags = true;
                } else if (after_flags && kind_of(a, k)) {
                    m.cycle.push_back(k);
                    m.once = motion = true;
                } else if (!after_flags) {
                    m.head.push_back(a.name);
                }
            }
            for (const lang::Arg& a : l.group) {
                MotionKind k{};
                if (kind_of(a, k)) m.cycle.push_back(k), motion = true;
            }
            // Without flags a reader could not tell a variable from a literal, so such a form gets
            // no layout.
            if (!motion || m.flags == 0) continue;
            m.slaves = l.repeat_by == 2;
            m.bits = l.repeat == lang::Repeat::axes ? 0xFu : 0xFFu;
            m.by_axis = l.repeat == lang::Repeat::axes || l.repeat == lang::Repeat::axes8;
            v.push_back(std::move(m));
        }
        return v;
    }();
    for (const MotionLayout& l : layouts)
        if (l.code == code) return &l;
    return nullptr;
}

// Appends to both strings: `user` gets values in readable units, `ctrl` the raw numbers of the
// record. A record that is too short ends the walk with a remark in `user`, and what was decoded
// before it stays in `ctrl`.
void motion_values(const RecordInfo& rec, const MotionLayout& l, const ReportAxes& axes,
                   std::string& user, std::string& ctrl) {
    const std::vector<uint16_t>& w = rec.words;
    for (size_t i = 0; i < l.head.size(); ++i) {
        if (1 + i >= w.size()) break;
        ctrl += std::string(l.head[i]) + " " + int_str(w[1 + i]) + "; ";
    }
    if (l.flags >= w.size()) {
        user = "(the record ends before its values)";
        return;
    }
    const unsigned flags = w[l.flags];
    // With slaves the mask is the low four bits of word 2, otherwise the whole of word 1. A word
    // that is absent counts as an empty mask.
    const int mask = l.slaves ? (w.size() > 2 ? w[2] & 0xF : 0) : (w.size() > 1 ? w[1] : 0);
    // One cycle for each set bit that the layout allows: mask 5 gives two cycles.
    const int groups = l.once ? 1 : __builtin_popcount(static_cast<unsigned>(mask) & l.bits);
    size_t at = l.flags + 1;
    int value = 0;
    // Indexed by the value of MotionKind, so the order here must follow that enum.
    static const char* const kNames[] = {"a", "p", "v", "t", "ratio"};
    unsigned rest = static_cast<unsigned>(mask) & l.bits;
    for (int g = 0; g < groups; ++g) {
        // A cycle of a mask that selects axes belongs to the axis of its bit
        // (mask 6: axes 2 and 3), not to the cycle's place in the record.
        int axis = g + 1;
        if (l.by_axis && rest) {
            axis = __builtin_ctz(rest) + 1;
            // Clears the lowest set bit, so the next cycle finds the next axis of the mask.
            rest &= rest - 1;
        }
        const std::string who = l.by_axis ? axes.label(axis) : "axis " + int_str(axis);
        user += (l.once ? "" : (g ? "; " : "") + (l.slaves ? "slave " + who : who) + ": ");
        ctrl += (l.once ? "" : (g ? "; " : "") + int_str(axis) + ": ");
        // `value` is not reset between cycles, since the flags number the values through the whole
        // record: with three values per cycle, the second cycle starts at bit 3.
        for (size_t k = 0; k < l.cycle.size(); ++k, ++value) {
            const MotionKind kind = l.cycle[k];
            const char* name = kNames[static_cast<int>(kind)];
            const std::string sep = k ? ", " : "";
            if (value < 16 && (flags >> value & 1u)) {
                if (at >= w.size()) {
                    user += sep + "(the record ends early)";
                    return;
                }
                // The record holds an index from 0, while variables are named from 1: index 4 is
                // shown as var5. A variable takes one word even where the literal would take two.
                user += sep + name + " = var" + int_str(w[at] + 1);
                ctrl += sep + "var index " + int_str(w[at]);
                ++at;
                continue;
            }
            const bool one_word = kind == MotionKind::acc || kind == MotionKind::ratio;
            // Checks the last word the value needs, so that pair_at cannot read past the end.
            if (at + (one_word ? 0 : 1) >= w.size()) {
                user += sep + "(the record ends early)";
                return;
            }
            if (kind == MotionKind::acc) {
                user += sep + "a = " + val(input_acceleration_per_s2(w[at])) + " counts/s²";
                ctrl += sep + int_str(w[at]);
            } else if (kind == MotionKind::ratio) {
                // Signed, in steps of 1/128: 192 is a ratio of 1.5, and the word 0xFF80 is -128, a
                // ratio of -1.
                const int16_t r = static_cast<int16_t>(w[at]);
                user += sep + "ratio " + exact(r / 128.0);
                ctrl += sep + int_str(r);
            } else {
                const int32_t v = pair_at(w, at);
                ctrl += sep + int_str(v);
                if (kind == MotionKind::pos) user += sep + "p = " + int_str(v) + " counts";
                if (kind == MotionKind::vel) user += sep + "v = " + cps(v) + " counts/s";
                if (kind == MotionKind::time) user += sep + "t = " + val(v / kSamplesPerMs) + " ms";
            }
            at += one_word ? 1 : 2;
        }
    }
    // Words left after the last cycle are counted in the text, so a record longer than its layout
    // is noticed.
    if (at < w.size())
        user += " (and " + int_str(static_cast<long long>(w.size() - at)) + " more words)";
}

bool is_motion_command(int command_code) {
    return motion_layout(command_code) != nullptr;
}

}  // namespace tavoc
