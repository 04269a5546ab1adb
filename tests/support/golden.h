// Test support for the recorded runs of tests/golden: where the fixtures
// are, the text form in which a download file is kept as an expectation,
// and a unified diff for the failure message.
//
// A fixture is a directory below tests/golden that holds TAVO sources
// (*.hll directly in it) with the files they include, or a file named
// `inputs` whose first line names, relative to the repository root, the
// directory whose files are the fixture (examples/ and the fuzz seeds are
// compiled where they are, not copied). Every source is compiled plainly
// and with /turbo; what each run leaves is kept in
// FIXTURE/expected/STEM.plain/ and FIXTURE/expected/STEM.turbo/.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavoc::test {

struct GoldenFixture {
    std::string name;                  // relative to tests/golden, e.g. "stops/include_cycle"
    std::filesystem::path inputs;      // the directory whose files are compiled
    std::filesystem::path expected;    // FIXTURE/expected
    std::vector<std::string> sources;  // the *.hll directly in `inputs`, sorted
};

// The directory tests/golden.
std::filesystem::path golden_root();

// Every fixture below tests/golden, sorted by name.
std::vector<GoldenFixture> golden_fixtures();

// The input files of a fixture by their names relative to its directory:
// everything below `inputs` but the expectations and the `inputs` file.
std::map<std::string, std::string> golden_inputs(const GoldenFixture& fixture);

// A download file as text, one line per header field and one per record:
//
//   # download file: 62 bytes, a 50-byte header and 2 records
//   signature  11 22 33 44 55 66 12 34
//   records    2
//   checksum   00010035
//   version    5 0
//   fill       01 02 ... 1E
//   #addr   op   n  words
//   $0000   35   1  FFFF
//   $0001   22   6  0000 0000 0009 0000 0000 0000
//
// Opcode and word count in decimal, the words in hexadecimal. A file too
// short for its header is one line `bytes` of its bytes; bytes after the
// last whole record are one line `rest`. Every byte is in the text, and
// download_bytes() turns it back into the file.
std::string download_text(const std::string& bytes);
// The file a download_text() holds; nullopt when the text is not one.
std::optional<std::string> download_bytes(const std::string& text);

// `diff -u` of two texts, for a failure message (at most about 200 lines).
std::string unified_diff(const std::string& expected, const std::string& actual,
                         const std::string& label);

}  // namespace tavoc::test
