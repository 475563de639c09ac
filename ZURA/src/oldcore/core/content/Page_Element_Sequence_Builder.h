// Core::PageElementSequenceBuilder: the content-stream adaptor that turns
// the operators of a content stream into page elements. It keeps the
// current graphics and text state and the text matrices, groups path
// operators into vector images, text operators into text objects and
// phrases, marked-content operators into nested sequences, and makes one
// element for every image, XObject and shading use.
//
// A builder serves one parse:
//   Core::PageElementSequenceBuilder builder(sequence, resources);
//   Core::ParseContentStream(std::make_shared<Core::MemoryContentStream>(bytes), builder);
#pragma once

#include "content/Content_Stream_Adaptor.h"
#include "graphics/Written_State.h"

#include <list>
#include <memory>

namespace Core {

class PageElementSequence;
class PageRepository;
class TextObject;
class VectorImage;

class PageElementSequenceBuilder : public ContentStreamAdaptor {
public:
    PageElementSequenceBuilder(std::shared_ptr<PageElementSequence> target, std::shared_ptr<PageRepository> resources);
    ~PageElementSequenceBuilder();
    PageElementSequenceBuilder(const PageElementSequenceBuilder&) = delete;
    PageElementSequenceBuilder& operator=(const PageElementSequenceBuilder&) = delete;

    // The state in force after the parse (the form default-appearance
    // reader copies it).
    const CElement_Graphics_State& GetGraphicsState() const { return *m_graphicsState; }
    const CText_State& GetTextState() const { return *m_textState; }

private:
    std::shared_ptr<PageElementSequence> m_container;
    std::shared_ptr<PageRepository> m_resources;
    Math::Matrix m_textLineMatrix;
    Math::Matrix m_textMatrix;
    Math::Matrix m_lastCm;
    std::unique_ptr<CElement_Graphics_State> m_graphicsState;
    std::unique_ptr<CText_State> m_textState;
    std::shared_ptr<TextObject> m_textObject;
    std::shared_ptr<VectorImage> m_path;
    WrittenStateStack m_stateStack;
    std::list<std::shared_ptr<PageElementSequence>> m_markedContentStack;
};

} // namespace Core
