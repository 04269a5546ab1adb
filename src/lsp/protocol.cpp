#include "lsp/protocol.h"

#include "base/charset.h"

namespace tavoc::lsp {

json to_json(Position p) {
    return {{"line", p.line}, {"character", p.character}};
}

json to_json(const Range& r) {
    return {{"start", to_json(r.start)}, {"end", to_json(r.end)}};
}

Position position_from(const json& j) {
    return {j.at("line").get<int>(), j.at("character").get<int>()};
}

Range range_from(const json& j) {
    return {position_from(j.at("start")), position_from(j.at("end"))};
}

json location(const std::string& uri, const Range& r) {
    return {{"uri", uri}, {"range", to_json(r)}};
}

std::string dump(const json& j) {
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string compiler_text(std::string_view text) {
    return controller_text_to_utf8(text);
}

std::string source_text(std::string_view text) {
    return latin1_to_utf8(text);
}

std::string mixed_text(std::string_view text) {
    return latin1_to_utf8(utf8_to_latin1(text));
}

std::string document_uri(const json& params) {
    return params.at("textDocument").at("uri").get<std::string>();
}

}  // namespace tavoc::lsp
