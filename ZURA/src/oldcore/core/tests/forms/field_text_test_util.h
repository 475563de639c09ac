// What the editable-text tests share: a font of round metrics, the real
// Helvetica of a test document, and an editable text set up the way a text
// widget sets it up (one first line at the top of the text box, then the
// flags, the limit and the value).
#pragma once

#include "content/builder_test_document.h"

#include "content/Phrase.h"
#include "content/TextObject.h"
#include "fonts/FontResource.h"
#include "fonts/SystemFonts.h"
#include "fonts/Text_State.h"
#include "forms/VariableText.h"
#include "graphics/Element_Graphics_State.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace fieldtest {

// Widths in thousandths of the size: "i" 250, "W" 1000, anything else
// 500; ascent 800, descent -200. One byte a code for Latin-1 only.
class RoundFont : public Core::FontResource {
public:
    float GetWidth(const std::string& code) const override
    {
        if (code == "i")
            return 0.25f;
        if (code == "W")
            return 1.0f;
        return 0.5f;
    }
    std::uint32_t GetGlyphIndex(const std::string& code) const override
    {
        return code.empty() ? 0 : static_cast<std::uint8_t>(code[0]);
    }
    char16_t UnicodeFromCode(const std::string& code) const override
    {
        return code.empty() ? 0 : static_cast<std::uint8_t>(code[0]);
    }
    std::string CodeFromUnicode(char16_t character) const override
    {
        return character < 256 ? std::string(1, static_cast<char>(character)) : std::string();
    }
    float GetAscent() const override { return 0.8f; }
    float GetDescent() const override { return -0.2f; }
    const char* GetSubtypeName() const override { return "Round"; }

protected:
    void LoadFontDictionary(Core::PDFObjectDictionary&, Core::IPDFFile*) override {}
};

// How a widget sets the text up.
struct FieldSetup {
    Math::Rectangle box{0, 0, 100, 20};
    float size = 10;
    bool multiline = false;
    int32_t quadding = 0;
    bool password = false;
    bool comb = false;
    uint32_t maxLen = 0;
};

// A text object holding the first line in the font at the setup's size,
// with its baseline one size below the top of the box, as the text widget
// makes it for each new appearance.
inline std::shared_ptr<Core::TextObject> NewLayout(std::shared_ptr<Core::FontResource> font, const FieldSetup& setup)
{
    Core::CText_State state;
    state.font.font = std::move(font);
    state.font.size = setup.size;
    state.font.resourceName = "F1";
    auto layout = std::make_shared<Core::TextObject>(nullptr);
    auto line = std::make_shared<Core::CPhrase>(layout.get(), state, Core::CElement_Graphics_State());
    const Math::Matrix origin(1, 0, 0, 1, setup.box.x1, setup.box.y2 - setup.size);
    line->GetMatrix() = origin;
    line->GetTextMatrix() = origin;
    layout->Add(line);
    return layout;
}

// Sets the editable text up as the text widget does for a new appearance.
inline void ConfigureAsWidget(Core::VariableText& text, const std::shared_ptr<Core::TextObject>& layout,
    const FieldSetup& setup, const std::u16string& value, Core::Repository* fonts = nullptr)
{
    text.Configure(u"", setup.box, setup.multiline, setup.quadding, layout);
    text.SetPassword(setup.password);
    text.SetComb(setup.comb);
    text.SetFontSource(fonts);
    text.SetMaxLen(setup.maxLen);
    text.VariableText::SetText(value);
    text.BuildAppearance();
}

// An editable text with its layout.
struct FieldText {
    FieldText(std::shared_ptr<Core::FontResource> font, const FieldSetup& setup, const std::u16string& value,
        Core::Repository* fonts = nullptr)
        : layout(NewLayout(std::move(font), setup))
    {
        ConfigureAsWidget(text, layout, setup, value, fonts);
    }

    const Core::CPhrase& Line(size_t index) const
    {
        return static_cast<const Core::CPhrase&>(*layout->GetChildren().at(index));
    }
    size_t LineCount() const { return layout->GetChildren().size(); }

    // The shown characters of every line.
    std::vector<std::u16string> Lines() const
    {
        std::vector<std::u16string> lines;
        for (size_t i = 0; i < LineCount(); ++i)
            lines.push_back(Line(i).GetUnicodeText());
        return lines;
    }

    std::shared_ptr<Core::TextObject> layout;
    Core::VariableText text;
};

// A text state in the test document's Helvetica (/F1), as a content
// stream selects it.
struct HelveticaDocument {
    HelveticaDocument()
    {
        BuiltContent built("BT /F1 10 Tf (A) Tj ET", fixture.doc.page);
        helvetica = PhraseAt(*built.sequence, 0, 0).GetTextState().font.font;
    }

    Core::Repository& repository() { return fixture.doc.repository(); }

    BuilderTestDocument fixture;
    std::shared_ptr<Core::FontResource> helvetica;
};

// The Liberation and DejaVu faces as the installed fonts, for as long as
// it lives. Liberation Sans is the fallback for Latin, Greek and Cyrillic.
struct InstalledFonts {
    InstalledFonts()
    {
        Core::SetSystemFonts(std::make_shared<Core::SystemFonts>(std::vector<std::string>{
            "/usr/share/fonts/truetype/liberation2", "/usr/share/fonts/truetype/dejavu"}));
    }
    ~InstalledFonts() { Core::ReleaseSystemFonts(); }
    InstalledFonts(const InstalledFonts&) = delete;
    InstalledFonts& operator=(const InstalledFonts&) = delete;
};

} // namespace fieldtest
