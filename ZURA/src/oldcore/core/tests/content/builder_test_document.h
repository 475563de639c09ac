// A one-page document with fonts, an ExtGState, an optional-content group,
// an XObject, a shading, a pattern and a colour space listed in the page's
// resources, and helpers that build a content stream into page elements and
// describe the element tree in one line.
#pragma once

#include "graphics/element_test_document.h"

#include "content/CompatibilityElement.h"
#include "content/ContentBytes.h"
#include "content/ContentStreamParser.h"
#include "content/ContentStreamException.h"
#include "content/InlineImageElement.h"
#include "content/MarkedContent.h"
#include "content/PageElementSequence.h"
#include "content/PageElementSequenceBuilder.h"
#include "content/Phrase.h"
#include "content/RasterImage.h"
#include "content/TextObject.h"
#include "content/Path_Element.h"
#include "font_test_util.h"

#include <unistd.h>

#include <memory>
#include <string>

// Objects 10 and up, listed in the page's Resources (object 4).
inline std::map<int, std::string> BuilderTestObjects()
{
    return {
        {4,
            "<</Font<</F1 10 0 R/F2 11 0 R>>/ExtGState<</GS1 12 0 R>>/Properties<</oc1 13 0 R>>"
            "/XObject<</X1 14 0 R>>/Shading<</Sh1 15 0 R>>/Pattern<</P1 16 0 R>>"
            "/ColorSpace<</CS0[/Indexed/DeviceRGB 1<000000FFFFFF>]>>>>"},
        {10, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"},
        {11, "<</Type/Font/Subtype/Type1/BaseFont/Courier>>"},
        {12, "<</Type/ExtGState/LW 5/Font[11 0 R 9]>>"},
        {13, "<</Type/OCG/Name(Layer)>>"},
        {14, "<</Type/XObject/Subtype/Form/BBox[0 0 10 10]/Length 0>>stream\n\nendstream"},
        {15,
            "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 1 0]"
            "/Function<</FunctionType 2/Domain[0 1]/C0[0 0 0]/C1[1 1 1]/N 1>>>>"},
        {16, "<</PatternType 2/Shading 15 0 R>>"},
    };
}

struct BuilderTestDocument {
    BuilderTestDocument()
        : resources((fonttest::UseBuildResources(), BuilderTestObjects())),
          doc("builder-" + std::to_string(getpid()) + "-" + std::to_string(++counter), resources)
    {
        doc.page->SetResources(std::shared_ptr<Core::PDFObjectDictionary>(
            static_cast<Core::PDFObjectDictionary*>(ParseTestObject(resources.at(4)))));
    }

    std::map<int, std::string> resources;
    ElementTestDocument doc;
    static inline int counter = 0;
};

// Runs the content through a builder over a new sequence; the builder stays
// for its final state.
struct BuiltContent {
    BuiltContent(const std::string& content, const std::shared_ptr<Core::PageRepository>& resources)
        : sequence(std::make_shared<Core::PageElementSequence>()),
          builder(std::make_unique<Core::PageElementSequenceBuilder>(sequence, resources))
    {
        try {
            Core::ParseContentStream(std::make_shared<Core::MemoryContentStream>(content), *builder);
        } catch (const ContentStream::Exception&) {
        }
    }

    std::shared_ptr<Core::PageElementSequence> sequence;
    std::unique_ptr<Core::PageElementSequenceBuilder> builder;
};

// The Unicode text of a phrase (ASCII only; anything else as '?').
inline std::string PhraseText(const Core::CPhrase& phrase)
{
    std::string text;
    for (const auto& symbol : phrase.GetSymbols())
        text += symbol.unicode > 0 && symbol.unicode < 128 ? static_cast<char>(symbol.unicode) : '?';
    return text;
}

// The phrase-th phrase of the textObject-th child (a text object).
inline const Core::CPhrase& PhraseAt(const Core::PageElementSequence& sequence, size_t textObject, size_t phrase)
{
    const auto& text = static_cast<const Core::TextObject&>(*sequence.GetChildren().at(textObject));
    return static_cast<const Core::CPhrase&>(*text.GetChildren().at(phrase));
}

// One line for the tree: T{A B} a text object with phrases A and B (Tc{...}
// when it clips), path<n> a path with its paint operator, BMC/tag{...},
// BDC/tag/name{...} or BDC(oc){...}, MP, DP, Do, sh, BI.
inline std::string Describe(const Core::PageElement& element);

inline std::string DescribeChildren(const Core::PageElementList& children)
{
    std::string out;
    for (const auto& child : children) {
        if (!out.empty())
            out += ' ';
        out += Describe(*child);
    }
    return out;
}

inline std::string Describe(const Core::PageElement& element)
{
    using Type = Core::PageElementType;
    switch (element.GetType()) {
    case Type::Sequence: return DescribeChildren(static_cast<const Core::PageElementSequence&>(element).GetChildren());
    case Type::Phrase: return PhraseText(static_cast<const Core::CPhrase&>(element));
    case Type::TextObject: {
        const auto& text = static_cast<const Core::TextObject&>(element);
        return std::string(text.IsTextClip() ? "Tc{" : "T{") + DescribeChildren(text.GetChildren()) + "}";
    }
    case Type::MP: return "MP";
    case Type::DP: return "DP";
    case Type::BMC: {
        const auto& bmc = static_cast<const Core::BMCElement&>(element);
        return "BMC/" + bmc.GetTag() + "{" + DescribeChildren(bmc.GetChildren()) + "}";
    }
    case Type::BDC: {
        const auto& bdc = static_cast<const Core::BDCElement&>(element);
        const std::string head =
            bdc.GetMembership() ? "BDC(oc)" : "BDC/" + bdc.GetTag() + "/" + bdc.GetProperties().propertyName;
        return head + "{" + DescribeChildren(bdc.GetChildren()) + "}";
    }
    case Type::VectorImage:
        return "path" + std::to_string(static_cast<const Core::VectorImage&>(element).paintOperator);
    case Type::InlineImage: return "BI";
    case Type::RasterImage: return "Do";
    case Type::ShadingImage: return "sh";
    case Type::Compatibility: return "BX(" + static_cast<const Core::CompatibilityElement&>(element).GetContent() + ")";
    }
    return "?";
}
