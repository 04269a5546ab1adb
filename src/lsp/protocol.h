// The protocol's data on the wire: JSON of positions, ranges and locations,
// the error codes of JSON-RPC and the protocol, and text for the wire.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "lsp/text.h"

namespace tavoc::lsp {

using json = nlohmann::json;

// JSON-RPC and protocol error codes.
inline constexpr int kParseError = -32700;
inline constexpr int kInvalidRequest = -32600;
inline constexpr int kMethodNotFound = -32601;
inline constexpr int kInvalidParams = -32602;
inline constexpr int kInternalError = -32603;
inline constexpr int kServerNotInitialized = -32002;
inline constexpr int kRequestFailed = -32803;

// A request that cannot be answered; the message goes back to the client.
struct RequestError {
    int code;
    std::string message;
};

json to_json(Position p);
json to_json(const Range& r);
Position position_from(const json& j);
Range range_from(const json& j);
json location(const std::string& uri, const Range& r);
// Serialised for the wire; invalid UTF-8 is replaced, never thrown on.
std::string dump(const json& j);

// A text of the compiler (diagnostics, notes: the controller's character
// set, µ and ²) for the wire.
std::string compiler_text(std::string_view text);
// A text of the user's sources (bytes, one Latin-1 character each) for the
// wire.
std::string source_text(std::string_view text);
// Markdown that mixes UTF-8 of the reference with source bytes: bytes that
// are no UTF-8 are taken as Latin-1.
std::string mixed_text(std::string_view text);

// The URI of a text document of request parameters.
std::string document_uri(const json& params);

}  // namespace tavoc::lsp
