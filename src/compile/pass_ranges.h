// Pass 2 over ranges of the prepared text on several threads.
//
// What pass 2 carries from one statement to the next, besides the tables
// pass 1 filled, is a handful of scalars: the reader's place, the record
// address, the listing's page and line on it, the block and program
// counters, the PLC flag, the turbo input and the two factors. Pass 1 notes
// them every few thousand lines (it counts the listing entries pass 2 will
// write to know the page); workers then compile and format the ranges
// between such boundaries at once, each into its own buffers, and the
// calling thread writes the buffers to the listing and the download file in
// order. A range is taken only when the range before it ended in exactly
// the state its start was restored from and it wrote no diagnostic; from
// the first range that is not, pass 2 goes on in one go.
#pragma once

#include <string>
#include <vector>

#include "compile/pass_context.h"

namespace tavoc {

// Everything pass 2 carries across a statement boundary (the tables of
// blocks and labels excepted: pass 1 filled them and pass 2 only reads them).
struct CarriedState {
    long offset = 0;  // of the compile input, after the character read ahead
    Lexer lex;
    SourceLine line;
    int instruction_counter = 0;
    int listing_address = 0;
    int page = 0;
    int line_on_page = 0;
    int if_count = 0, else_count = 0, endif_count = 0, while_count = 0, wend_count = 0;
    // The names pass 2 has defined are the first label_count of pass 1's.
    int label_count = 0, end_count = 0, plc_address = -1;
    bool in_plc_program = false;
    int turbo_input = 0;
    double time_factor = 1.0, position_factor = 1.0;
};

struct RangePlan {
    int lines_per_range = 2048;
    int next_line = 0;  // the line at which pass 1 notes the next boundary
    // The listing entries pass 2 writes before the statement being compiled:
    // the initial record's, each record's counted by pass 1 and each note's
    // (the source lines are counted by their number).
    long long record_entries = 4;
    std::vector<CarriedState> boundaries;
};

// Pass 1, at the start of every statement: notes a boundary when due.
void note_range_boundary(PassContext& ctx, RangePlan& plan);
// Pass 1, for each record it counts.
void count_range_record(PassContext& ctx, RangePlan& plan);
// Pass 1, for each note pass 2 will write to the listing (one entry).
void count_range_note(PassContext& ctx);

// Pass 1 is to note boundaries when pass 2 may run over ranges (a run that
// locates its diagnostics, or hands records or statements to a client, runs
// it in one go).
void plan_pass_2_ranges(PassContext& ctx);

// Pass 2 after the initial record: over ranges on ctx.pass2_workers
// workers when pass 1 noted boundaries, else in one go. `input_name` is the
// compile input, which each worker opens for itself.
void compile_pass_2(PassContext& ctx, const std::string& input_name);

}  // namespace tavoc
