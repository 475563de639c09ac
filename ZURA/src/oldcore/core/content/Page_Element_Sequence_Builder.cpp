/*
 * Sets up and tears down the builder that holds the state of one parse.
 */
#include "content/Page_Element_Sequence_Builder.h"

#include "content/Page_Element_Sequence.h"
#include "content/Text_Object.h"
#include "content/Vector_Image.h"
#include "graphics/Page_Repository.h"

namespace Core {

// Both states are allocated at once with their default values, because the getters dereference
// them without a null check.
PageElementSequenceBuilder::PageElementSequenceBuilder(std::shared_ptr<PageElementSequence> target,
    std::shared_ptr<PageRepository> resources)
    : m_container(std::move(target)),
      m_resources(std::move(resources)),
      m_graphicsState(std::make_unique<CElement_Graphics_State>()),
      m_textState(std::make_unique<CText_State>())
{
}

PageElementSequenceBuilder::~PageElementSequenceBuilder() = default;

} // namespace Core
