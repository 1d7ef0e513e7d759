#include "text/editdistance.h"

#include <algorithm>
#include <cstdint>
#include <vector>

std::size_t EditDistance(std::string_view a, std::string_view b, std::size_t limit) {
    // Each insertion or deletion changes the length by one, so lengths 5 and 2 are at least 3
    // apart.
    if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > limit) {
        return limit + 1;
    }
    // Three rows of the table: the one two back is needed for a swap.
    std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        previous[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        std::size_t smallest = row[0];
        for (std::size_t j = 1; j <= b.size(); ++j) {
            row[j] = std::min({previous[j] + 1, row[j - 1] + 1,
                               previous[j - 1] + (a[i - 1] != b[j - 1] ? 1 : 0)});
            // For "ab" and "ba" at i = j = 2 this takes before[0] + 1 = 1, where the single-byte
            // edits give 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                row[j] = std::min(row[j], before[j - 2] + 1);
            }
            smallest = std::min(smallest, row[j]);
        }
        // Later rows cannot get below this minimum, not even by a swap from the row before, whose
        // values are at least this minimum less one.
        if (smallest > limit) {
            return limit + 1;
        }
        std::swap(before, previous);
        std::swap(previous, row);
    }
    return std::min(previous[b.size()], limit + 1);
}

std::size_t SuggestionLimit(std::string_view known) {
    return (known.size() + 3) / 4;
}

int ClosestWord(std::string_view word, std::span<const std::string_view> candidates) {
    int best = -1;
    std::size_t bestDistance = SIZE_MAX;
    for (std::size_t n = 0; n < candidates.size(); ++n) {
        const std::size_t limit = SuggestionLimit(candidates[n]);
        const std::size_t d = EditDistance(word, candidates[n], limit);
        if (d <= limit && d < bestDistance) {
            best = static_cast<int>(n);
            bestDistance = d;
        }
    }
    return best;
}

std::string UpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return out;
}
