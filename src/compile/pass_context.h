// The context of the two compile passes: the run's context, the tokenizer,
// and the tables the passes fill and read: blocks, program labels, the PLC
// program's state.
#pragma once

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

struct PassContext : LexContext {
    BlockState blocks;
    ProgramState programs;
    // Pass 2, between `plc_program:` and `end`.
    bool in_plc_program = false;
    // The input-register group or ADC channel that a condition or an
    // assignment reads, carried in turbo mode.
    int turbo_input = 0;
};

}  // namespace tavoc
