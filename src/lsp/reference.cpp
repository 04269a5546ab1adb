/*
 * Turns the Markdown reference into a table of keyword, syntax, description and section, and
 * answers lookups in it by binary search. One pass sorts the lines into headings, indented code,
 * table rows and prose. Table rows give complete entries at once, while syntax lines of code
 * blocks wait until the paragraphs of their section have been read. Keywords still without an
 * entry after that take the first paragraph that mentions them. The shared table is built on the
 * first call of keyword_doc, and later calls only search it.
 */
#include "lsp/reference.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "lexer/keywords.h"
#include "lexer/tokenizer.h"

namespace tavoc::lsp {

namespace {

// Asks the tokenizer's byte table, so words end here where that table says so. The cast keeps
// bytes above 127 from arriving as negative values.
bool is_word_char(char c) {
    CharClass cc = word_class(static_cast<unsigned char>(c));
    return cc == CC_LETTER || cc == CC_DIGIT;
}

// The leading word of a code span, lower case.
std::string leading_word(std::string_view code) {
    std::string word;
    for (char c : code) {
        if (!is_word_char(c)) break;
        word.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    }
    return word;
}

// Callers take 0 to mean that the word is no keyword, which is also the answer for an empty word.
int code_of(const std::string& word) {
    return word.empty() ? 0 : keyword_code(word.c_str(), static_cast<int>(word.size()));
}

struct Span {
    std::string text;
    size_t begin = 0;  // offset of the opening backtick
    size_t end = 0;    // one past the closing backtick
};

std::vector<Span> code_spans(std::string_view s) {
    std::vector<Span> spans;
    size_t i = 0;
    while ((i = s.find('`', i)) != std::string_view::npos) {
        size_t j = s.find('`', i + 1);
        // An unpaired backtick ends the scan, and the text after it gives no span.
        if (j == std::string_view::npos) break;
        spans.push_back({std::string(s.substr(i + 1, j - i - 1)), i, j + 1});
        i = j + 1;
    }
    return spans;
}

std::string trim(std::string_view s) {
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string_view::npos) return "";
    size_t b = s.find_last_not_of(" \t\r");
    return std::string(s.substr(a, b - a + 1));
}

// Cells of a table row; "\|" is a bar inside a cell.
std::vector<std::string> table_cells(std::string_view row) {
    std::vector<std::string> cells;
    std::string cell;
    for (size_t i = 0; i < row.size(); ++i) {
        if (row[i] == '\\' && i + 1 < row.size() && row[i + 1] == '|') {
            cell.push_back('|');
            ++i;
        } else if (row[i] == '|') {
            cells.push_back(trim(cell));
            cell.clear();
        } else {
            cell.push_back(row[i]);
        }
    }
    if (!trim(cell).empty()) cells.push_back(trim(cell));
    // The bar that opens a row leaves an empty first cell, which is dropped here: `| a | b |`
    // gives "a" and "b". Only one is removed, so a first column that is really empty keeps its
    // place.
    if (!cells.empty() && cells.front().empty()) cells.erase(cells.begin());
    return cells;
}

// The words a cell names: each code span's leading word, and for
// "`cpos1`..`cpos4`" every keyword whose code lies between the two.
struct Named {
    std::string word;
    std::string code;  // the span
};

std::vector<Named> named_keywords(const std::string& cell) {
    std::vector<Named> out;
    std::vector<Span> spans = code_spans(cell);
    for (size_t k = 0; k < spans.size(); ++k) {
        std::string word = leading_word(spans[k].text);
        int code = code_of(word);
        if (code == 0) continue;
        // A range needs exactly two dots between the spans: `cpos1` in backticks ends at offset 7,
        // so the next span must begin at 9. Both end codes are included, and the closing span is
        // then skipped so that it isn't named twice.
        bool range = k + 1 < spans.size() && cell.compare(spans[k].end, 2, "..") == 0 &&
                     spans[k + 1].begin == spans[k].end + 2;
        if (range) {
            int last = code_of(leading_word(spans[k + 1].text));
            for (const KeywordEntry& e : all_keywords())
                if (e.code >= code && e.code <= last) out.push_back({e.name, e.name});
            ++k;
            continue;
        }
        out.push_back({word, spans[k].text});
    }
    return out;
}

struct Paragraph {
    std::string text;
    std::string section;
};

}  // namespace

KeywordDocs::KeywordDocs(std::string_view markdown) {
    std::map<std::string, KeywordDoc> docs;
    std::vector<Paragraph> paragraphs;
    std::string section;
    std::string template_args;  // "(mask, value, ...)" of "`keyword(...)`" lines
    std::vector<std::string> header;
    std::vector<std::string> block_words;  // code-block syntax lines awaiting a description
    bool in_table = false;
    std::string paragraph;

    auto finish_paragraph = [&]() {
        if (!paragraph.empty()) paragraphs.push_back({paragraph, section});
        paragraph.clear();
    };
    // The first description found for a word stays. An entry without one is replaced by a later
    // entry that has one, but keeps its own syntax if only that shows parentheses.
    auto add = [&](const std::string& word, KeywordDoc doc) {
        auto it = docs.find(word);
        if (std::find(block_words.begin(), block_words.end(), word) != block_words.end())
            return;  // a syntax line of this section: its paragraph describes it
        if (it == docs.end()) {
            docs.emplace(word, std::move(doc));
        } else if (it->second.description.empty() && !doc.description.empty()) {
            if (it->second.syntax.find('(') != std::string::npos &&
                doc.syntax.find('(') == std::string::npos)
                doc.syntax = it->second.syntax;
            it->second = std::move(doc);
        }
    };
    // A code-block keyword takes the first paragraph of its section naming it.
    auto settle_block_words = [&](size_t first_paragraph) {
        for (const std::string& word : block_words) {
            auto& doc = docs[word];
            if (!doc.description.empty()) continue;
            for (size_t p = first_paragraph; p < paragraphs.size(); ++p) {
                // The backtick or parenthesis after the word keeps a longer keyword with the same
                // beginning from matching.
                if (paragraphs[p].text.find("`" + word + "`") != std::string::npos ||
                    paragraphs[p].text.find("`" + word + "(") != std::string::npos) {
                    doc.description = paragraphs[p].text;
                    break;
                }
            }
            // If no paragraph names the word, the section's first paragraph stands in.
            if (doc.description.empty() && first_paragraph < paragraphs.size())
                doc.description = paragraphs[first_paragraph].text;
        }
        block_words.clear();
    };
    // Index of the current section's first paragraph, which bounds the search of
    // settle_block_words.
    size_t section_first_paragraph = 0;

    size_t pos = 0;
    while (pos <= markdown.size()) {
        size_t nl = markdown.find('\n', pos);
        if (nl == std::string_view::npos) nl = markdown.size();
        std::string_view line = markdown.substr(pos, nl - pos);
        pos = nl + 1;
        std::string t = trim(line);

        if (t.empty()) {
            finish_paragraph();
            in_table = false;
            if (pos > markdown.size()) break;
            continue;
        }
        if (t[0] == '#' && line[0] == '#') {
            // The order matters: the open paragraph must be stored before the old section's words
            // are settled, and only then may the start index move on to the new section.
            finish_paragraph();
            settle_block_words(section_first_paragraph);
            section_first_paragraph = paragraphs.size();
            section = trim(t.substr(t.find_first_not_of('#')));
            template_args.clear();
            in_table = false;
            continue;
        }
        if (line.size() > 4 && line.substr(0, 4) == "    ") {
            finish_paragraph();
            // A syntax line of a code block: word(...)
            std::string code = trim(line);
            std::string word = leading_word(code);
            // `word(mask, value)` passes as a syntax line, while `word(3, value)` is taken for an
            // example because a parameter starts with a digit.
            bool syntax_line = code_of(word) != 0 && code.size() > word.size() &&
                               code[word.size()] == '(' && code.back() == ')';
            // A syntax line names its parameters; an example passes values.
            for (const std::string& p : syntax_parameters(code))
                syntax_line =
                    syntax_line && (p[0] == '_' || std::isalpha(static_cast<unsigned char>(p[0])));
            if (syntax_line) {
                // A word that already has an entry keeps it and does not wait for a paragraph.
                auto it = docs.find(word);
                if (it == docs.end()) {
                    docs.emplace(word, KeywordDoc{code, "", section});
                    block_words.push_back(word);
                }
            }
            continue;
        }
        if (t[0] == '|') {
            finish_paragraph();
            std::vector<std::string> cells = table_cells(t);
            // The first row after anything that ended a table is the header, whose cells label the
            // columns below.
            if (!in_table) {
                header = cells;
                in_table = true;
                continue;
            }
            if (!cells.empty() && cells[0].find("---") == 0) continue;
            if (cells.size() < 2) continue;
            std::string description;
            for (size_t c = 1; c < cells.size(); ++c) {
                std::string head = c < header.size() ? header[c] : "";
                if (!description.empty()) description += " ";
                // Under the headings "Word", "Default" and "Effect", a row with 0 and "text" after
                // its keyword reads "Default: 0 text".
                bool plain = head.empty() || head == "Effect" || head == "Meaning";
                description += plain ? cells[c] : head + ": " + cells[c];
            }
            for (const Named& n : named_keywords(cells[0])) {
                std::string syntax = n.code;
                // A bare keyword takes the parameters announced earlier in its section, so `foo`
                // becomes `foo(mask, value)`.
                if (syntax.find('(') == std::string::npos && !template_args.empty())
                    syntax = n.word + template_args;
                add(n.word, KeywordDoc{syntax, description, section});
            }
            continue;
        }
        in_table = false;
        // "`keyword(mask, value, ...)`, one value per selected axis:"
        if (t.rfind("`keyword(", 0) == 0) {
            // Offset 8 is the opening parenthesis, so the stored text runs from there to just
            // before the closing backtick.
            size_t close = t.find('`', 1);
            if (close != std::string::npos) template_args = t.substr(8, close - 8);
        }
        // Each list item starts a paragraph of its own, so a keyword gets its item and not the
        // whole list.
        if (t.rfind("- ", 0) == 0) {
            finish_paragraph();
            paragraph = t.substr(2);
        } else {
            if (!paragraph.empty()) paragraph += " ";
            paragraph += t;
        }
        if (pos > markdown.size()) break;
    }
    // No heading follows the last section, so its paragraph and waiting words are settled here.
    finish_paragraph();
    settle_block_words(section_first_paragraph);

    // Keywords that no table or syntax line names: the first paragraph that
    // mentions them.
    for (const KeywordEntry& e : all_keywords()) {
        std::string word = e.name;
        if (docs.count(word)) continue;
        for (const Paragraph& p : paragraphs) {
            for (const Span& s : code_spans(p.text)) {
                if (leading_word(s.text) != word) continue;
                bool call = s.text.size() > word.size() && s.text[word.size()] == '(';
                // The span must be the bare word or a call of it; a call is kept whole as the
                // syntax.
                if (s.text.size() != word.size() && !call) continue;
                docs.emplace(word, KeywordDoc{call ? s.text : word, p.text, p.section});
                break;
            }
            if (docs.count(word)) break;
        }
    }
    // The map yields its words in ascending order, which the binary search in find depends on.
    for (auto& [word, doc] : docs) docs_.emplace_back(word, std::move(doc));
}

const KeywordDoc* KeywordDocs::find(std::string_view word) const {
    auto it =
        std::lower_bound(docs_.begin(), docs_.end(), word,
                         [](const auto& entry, std::string_view w) { return entry.first < w; });
    if (it == docs_.end() || it->first != word) return nullptr;
    return &it->second;
}

const KeywordDoc* keyword_doc(std::string_view word) {
    // Built once and never changed, so the returned pointers stay valid until the program exits.
    static const KeywordDocs docs(reference_text());
    return docs.find(word);
}

std::vector<std::string> syntax_parameters(std::string_view syntax) {
    std::vector<std::string> params;
    size_t open = syntax.find('(');
    size_t close = syntax.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return params;
    std::string_view inner = syntax.substr(open + 1, close - open - 1);
    size_t i = 0;
    while (i <= inner.size()) {
        size_t comma = inner.find(',', i);
        if (comma == std::string_view::npos) comma = inner.size();
        std::string p = trim(inner.substr(i, comma - i));
        // Empty pieces and the ellipsis are dropped: `f(a, b, ...)` gives "a" and "b", and `f()`
        // gives none.
        if (!p.empty() && p != "...") params.push_back(p);
        i = comma + 1;
    }
    return params;
}

}  // namespace tavoc::lsp
