/*
 * Places the linear moves of each motion program one after another on a time axis and looks up an
 * axis's motion at a moment of it. build_timelines() walks the records once, side by side with the
 * programs sorted by address; total_ms of the current timeline serves as the clock that moves and
 * numeric delays advance and gaps leave alone. gap_label() decides whether a remaining record
 * interrupts the straight segment. The entries point into the result's records, so the result must
 * outlive the timelines. timeline_state() then searches the finished entries.
 */
#include "report/timeline.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "lang/statements.h"
#include "report/records.h"

namespace tavoc {

namespace {

// Opcodes of the records that end a straight segment or take time.
enum Opcode {
    // These values are compared directly with the opcode of a record, so they must stay equal to
    // the opcodes the records carry.
    kIf = 16,
    kIfElse = 17,
    kEndif = 18,
    kElse = 19,
    kWhile = 20,
    kWend = 21,
    kDelay = 25,
    kWaitRtc = 27,
    kEnd = 29,
    kCall = 30,
    kRet = 31,
    kWaitUntil = 34,
};

// Finds a call's target by exact address; when no program starts there, the text falls back to the
// bare number, such as "record 120".
std::string program_at(const std::vector<ProgramSymbol>& programs, int address) {
    for (const ProgramSymbol& s : programs)
        if (s.address == address) return s.name;
    return "record " + std::to_string(address);
}

// Why this record ends a straight segment, or "" when it does not.
std::string gap_label(const RecordInfo& r, const std::vector<ProgramSymbol>& programs) {
    // The caller has already dealt with `end`, linear moves and delays by a number, so an empty
    // result here means a statement that the timeline treats as taking no time.
    const std::string name =
        lang::record_name(r.opcode, r.words.data(), static_cast<int>(r.words.size()));
    switch (r.opcode) {
        case kIf:
        case kIfElse:
        case kElse:
        case kEndif:
            return name + ": a branch, taken or not at run time";
        case kWhile:
        case kWend:
            return name + ": a loop, run as often as its condition holds";
        case kWaitUntil:
            return name + ": waits for its condition";
        case kWaitRtc:
            return name + ": waits for the real-time clock";
        case kCall:
            return name + " " + (r.words.empty() ? "?" : program_at(programs, r.words[0])) +
                   ": runs a subroutine";
        case kRet:
            return name + ": returns to the caller";
        case kDelay:
            // A first word of 1 marks a delay by a variable, whose index counts from 0 in the
            // record and from 1 in the text: the words 1, 4 read "by var5". Its length is known
            // only at run time, so it becomes a gap.
            if (r.words.size() >= 2 && r.words[0] == 1)
                return name + " by var" + std::to_string(r.words[1] + 1) + ": time unknown";
            return "";
        default:
            break;
    }
    // `linear` is excluded because its profile is in the record; the other motion commands leave
    // their timing to the controller. Words must be tested before the command code is read.
    if (r.opcode == lang::kCommandOpcode && !r.words.empty() && r.words[0] != kLinearCommand &&
        is_motion_command(r.words[0]))
        return name + ": a move the controller plans";
    return "";
}

}  // namespace

// Relies on the records coming in ascending address order: the position in the sorted programs
// only moves forward, so an earlier program would not be picked up again.
std::vector<ProgramTimeline> build_timelines(const CompileResult& result) {
    std::vector<ProgramSymbol> progs = result.programs;
    // Sorts a copy, since the result is const. Programs with equal addresses keep their given
    // order.
    std::stable_sort(
        progs.begin(), progs.end(),
        [](const ProgramSymbol& a, const ProgramSymbol& b) { return a.address < b.address; });
    std::vector<ProgramTimeline> out;
    // The page numbers linear moves in record order over the whole file.
    int move_number = 0;
    size_t next = 0;  // index into progs of the next program to start
    ProgramTimeline* current = nullptr;
    bool ended = true;
    for (const RecordInfo& r : result.records) {
        // A loop, not a single test, because several programs may start at or before one record.
        // Each motion program still gets its timeline, an empty one if another takes over at once,
        // and the record belongs to the last one started.
        while (next < progs.size() && progs[next].address <= r.address) {
            const ProgramSymbol& s = progs[next++];
            current = nullptr;
            ended = true;
            // For a PLC program current stays null, so its records are passed over until the next
            // program begins.
            if (s.plc) continue;
            out.push_back({});
            // push_back() may move the earlier timelines in memory, so the pointer is taken afresh
            // after each one and no older pointer is used again.
            current = &out.back();
            current->name = s.name;
            current->subroutine = s.subroutine;
            current->address = s.address;
            ended = false;
        }
        const bool linear = is_linear_record(r);
        // Counted before records outside a timeline are skipped: a linear move in such a place
        // still uses up a number, as it does in render_report(). Counting later would make the
        // links and the data block name the wrong moves.
        if (linear) ++move_number;
        if (current == nullptr || ended) continue;
        ProgramTimeline& tl = *current;
        // Whatever follows the end record is left out until the next program starts.
        if (r.opcode == kEnd) {
            ended = true;
            continue;
        }
        const double now = tl.total_ms;
        if (linear) {
            LinearRecord lin;
            std::string error;
            TimelineEntry e;
            e.kind = TimelineEntry::Kind::move;
            e.record = &r;
            e.move = move_number;
            e.start_ms = now;
            // Decoding must give at least one block, or the move has no length to place. The loop
            // below also stops at the first block whose profile cannot be computed, so a move is
            // shown with all its axes or not at all.
            bool readable = decode_linear(r.words, lin, error) && !lin.blocks.empty();
            for (size_t k = 0; readable && k < lin.blocks.size(); ++k) {
                Profile prof;
                readable = compute_profile(lin.blocks[k], prof, error);
                e.axes.push_back(lin.axes[k]);
                e.profiles.push_back(std::move(prof));
            }
            if (readable) {
                // The move lasts as long as its slowest axis: with axes of 400 and 250 ms, a move
                // starting at 1000 ms ends at 1400 ms, and the next one starts there.
                double length = 0;
                for (const Profile& p : e.profiles) length = std::max(length, p.total_ms);
                e.end_ms = now + length;
                tl.total_ms = e.end_ms;
                for (int a : e.axes)
                    if (std::find(tl.axes.begin(), tl.axes.end(), a) == tl.axes.end())
                        tl.axes.push_back(a);
                ++tl.moves;
                tl.entries.push_back(std::move(e));
                continue;
            }
            // Throws away the axes and profiles gathered before the failure and returns the entry
            // to its default kind, a gap. The move number is set again, which also keeps later
            // gaps from being merged into this one, and the clock stays where it was.
            e = TimelineEntry{};
            e.record = &r;
            e.move = move_number;
            e.start_ms = e.end_ms = now;
            e.labels.push_back("linear move " + std::to_string(move_number) +
                               " cannot be drawn: " + error);
            tl.entries.push_back(std::move(e));
            continue;
        }
        // A first word of 0 marks a delay by a number, given in samples: at 5 samples per ms, 2500
        // becomes 500 ms and the label "delay 500 ms". Unlike a gap, it advances the clock.
        if (r.opcode == kDelay && r.words.size() >= 2 && r.words[0] == 0) {
            TimelineEntry e;
            e.kind = TimelineEntry::Kind::delay;
            e.record = &r;
            e.start_ms = now;
            e.end_ms = now + r.words[1] / kSamplesPerMs;
            char text[64];
            snprintf(text, sizeof text, "delay %g ms", r.words[1] / kSamplesPerMs);
            e.labels.push_back(text);
            tl.total_ms = e.end_ms;
            tl.entries.push_back(std::move(e));
            continue;
        }
        std::string label = gap_label(r, result.programs);
        // An empty label means that the statement takes no time and leaves the straight segment
        // whole, so it adds no entry.
        if (label.empty()) continue;
        // Gaps with nothing between them are one gap with several reasons.
        if (!tl.entries.empty() && tl.entries.back().kind == TimelineEntry::Kind::gap &&
            tl.entries.back().move == 0 && tl.entries.back().start_ms == now) {
            // The merged gap keeps the record of its first reason. Comparing the times for
            // equality is exact here, since the clock is not touched between two neighbouring
            // gaps.
            tl.entries.back().labels.push_back(std::move(label));
            continue;
        }
        TimelineEntry e;
        e.record = &r;
        e.start_ms = e.end_ms = now;
        e.labels.push_back(std::move(label));
        tl.entries.push_back(std::move(e));
    }
    // The checks' findings on their moves (and gaps).
    std::map<int, std::vector<std::string>> by_record;
    // Messages are grouped by record address first, so the entries can be matched in one pass and
    // several findings on one record stay in their order.
    for (const checks::Finding& f : result.findings)
        if (f.record > 0) by_record[f.record].push_back(f.message);
    if (!by_record.empty())
        for (ProgramTimeline& tl : out)
            for (TimelineEntry& e : tl.entries)
                if (e.record) {
                    auto it = by_record.find(e.record->address);
                    if (it != by_record.end()) e.findings = it->second;
                }
    return out;
}

// Returns the state within the first move that spans the time and names the axis, leaving out
// untouched when it returns false.
bool timeline_state(const ProgramTimeline& tl, int axis, double t_ms, ProfilePoint& out) {
    for (const TimelineEntry& e : tl.entries) {
        // Both ends of a move count as inside it, so at the moment where one move ends and the
        // next begins, the earlier one is asked first.
        if (e.kind != TimelineEntry::Kind::move || t_ms < e.start_ms || t_ms > e.end_ms) continue;
        for (size_t k = 0; k < e.axes.size(); ++k) {
            if (e.axes[k] != axis) continue;
            const Profile& p = e.profiles[k];
            // An axis may finish before its move does. In a move from 1000 to 1400 ms with an axis
            // of 250 ms, that axis has a state at 1200 ms, which is 200 ms into its profile, but
            // none at 1300 ms.
            if (t_ms - e.start_ms > p.total_ms || p.phases.empty()) return false;
            out = evaluate_profile(p, t_ms - e.start_ms);
            return true;
        }
    }
    return false;
}

}  // namespace tavoc
