// Source preparation stages. Run one after another, each rewrites the
// temporary file as a whole; run as a chain, each hands its text on to the
// next stage in memory.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/context.h"

namespace tavoc {

class TextSink;
class PieceStage;

// #include expansion: writes the temporary file from the source.
void expand_includes(CompileContext& ctx);
// Lower case, comments removed, #define substitution (through the .TM1 file).
void apply_defines(CompileContext& ctx);
// Macro library hll/system.lib below the working directory.
void expand_macros(CompileContext& ctx);
// Compound assignments rewritten through var121..var128.
void split_expressions(CompileContext& ctx);
// Turbo pass: temporary file -> turbo file with directive lines.
void turbo_pass(CompileContext& ctx);

// The stages for the chain. Each writes its text to `out`; with `origins`
// the origins of the lines are carried through.
void expand_includes_into(CompileContext& ctx, TextSink& out);
// The define stage is two stages, the normalising one and the substitution.
class DefineStages {
  public:
    virtual ~DefineStages() = default;
    virtual PieceStage& input() = 0;
    // False when the chain cannot stand for the staged run of this text (a
    // carriage return the intermediate file would read back differently).
    virtual bool followed() const = 0;
};
std::unique_ptr<DefineStages> define_stages(CompileContext& ctx, TextSink& out, bool origins);
// Reads the macro library; null when there is none (the text stays as it is).
std::unique_ptr<PieceStage> macro_stage(CompileContext& ctx, TextSink& out);
std::unique_ptr<PieceStage> split_stage(CompileContext& ctx, TextSink& out);
// Lines it holds back beyond a limit go to a scratch file of `fs`.
std::unique_ptr<PieceStage> turbo_stage(FileSystem& fs, TextSink& out);

// All preparation stages as one chain, reading the source once and writing
// only the compile input (and the intermediate file where the staged run
// leaves it). Returns false, having logged nothing, when the staged run
// must be made instead: a stage stopped (the staged run then stops with the
// same messages and leaves the same files) or the text is one the chain
// cannot follow.
//
// With `compile_feed`, the text that becomes the compile input (the
// prepared text, or in turbo mode the turbo file's) is written to it as well
// while the chain runs, and it is finished when the chain has written all of
// it. `fed` then tells whether the compile input the run goes on with is
// exactly that text (false when the chain gave up, or the turbo file had to
// be made the staged way after all).
bool prepare_in_chain(CompileContext& ctx, TextSink* compile_feed = nullptr, bool* fed = nullptr);

// Every working file a run may create: the temporary, intermediate and
// turbo files and the passing names the chain writes them under.
std::vector<std::string> working_file_names(const CompileContext& ctx);

}  // namespace tavoc
