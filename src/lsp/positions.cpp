#include "lsp/positions.h"

namespace tavoc::lsp {

bool token_at(std::string_view line, int character, LineToken& out) {
    std::vector<LineToken> tokens = line_tokens(line);
    for (const LineToken& t : tokens) {
        if (character >= t.begin && character < t.end) {
            out = t;
            return true;
        }
    }
    for (const LineToken& t : tokens) {
        if (character == t.end && t.kind != LineToken::punct) {
            out = t;
            return true;
        }
    }
    return false;
}

std::string word_at(const Document& doc, Position pos, Range* range) {
    std::string_view line = doc.line(pos.line);
    LineToken t;
    if (!token_at(line, pos.character, t) || t.kind != LineToken::word) return "";
    if (range) *range = {{pos.line, t.begin}, {pos.line, t.end}};
    return lower(token_text(line, t));
}

ArgumentPlace argument_place(std::string_view line, const std::vector<LineToken>& tokens,
                             size_t index) {
    ArgumentPlace place;
    int depth = 0;
    int commas = 0;
    for (size_t k = std::min(index, tokens.size()); k-- > 0;) {
        std::string_view t = token_text(line, tokens[k]);
        if (t == ")") {
            ++depth;
        } else if (t == "(") {
            if (depth == 0) {
                if (k > 0 && tokens[k - 1].kind == LineToken::word) {
                    place.keyword = lower(token_text(line, tokens[k - 1]));
                    place.argument = commas;
                    place.open_paren = static_cast<int>(k);
                    place.keyword_token = static_cast<int>(k - 1);
                }
                return place;
            }
            --depth;
        } else if (t == "," && depth == 0) {
            ++commas;
        }
    }
    return place;
}

ArgumentPlace argument_place_at(std::string_view line, int character) {
    std::vector<LineToken> tokens = line_tokens(line);
    size_t index = 0;
    while (index < tokens.size() && tokens[index].begin < character) ++index;
    return argument_place(line, tokens, index);
}

std::vector<std::pair<size_t, size_t>> argument_tokens(std::string_view line,
                                                       const std::vector<LineToken>& tokens,
                                                       size_t open) {
    std::vector<std::pair<size_t, size_t>> out;
    int depth = 0;
    size_t first = open + 1;
    for (size_t k = open + 1; k < tokens.size(); ++k) {
        std::string_view t = token_text(line, tokens[k]);
        if (t == "(") {
            ++depth;
        } else if (t == ")") {
            if (depth == 0) {
                if (k > first || !out.empty()) out.emplace_back(first, k);
                return out;
            }
            --depth;
        } else if (t == "," && depth == 0) {
            out.emplace_back(first, k);
            first = k + 1;
        }
    }
    if (tokens.size() > first || !out.empty()) out.emplace_back(first, tokens.size());
    return out;
}

}  // namespace tavoc::lsp
