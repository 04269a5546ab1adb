// Readable names of download-file records, for inspection tools: from the
// statement table (lang/statements.def), where every keyword is spelled once.
#pragma once

#include "lang/statements.h"

namespace tavoc {

using lang::command_name;
using lang::kCommandOpcode;
using lang::kStartOpcode;
using lang::opcode_name;
using lang::record_name;

}  // namespace tavoc
