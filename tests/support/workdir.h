// Test support: a fresh temporary working directory for one compiler run,
// with helpers to write sources, run the compiler in-process or a program
// through the shell, and read back the download file, the listing, the log
// and the markers.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace tavoc::test {

// What a program run through the shell gave: its exit status (-1 when it
// did not exit) and what it wrote to standard output and standard error.
struct Outcome {
    int status = -1;
    std::string out, err;
};

class WorkDir {
  public:
    WorkDir();
    ~WorkDir();
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;

    const std::string& path() const { return path_; }

    void write(const std::string& name, const std::string& content) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    // Writes the registry export that holds the controller options.
    void write_options(const std::string& content) const;

    // Runs the compiler in this directory; returns the exit code.
    int compile(const std::string& command_line) const;
    // The same with the preparation stages run one after another.
    int compile_staged(const std::string& command_line) const;
    // The same with pass 2 over ranges of `range_lines` lines on `workers`
    // threads.
    int compile_in_ranges(const std::string& command_line, int workers, int range_lines) const;
    // Runs a shell command line in this directory, with the controller
    // options of this directory only (TAVOC_BINARY, TAVO_BINARY and
    // TAVODUMP_BINARY name the built programs).
    Outcome run(const std::string& command) const;

    // The listing with the date text of every page header replaced by "DATE".
    std::string listing(const std::string& name) const;
    // Marker files present, as a string of the letters E, W and O.
    std::string markers() const;

  private:
    std::string path_;
    std::string old_cwd_;
    std::string old_xdg_;
    bool had_xdg_ = false;
};

// The built tavo and tavoc, quoted for a command line of run().
std::string tavo_command();
std::string tavoc_command();

// A listing with the date text of every page header replaced by "DATE".
std::string mask_dates(const std::string& listing);

// The records of a download file after its header: each record as its
// opcode followed by its words.
struct Record {
    int opcode = 0;
    std::vector<uint16_t> words;
    bool operator==(const Record&) const = default;
};
std::vector<Record> parse_records(const std::string& lod);
// Readable form in test failures: "opcode: w1 w2 ..." in hexadecimal.
void PrintTo(const Record& r, std::ostream* os);

// Word k (from 1) of a record, and the signed 32-bit pair at words k, k + 1.
int word(const Record& r, int k);
int32_t pair(const Record& r, int k);
// The words a 32-bit value becomes, low first.
std::vector<uint16_t> split(int32_t v);

// A small source compiled as prog.hll in a fresh directory, and what the
// run gave.
struct ProgramRun {
    std::vector<Record> records;     // the statements' records (the initial one left out)
    std::vector<std::string> diags;  // "ERROR: text" / "WARNING: text", PLC check excluded
    std::string listing;             // page dates as "DATE"
    std::string log;
};
ProgramRun compile_source(const std::string& source);

// Little-endian 32-bit field of the header.
uint32_t header_u32(const std::string& lod, int offset);

}  // namespace tavoc::test
