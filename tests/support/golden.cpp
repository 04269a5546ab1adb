/*
 * Finds the golden fixtures on disk, loads their input files into memory, and turns binary
 * download files into readable text and back. A recursive walk from the golden root yields the
 * fixtures, sorted by name. The text form keeps header fields, records and leftover bytes on
 * separate keyed lines, so that parsing it gives back the same bytes, even for a short or cut-off
 * file. Differences between two texts come from the external `diff` tool through temporary files.
 */
#include "support/golden.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace tavoc::test {

namespace fs = std::filesystem;

namespace {

// The header: signature (8 bytes), record count (4), checksum (4), major
// and minor version (2 each), fill (30).
constexpr size_t kHeaderSize = 50;
constexpr size_t kSignatureSize = 8;
constexpr size_t kFillAt = 20;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

unsigned byte_at(const std::string& b, size_t at) {
    // Goes through unsigned char because plain char may be signed: a byte FF would otherwise widen
    // to FFFFFFFF and spoil the shifts and the hex output.
    return static_cast<unsigned char>(b[at]);
}

uint32_t little_endian(const std::string& b, size_t at, int size) {
    uint32_t v = 0;
    for (int i = 0; i < size; ++i) v |= static_cast<uint32_t>(byte_at(b, at + i)) << (8 * i);
    return v;
}

std::string hex_bytes(const std::string& b, size_t from, size_t to) {
    std::string out;
    char buf[4];
    for (size_t i = from; i < to; ++i) {
        snprintf(buf, sizeof buf, "%02X", byte_at(b, i));
        out += (i == from ? "" : " ");
        out += buf;
    }
    return out;
}

bool is_fixture(const fs::path& dir) {
    if (fs::is_regular_file(dir / "inputs")) return true;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() == ".hll") return true;
    return false;
}

// A fixture ends the descent: its subdirectories, such as `expected`, are not searched for further
// fixtures. Other directories are only passed through.
void collect(const fs::path& dir, std::vector<GoldenFixture>& out) {
    if (is_fixture(dir)) {
        GoldenFixture f;
        f.name = fs::relative(dir, golden_root()).string();
        f.inputs = dir;
        if (fs::is_regular_file(dir / "inputs")) {
            std::ifstream in(dir / "inputs");
            std::string line;
            std::getline(in, line);
            // The first line of `inputs` is a path relative to the source tree, so a fixture can
            // borrow another directory's sources while its name and `expected` stay its own.
            f.inputs = fs::path(TAVOC_SOURCE_DIR) / line;
        }
        f.expected = dir / "expected";
        for (const auto& e : fs::directory_iterator(f.inputs))
            if (e.is_regular_file() && e.path().extension() == ".hll")
                f.sources.push_back(e.path().filename().string());
        // Directory iteration has no defined order; sorting keeps the list the same from run to
        // run.
        std::sort(f.sources.begin(), f.sources.end());
        out.push_back(f);
        return;
    }
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_directory()) collect(e.path(), out);
}

// Hexadecimal bytes ("11 22 ...") appended to `out`; false on anything else.
bool read_hex_bytes(std::istringstream& in, std::string& out) {
    for (std::string item; in >> item;) {
        // Demanding exactly two hex digits keeps stoul from throwing and the value within a byte.
        // Bytes before a bad item stay in `out`, so callers give up the whole result on false.
        if (item.size() != 2 || !isxdigit(static_cast<unsigned char>(item[0])) ||
            !isxdigit(static_cast<unsigned char>(item[1])))
            return false;
        out += static_cast<char>(std::stoul(item, nullptr, 16));
    }
    return true;
}

void put_little_endian(std::string& out, uint32_t v, int size) {
    for (int i = 0; i < size; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A whole number of the given base and at most `max`.
bool read_number(std::istringstream& in, int base, uint32_t max, uint32_t& v) {
    std::string item;
    // Ten characters hold UINT32_MAX in decimal (4294967295) and at most 40 bits in hexadecimal,
    // so stoull cannot overflow before the comparison with `max`.
    if (!(in >> item) || item.empty() || item.size() > 10) return false;
    for (char c : item)
        if (base == 10 ? !isdigit(static_cast<unsigned char>(c))
                       : !isxdigit(static_cast<unsigned char>(c)))
            return false;
    unsigned long long n = std::stoull(item, nullptr, base);
    if (n > max) return false;
    v = static_cast<uint32_t>(n);
    return true;
}

}  // namespace

fs::path golden_root() {
    return fs::path(TAVOC_SOURCE_DIR) / "tests" / "golden";
}

std::vector<GoldenFixture> golden_fixtures() {
    std::vector<GoldenFixture> out;
    collect(golden_root(), out);
    std::sort(out.begin(), out.end(),
              [](const GoldenFixture& a, const GoldenFixture& b) { return a.name < b.name; });
    return out;
}

std::map<std::string, std::string> golden_inputs(const GoldenFixture& fixture) {
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(fixture.inputs);
         it != fs::recursive_directory_iterator(); ++it) {
        fs::path rel = fs::relative(it->path(), fixture.inputs);
        // The whole relative path is compared, so only top-level entries of these names are left
        // out; a deeper `sub/expected` is still loaded. Without disabling the recursion, the files
        // under `expected` would follow as inputs.
        if (rel == "expected" || rel == "inputs") {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file()) out[rel.string()] = slurp(it->path());
    }
    return out;
}

// Walks the records by their own lengths, not by the count in the header. Both numbers are
// printed, so a disagreement shows in the text.
std::string download_text(const std::string& b) {
    char buf[64];
    std::string out = "# download file: " + std::to_string(b.size()) + " bytes";
    if (b.size() < kHeaderSize) {
        if (b.empty()) return out + "\n";
        return out + ", too short for its header\nbytes      " + hex_bytes(b, 0, b.size()) + "\n";
    }
    std::string records;
    size_t p = kHeaderSize;
    int index = 0;
    for (; p < b.size(); ++index) {
        if (p + 2 > b.size()) break;
        size_t n = byte_at(b, p + 1);
        // A record is an opcode byte, a count byte n and n two-byte words: n = 3 takes 2 + 6 = 8
        // bytes. One that would run past the end stops the walk, and its bytes go to the `rest`
        // line.
        if (p + 2 + 2 * n > b.size()) break;
        snprintf(buf, sizeof buf, "$%04X  %3u %3zu%s", index, byte_at(b, p), n, n ? " " : "");
        records += buf;
        for (size_t k = 0; k < n; ++k) {
            snprintf(buf, sizeof buf, " %04X", little_endian(b, p + 2 + 2 * k, 2));
            records += buf;
        }
        records += "\n";
        p += 2 + 2 * n;
    }
    out += ", a 50-byte header and " + std::to_string(index) + " records";
    if (p < b.size()) out += " and " + std::to_string(b.size() - p) + " bytes more";
    out += "\nsignature  " + hex_bytes(b, 0, kSignatureSize) + "\n";
    out += "records    " + std::to_string(little_endian(b, 8, 4)) + "\n";
    snprintf(buf, sizeof buf, "checksum   %08X\n", little_endian(b, 12, 4));
    out += buf;
    out += "version    " + std::to_string(little_endian(b, 16, 2)) + " " +
           std::to_string(little_endian(b, 18, 2)) + "\n";
    out += "fill       " + hex_bytes(b, kFillAt, kHeaderSize) + "\n";
    out += "#addr   op   n  words\n" + records;
    if (p < b.size()) out += "rest       " + hex_bytes(b, p, b.size()) + "\n";
    return out;
}

// Accepts the lines download_text writes, in the same order. Record count and checksum are taken
// as written and not compared with the records, so a file with wrong values can be expressed too.
std::optional<std::string> download_bytes(const std::string& text) {
    // The header fields in their order, then records, then a rest.
    static const char* const kFields[] = {"signature", "records", "checksum", "version", "fill"};
    std::string out;
    size_t field = 0;
    bool rest = false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') continue;
        // Only comments and blank lines may follow `bytes` or `rest`, since both run to the end of
        // the file.
        if (rest) return std::nullopt;
        std::istringstream in(line);
        std::string key;
        in >> key;
        uint32_t v = 0, w = 0;
        if (field < std::size(kFields) && key == kFields[field]) {
            size_t before = out.size();
            // `field` advances with each header line, so a repeated or skipped one no longer
            // matches kFields and ends in nullopt.
            const size_t at = field++;
            switch (at) {
                case 0:
                    if (!read_hex_bytes(in, out) || out.size() - before != kSignatureSize)
                        return std::nullopt;
                    break;
                case 1:
                case 2:
                    // The record count in decimal, the checksum in hexadecimal.
                    if (!read_number(in, at == 1 ? 10 : 16, UINT32_MAX, v)) return std::nullopt;
                    put_little_endian(out, v, 4);
                    break;
                case 3:
                    if (!read_number(in, 10, 0xFFFF, v) || !read_number(in, 10, 0xFFFF, w))
                        return std::nullopt;
                    put_little_endian(out, v, 2);
                    put_little_endian(out, w, 2);
                    break;
                default:
                    // `out` already holds 20 bytes here (8 + 4 + 4 + 2 + 2), so a total of 50 asks
                    // for exactly 30 fill bytes.
                    if (!read_hex_bytes(in, out) || out.size() != kHeaderSize) return std::nullopt;
            }
        } else if (key == "bytes" && field == 0 && out.empty()) {
            if (!read_hex_bytes(in, out) || out.empty() || out.size() >= kHeaderSize)
                return std::nullopt;
            rest = true;
        } else if (key.size() > 1 && key[0] == '$' && field == std::size(kFields)) {
            // The address after `$` is for the reader only: it is not checked, and a record's
            // place comes from the order of the lines.
            uint32_t op = 0, n = 0;
            if (!read_number(in, 10, 0xFF, op) || !read_number(in, 10, 0xFF, n))
                return std::nullopt;
            out += static_cast<char>(op);
            out += static_cast<char>(n);
            for (uint32_t k = 0; k < n; ++k) {
                std::string word;
                if (!(in >> word) || word.size() != 4) return std::nullopt;
                std::istringstream one(word);
                if (!read_number(one, 16, 0xFFFF, w)) return std::nullopt;
                put_little_endian(out, w, 2);
            }
            std::string more;
            if (in >> more) return std::nullopt;
        } else if (key == "rest" && field == std::size(kFields)) {
            size_t before = out.size();
            if (!read_hex_bytes(in, out) || out.size() == before) return std::nullopt;
            rest = true;
        } else {
            return std::nullopt;
        }
    }
    // Either no header line came, as for an empty or short file, or all five did; a header broken
    // off in between is refused. Text of comments alone gives an empty file.
    if (field != 0 && field != std::size(kFields)) return std::nullopt;
    return out;
}

std::string unified_diff(const std::string& expected, const std::string& actual,
                         const std::string& label) {
    std::string names[2];
    const std::string* texts[2] = {&expected, &actual};
    for (int i = 0; i < 2; ++i) {
        char name[] = "/tmp/tavoc-golden-XXXXXX";
        int fd = mkstemp(name);
        if (fd < 0) return "(no diff: cannot create a temporary file)";
        FILE* f = fdopen(fd, "wb");
        fwrite(texts[i]->data(), 1, texts[i]->size(), f);
        fclose(f);
        names[i] = name;
    }
    std::string command = "diff -u --label 'expected " + label + "' --label 'actual " + label +
                          "' '" + names[0] + "' '" + names[1] + "'";
    std::string out;
    int lines = 0, more = 0;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        while (fgets(buf, sizeof buf, p)) {
            // A line longer than the buffer arrives in several pieces; counting only the piece
            // with the newline keeps it one line. The loop reads on past 200 lines to count the
            // rest: 205 lines end with a note of 5 more.
            bool line_end = strchr(buf, '\n') != nullptr;
            if (lines < 200)
                out += buf;
            else if (line_end)
                ++more;
            if (line_end) ++lines;
        }
        pclose(p);
    }
    if (more > 0) out += "... and " + std::to_string(more) + " lines more\n";
    for (const std::string& n : names) unlink(n.c_str());
    return out;
}

}  // namespace tavoc::test
