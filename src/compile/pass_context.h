// The context of the two compile passes: the run's context, the tokenizer,
// and the tables the passes fill and read: blocks, program labels, the PLC
// program's state.
#pragma once

#include <climits>
#include <memory>
#include <vector>

#include "compile/statement_observer.h"
#include "lexer/lexer.h"

namespace tavoc {

// IF/ELSE/WHILE bookkeeping: stacks used in pass 1, arrays read in pass 2.
struct BlockEntry {
    int sequence = 0;
    int address = 0;
    int kind = 0;
    int offset = 0;
};

inline constexpr int kBlockStackSize = 256;
inline constexpr int kBlockArraySize = 1024;

struct BlockStack {
    BlockEntry entries[kBlockStackSize];
    int depth = 0;
};

struct BlockState {
    BlockStack if_stack, else_stack, while_stack;
    BlockEntry if_array[kBlockArraySize];
    BlockEntry else_array[kBlockArraySize];
    BlockEntry while_array[kBlockArraySize];
    int if_count = 0, else_count = 0, endif_count = 0, while_count = 0, wend_count = 0;
};

struct ProgramState {
    ProgramLabel labels[kMaxPrograms];
    int label_count = 0;        // labels defined so far in this pass
    int pass1_label_count = 0;  // retained for the look-ups of pass 2
    int end_count = 0;
    char pass2_names[kMaxPrograms][kMaxLabelLength + 1] = {};
    int plc_address = -1;
};

// Pass 2's record of the blocks and programs that the end-of-compile checks
// may find unmatched (kept while the run locates its diagnostics).
struct StructurePlaces {
    std::vector<StatementPlace> open_ifs, open_whiles;
    std::vector<StatementPlace> stray_endifs, stray_wends, extra_elses, unended_labels;
    StatementPlace open_label;
    bool label_open = false;
};

struct RangePlan;  // compile/pass_ranges.h

// Where a statement loop starts and stops when pass 2 runs over ranges.
struct PassRange {
    // The loop goes on from the character already read (a range restored
    // at a statement's start) instead of reading the first one.
    bool resume = false;
    // The loop returns at the first statement that starts on this line or
    // later.
    int stop_line = INT_MAX;
};

struct PassContext : LexContext {
    BlockState blocks;
    ProgramState programs;
    // Between `plc_program:` and `end` (pass 2 refuses some records there;
    // pass 1 follows it for the range boundaries).
    bool in_plc_program = false;
    // The input-register group or ADC channel that a condition or an
    // assignment reads, carried in turbo mode.
    int turbo_input = 0;
    // The keyword of the statement being compiled, and pass 2's record of
    // the blocks and programs for the located end-of-compile checks.
    TokenPlace statement_keyword;
    StructurePlaces structure_places;
    // Told of every statement of pass 2 (the checks).
    StatementObserver* statement_observer = nullptr;
    // Pass 1 notes the carried state at range boundaries here (null: pass 2
    // runs in one go); PassRange bounds a loop of pass 2.
    std::shared_ptr<RangePlan> range_plan;
    PassRange range;
};

}  // namespace tavoc
