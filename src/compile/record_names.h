// Readable names of download-file records, for inspection tools. The names
// come from the keyword tables and the dispatch table, so that a keyword is
// spelled in one place only.
#pragma once

#include <cstdint>
#include <string>

namespace tavoc {

// Opcode of the controller command record; its word 1 is the command code.
inline constexpr int kCommandOpcode = 5;
// Opcode of the initial record, which carries the PLC program's address.
inline constexpr int kStartOpcode = 35;

// The keywords of the controller commands that write this command code into
// word 1 of an opcode-5 record, joined with "/"; "" when no statement does.
std::string command_name(int command_code);

// The statement(s) whose records carry this opcode, keywords joined with "/"
// (a short formula for the assignment forms); "" for an unknown opcode.
// Opcode 5 gives "" too: its name depends on the command code.
std::string opcode_name(int opcode);

// The name of one record: for opcode 5 the command named by word 1, for the
// table forms the table named in their words, otherwise opcode_name.
std::string record_name(int opcode, const uint16_t* words, int count);

}  // namespace tavoc
