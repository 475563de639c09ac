#include "Hyphenation.h"

#include <hyphen.h>

#include <cctype>
#include <cstdlib>

namespace ebook {

namespace {

constexpr const char* kDictionary = "/usr/share/hyphen/hyph_en_US.dic";
// Longer words are left whole: no pattern needs more, and the buffers are
// sized by the word.
constexpr size_t kMaxWord = 100;

} // namespace

Hyphenator::Hyphenator() : dictionary_(hnj_hyphen_load(kDictionary)) {}

Hyphenator::~Hyphenator()
{
    if (dictionary_)
        hnj_hyphen_free(static_cast<HyphenDict*>(dictionary_));
}

std::vector<size_t> Hyphenator::Points(const std::string& word) const
{
    std::vector<size_t> points;
    if (!dictionary_ || word.size() < 5 || word.size() > kMaxWord)
        return points;
    // The patterns are lower-case letters; a word with anything else is left
    // whole.
    std::string lower;
    for (const char c : word) {
        if (!isalpha(static_cast<unsigned char>(c)))
            return points;
        lower += static_cast<char>(tolower(static_cast<unsigned char>(c)));
    }
    std::vector<char> hyphens(lower.size() + 5, '0');
    char** rep = nullptr;
    int* pos = nullptr;
    int* cut = nullptr;
    if (hnj_hyphen_hyphenate3(static_cast<HyphenDict*>(dictionary_), lower.c_str(), static_cast<int>(lower.size()),
            hyphens.data(), nullptr, &rep, &pos, &cut, 2, 3, 2, 3)
        == 0) {
        for (size_t i = 0; i + 1 < lower.size(); ++i)
            if (hyphens[i] & 1)
                points.push_back(i + 1);
    }
    if (rep) {
        for (size_t i = 0; i < lower.size(); ++i)
            free(rep[i]);
        free(rep);
    }
    free(pos);
    free(cut);
    return points;
}

} // namespace ebook
