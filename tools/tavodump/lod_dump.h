// Reading, verifying and printing a download file (.LOD): the 50-byte
// header and the instruction records behind it, each record decoded from
// the statement table into its statement and named values. Shared by the
// `tavodump` program and `tavo dump`.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/diagnostic.h"
#include "lod/lod.h"

namespace tavodump {

using LodFile = tavoc::lod::File;
using LodRecord = tavoc::lod::Record;

// Parses `bytes` and checks the signature, the version, the fill bytes, that
// every record lies inside the file, and the header's record count and
// checksum against the records (tavoc::lod::read_lod). On failure returns
// false and sets `error`.
bool parse_lod(const std::string& bytes, LodFile& out, std::string& error);

struct DumpOptions {
    // The records of a compilation of the source (collect_records): each
    // record is shown under the statement it came from, as objdump -S does.
    const std::vector<tavoc::RecordInfo>* source = nullptr;
};

std::string format_text(const LodFile& lod, const DumpOptions& options = {});
std::string format_json(const LodFile& lod, const DumpOptions& options = {});

// The records that differ between two files, with their decoded statements
// ("-" for a's, "+" for b's), as hunks of a unified diff over the records;
// "" when both files hold the same records.
std::string format_diff(const LodFile& a, const LodFile& b, const std::string& a_name,
                        const std::string& b_name);

// The command line: [--json] [--source FILE.hll] FILE.LOD, or --diff A B.
// Returns the exit status: 0, 1 for an unreadable or bad file (with --diff:
// 1 when the files differ, 2 for trouble), 2 for a usage error.
int run_tavodump(int argc, const char* const* argv, FILE* out, FILE* err);

}  // namespace tavodump
