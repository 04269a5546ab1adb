// Decoding a record of a download file into the named values of its
// statement, from the statement table's layouts (lang/layout.h), and the
// words back from the decoded values. Only what the compiler writes into a
// record's words is decoded; what the controller does with them is the
// firmware's, and is not guessed at.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lang/statements.h"

namespace tavoc::lang {

struct Field {
    const Arg* arg = nullptr;
    int word = 0;           // its first word among the record's words (0: word 1)
    int words = 0;          // how many words it takes
    int group = -1;         // -1: a lead argument; else the repeated group's index from 0
    int member = 0;         // what the group stands for, from 1: the axis (slave, axis pair, item)
    bool variable = false;  // a variable operand: `raw` is its index
    // What the words hold: a pair or four bytes as signed 32 bits, a word or
    // byte pair as 16 bits (signed when the argument is).
    int64_t raw = 0;
    uint16_t cf[3] = {};  // a controller float's words: low, middle, exponent
    double constant = 0;  // and its value
    std::string meaning;  // a comparison read back, when the decoder can tell
};

struct Decoded {
    int address = 0;
    int opcode = 0;
    const RecordForm* form = nullptr;  // null: no statement writes such a record
    std::vector<Field> fields;
    std::string error;  // the words do not fit the layout; `fields` hold what fitted
};

// Decodes one record: its address, opcode and words 1..count.
Decoded decode_record(int address, int opcode, const uint16_t* words, int count);

// The words that the decoded fields hold, in record order. For a record
// decoded without error these are the record's words.
std::vector<uint16_t> encode_fields(const Decoded& d);

// The value of a controller float.
double controller_float(uint16_t low, uint16_t middle, uint16_t exponent);

// A field's value in controller units ("131072 (counts/sample x 65536)",
// "var3", "$0012"), and in user units where the scaling is fixed by the
// language ("10000 counts/s", "200 ms"; "" otherwise).
std::string controller_text(const Field& f, const Decoded& d);
std::string user_text(const Field& f);

// The statement's name for a decoded record (its keywords, or the formula of
// an assignment form).
std::string decoded_name(const Decoded& d, const uint16_t* words, int count);

}  // namespace tavoc::lang
