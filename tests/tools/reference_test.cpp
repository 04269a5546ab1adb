// The user reference must mention every keyword of the language.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "lexer/keywords.h"

namespace tavoc::test {
namespace {

bool word_char(char c) {
    return isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '#';
}

// The whole words of a text.
std::set<std::string> words_of(const std::string& text) {
    std::set<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        if (!word_char(text[i])) {
            ++i;
            continue;
        }
        size_t start = i;
        while (i < text.size() && word_char(text[i])) ++i;
        std::string w = text.substr(start, i - start);
        for (char& c : w) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        words.insert(w);
    }
    return words;
}

// A numbered family such as pslew1_flag..pslew4_flag: the name with its last
// run of digits taken out, and that number.
std::pair<std::string, int> family_of(const std::string& name) {
    size_t end = name.find_last_of("0123456789");
    if (end == std::string::npos) return {name, -1};
    size_t start = end;
    while (start > 0 && isdigit(static_cast<unsigned char>(name[start - 1]))) --start;
    return {name.substr(0, start) + "#" + name.substr(end + 1),
            std::stoi(name.substr(start, end - start + 1))};
}

TEST(Reference, MentionsEveryKeyword) {
    std::ifstream in(std::string(TAVOC_SOURCE_DIR) + "/docs/reference.md");
    ASSERT_TRUE(in) << "docs/reference.md is missing";
    std::stringstream ss;
    ss << in.rdbuf();
    const std::set<std::string> words = words_of(ss.str());

    // Numbered families may be written as a range: first..last.
    std::map<std::string, std::pair<std::string, std::string>> range;  // family -> first, last
    std::map<std::string, std::pair<int, int>> bounds;
    for (const KeywordEntry& k : all_keywords()) {
        auto [family, n] = family_of(k.name);
        if (n < 0) continue;
        auto it = bounds.find(family);
        if (it == bounds.end()) {
            bounds[family] = {n, n};
            range[family] = {k.name, k.name};
        } else {
            if (n < it->second.first) it->second.first = n, range[family].first = k.name;
            if (n > it->second.second) it->second.second = n, range[family].second = k.name;
        }
    }

    ASSERT_GT(all_keywords().size(), 300u);
    for (const KeywordEntry& k : all_keywords()) {
        if (words.count(k.name)) continue;
        auto [family, n] = family_of(k.name);
        bool in_range =
            n >= 0 && words.count(range[family].first) && words.count(range[family].second);
        EXPECT_TRUE(in_range) << "keyword not in the reference: " << k.name;
    }
}

}  // namespace
}  // namespace tavoc::test
