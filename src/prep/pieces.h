// The preparation stages as one chain: each stage takes the pieces of its
// input one at a time and writes its text to the next stage, so the source
// is read once and the text flows through every stage in memory.
//
// Between two stages a cutter cuts the text into exactly the pieces that
// reading it back from a working file would give (the same piece length, the
// line feed after a full piece, a carriage return before a line feed
// dropped), so a stage sees the same pieces whether the stages run one after
// another through files or all at once.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "core/origins.h"

namespace tavoc {

// A stage of the chain.
class PieceStage {
  public:
    virtual ~PieceStage() = default;
    // The next piece of the stage's input, with the origin of its line.
    virtual void piece(std::string_view text, const Origin& origin) = 0;
    // The input is complete.
    virtual void end() = 0;
};

// The text a stage writes, cut into the pieces of the next stage's reader.
class PieceCutter : public TextSink {
  public:
    // How the next stage reads: as text (a carriage return before a line
    // feed is dropped) or as the bytes stand.
    enum class Reading { text, raw };

    // With `origins` the origin of every line is carried to its pieces;
    // without, the pieces get unknown origins.
    PieceCutter(PieceStage& next, int piece, Reading reading, bool origins);
    using TextSink::write;
    void write(const char* buf, size_t length) override;
    // Gives the rest of the text as its last pieces, then ends the next
    // stage's input.
    void finish() override;

  private:
    // Cuts and hands on the whole pieces of [p, p + n); returns how many
    // bytes were used. At the end of the text a piece may be short.
    size_t cut(const char* p, size_t n, bool at_end);
    // One piece of [p, p + n) when it is complete: its length in the input
    // (`used`) and its text (a view of the input unless a line end had to
    // be translated).
    bool next_piece(const char* p, size_t n, bool at_end, size_t& used, std::string_view& text);
    void note_line_starts(const char* p, size_t n);
    void hand_on(std::string_view text);

    PieceStage& next_;
    size_t piece_;
    Reading reading_;
    bool origins_;
    std::string held_;  // bytes written that do not make a whole piece yet
    std::string translated_;
    // Origins of the lines written and not yet read, oldest first.
    std::deque<Origin> line_origins_;
    bool write_at_line_start_ = true;
    bool read_at_line_start_ = true;
    Origin read_origin_;
};

// Writes the same text to two sinks.
class TeeSink : public TextSink {
  public:
    TeeSink(TextSink& a, TextSink& b) : a_(a), b_(b) {}
    using TextSink::write;
    void write(const char* buf, size_t length) override {
        a_.set_origin(origin_);
        b_.set_origin(origin_);
        a_.write(buf, length);
        b_.write(buf, length);
    }
    void finish() override {
        a_.finish();
        b_.finish();
    }

  private:
    TextSink& a_;
    TextSink& b_;
};

}  // namespace tavoc
