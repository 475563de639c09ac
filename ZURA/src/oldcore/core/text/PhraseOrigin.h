#pragma once

#include "base/Matrix.h"
#include "content/Phrase.h"

namespace Core {

// Where a phrase starts on the page: the translation of its rendering
// matrix, the point the text model measures upright runs from.
inline Math::Point UprightOrigin(const CPhrase& phrase)
{
    const Math::Matrix r = phrase.GetRenderingMatrix();
    return {r.e, r.f};
}

} // namespace Core
