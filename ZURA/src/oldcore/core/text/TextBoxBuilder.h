// Core::TextBoxBuilder: lays a Unicode string out as one new text object.
// Every run of characters that share a font and a word becomes one phrase
// of the text object; lines run left to right from the top of the box
// downwards, one font size apart. Characters the main font lacks are shown
// in a covering font the document's repository finds. With wrapping on, a
// line that grows wider than the box sends its last word (or, for a line of
// one word, its last character) to a new line.
//
// The builder is a stack object: set the text, box, font and size, then
// Build. Build lays out again only when a setter changed something since
// the last build.
#pragma once

#include <boost/pool/object_pool.hpp>

#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Core {

class CElement_Graphics_State;
class CPhrase;
class CText_State;
class FontResource;
class Repository;
class TextObject;

class TextBoxBuilder {
public:
    TextBoxBuilder(Repository* repository, std::shared_ptr<TextObject> textObject);
    ~TextBoxBuilder();
    TextBoxBuilder(const TextBoxBuilder&) = delete;
    TextBoxBuilder& operator=(const TextBoxBuilder&) = delete;

    // Takes the string up to its first 0 character, and no more characters
    // than the maximum length allows.
    void SetText(std::u16string_view text);
    void SetBox(float left, float bottom, float right, float top);
    void SetFont(std::shared_ptr<FontResource> font);
    void SetSize(float size);
    void SetWrap(bool wrap);
    void SetHonourBreaks(bool honourBreaks);
    // Characters taken by later SetText calls; negative for no limit.
    void SetMaxLength(int maxLength);

    bool IsChanged() const { return changed_; }
    const std::u16string& GetText() const { return text_; }

    // Lays the text out into the text object (its children are replaced)
    // when something changed since the last build.
    void Build();

private:
    // One word of a line: its phrases are consecutive children of the text
    // object.
    struct WordRecord {
        int firstPhrase = 0;
        int phraseCount = 0;
        float width = 0;
    };
    using Line = std::vector<WordRecord*>;

    WordRecord* NewWord(int firstPhrase, int phraseCount, float width);
    // A new phrase in the font at (x, baseline), appended to the text object.
    std::shared_ptr<CPhrase> NewPhrase(const CText_State& state, const std::shared_ptr<FontResource>& font, float x,
        float baseline);
    // The font that shows the character: the main font, else the font in use
    // since the last change, else a covering font, else the main font.
    std::shared_ptr<FontResource> FontFor(char16_t code, const std::shared_ptr<FontResource>& inUse) const;
    static void MovePhrase(CPhrase& phrase, float dx, float dy);

    Repository* repository_;
    std::u16string text_;
    float left_ = 0, bottom_ = 0, right_ = 0, top_ = 0;
    bool wrap_ = false;
    bool honourBreaks_ = true;
    std::shared_ptr<FontResource> font_;
    float size_ = 0;
    int maxLength_ = -1;
    bool changed_ = true;
    std::shared_ptr<TextObject> textObject_;

    // Word records of the current layout: 12-byte blocks, 32 in the first
    // chunk; a new build starts a new pool.
    std::optional<boost::object_pool<WordRecord>> words_;
    std::vector<Line> lines_;
    std::vector<std::shared_ptr<CPhrase>> phrases_;
};

} // namespace Core
