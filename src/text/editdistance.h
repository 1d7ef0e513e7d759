// How far apart two words are, for "did you mean" suggestions.
#pragma once

#include <cstddef>
#include <string_view>

// The edit distance of `a` and `b`, where inserting, deleting or replacing a byte and
// swapping two neighbouring bytes each count one; `limit` + 1 when it is larger than
// `limit` (found without computing more than the bound needs).
std::size_t EditDistance(std::string_view a, std::string_view b, std::size_t limit);
