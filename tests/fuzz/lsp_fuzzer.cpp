// libFuzzer target of the language server, in-process: an input is what a
// client sends after initializing. An input that starts with "Content-Length"
// is the byte stream as it stands (the framing fuzzed too); any other is cut
// at its SOH bytes (0x01) into message bodies, each framed as a client frames
// it (the JSON and the edits fuzzed). Besides the sanitizers, the server must
// end at the end of its input and answer in whole frames of valid JSON.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "lsp/server.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail = {}) {
    fprintf(stderr, "tavo_lsp_fuzz: %s %s\n", what, detail.substr(0, 200).c_str());
    abort();
}

std::string frame(const std::string& body) {
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Every frame the server wrote: a Content-Length header and that many bytes
// of JSON.
void check_frames(const std::string& out) {
    size_t p = 0;
    while (p < out.size()) {
        static const char kHead[] = "Content-Length: ";
        if (out.compare(p, strlen(kHead), kHead) != 0) fail("a frame without its header at", out);
        size_t end = out.find("\r\n\r\n", p);
        if (end == std::string::npos) fail("a header without its end", out.substr(p));
        size_t length = std::stoul(out.substr(p + strlen(kHead), end - p - strlen(kHead)));
        size_t body = end + 4;
        if (body + length > out.size()) fail("a frame cut short", out.substr(p));
        if (!nlohmann::json::accept(out.substr(body, length)))
            fail("a frame of no valid JSON", out.substr(body, length));
        p = body + length;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string stream =
        frame(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"capabilities":{}}})") +
        frame(R"({"jsonrpc":"2.0","method":"initialized","params":{}})");
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (input.rfind("Content-Length", 0) == 0) {
        stream += input;
    } else {
        size_t start = 0;
        while (start <= input.size()) {
            size_t end = input.find('\x01', start);
            if (end == std::string::npos) end = input.size();
            stream += frame(input.substr(start, end - start));
            start = end + 1;
        }
    }
    FILE* in = fmemopen(stream.data(), stream.size(), "r");
    char* out_data = nullptr;
    size_t out_size = 0;
    FILE* out = open_memstream(&out_data, &out_size);
    if (!in || !out) abort();
    tavoc::run_language_server(in, out);
    fclose(in);
    fclose(out);
    std::string written(out_data, out_size);
    free(out_data);
    check_frames(written);
    return 0;
}
