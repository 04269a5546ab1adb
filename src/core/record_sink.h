// Where the records of pass 2 go: one interface, several outputs — the
// download file, the listing, and a client's collection — each keeping its
// own state. Pass 1 only counts records and hands none on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>

#include "core/diagnostic.h"
#include "lod/lod.h"

namespace tavoc {

struct CompileContext;
struct Instruction;

class RecordSink {
  public:
    virtual ~RecordSink() = default;
    // The record of the statement just compiled: the opcode of `ins` and its
    // first `count` words (0..99), at record address `address`.
    virtual void record(CompileContext& ctx, const Instruction& ins, int count, int address) = 0;
};

// Bytes formatted for a stream and not yet handed to it (core/output.cpp
// writes them in large blocks while a compile pass runs).
struct PendingBytes {
    std::unique_ptr<char[]> bytes;
    size_t used = 0;
    FILE* file = nullptr;  // the stream collected for; null: written at once
    int full_blocks = 0;   // blocks filled since collecting began
};

// The download file: a header (lod/lod.h), then every record as its opcode
// byte, its count byte and its words (16 bits, little-endian). The header
// holds the record count and the checksum, the sum of every opcode and word.
class DownloadOutput final : public RecordSink {
  public:
    void record(CompileContext& ctx, const Instruction& ins, int count, int address) override;

    uint8_t header[lod::kHeaderSize] = {};
    uint32_t checksum = 0;
    int program_size = 0;  // words: two for each record's head, one for each word
    PendingBytes pending;
};

// A number the listing shows on line after line (a source line's number,
// an address), kept as the text it was last shown as: the next number is
// that text counted up by one, a digit or two of work, and any other number
// is converted anew.
class CountedText {
  public:
    enum class Form {
        decimal,  // as "%4d"
        hex,      // as "%04X" of the value as unsigned
    };
    // The longest text (11 characters) and what put() may write.
    static constexpr size_t kSize = 16;

    explicit CountedText(Form form) : form_(form) {}
    // Writes the text of `value` at p, which has room for kSize bytes (all
    // of them may be written), and returns the end of the text.
    char* put(char* p, int value);

  private:
    void convert(int value);
    void count_up();

    static constexpr int64_t kNever = INT64_MIN;
    Form form_;
    int value_ = 0;
    int64_t next_ = kNever;  // the value that counts the text up, or kNever
    size_t size_ = 0;        // 0: no text yet
    char text_[kSize] = {};
};

// The listing's record entries: the address, the opcode, the count and each
// word, one entry a line, in pages of 50 entries shared with the source
// lines and messages.
class ListingOutput final : public RecordSink {
  public:
    void record(CompileContext& ctx, const Instruction& ins, int count, int address) override;

    int page = 0;
    int line_on_page = 0;
    PendingBytes pending;
    // The numbers of source lines and records, as the listing shows them.
    CountedText line_number{CountedText::Form::decimal};
    CountedText line_address{CountedText::Form::decimal};
    CountedText record_address{CountedText::Form::hex};
};

// Each record with the statement it came from, for a client of the compile
// API (the report, the checks, the dump's source view).
class RecordCollector final : public RecordSink {
  public:
    void record(CompileContext& ctx, const Instruction& ins, int count, int address) override;

    std::function<void(RecordInfo&&)> deliver;
};

}  // namespace tavoc
