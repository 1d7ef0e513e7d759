// How far apart two words are, for "did you mean" suggestions.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

// The edit distance of `a` and `b`, where inserting, deleting or replacing a byte and
// swapping two neighbouring bytes each count one; `limit` + 1 when it is larger than
// `limit` (found without computing more than the bound needs).
std::size_t EditDistance(std::string_view a, std::string_view b, std::size_t limit);

// How many edits still make a word a likely misspelling of `known`: one in four
// characters (two for the shortest words), so that a word of another meaning gets no
// suggestion.
std::size_t SuggestionLimit(std::string_view known);

// The position in `candidates` of the one `word` is most likely a misspelling of: the
// nearest by EditDistance within its SuggestionLimit (the first of equals); -1 when
// none is that near. Compare folded words to ignore case.
int ClosestWord(std::string_view word, std::span<const std::string_view> candidates);

// `text` with its ASCII letters in upper case, every other byte as it is: how words are
// folded before ClosestWord to ignore case.
std::string UpperAscii(std::string_view text);
