#include "fonts/Text_State.h"

#include "cos/OutputBuffer.h"
#include "cos/PDFObject.h"
#include "fonts/FontResource.h"
#include "resources/PageRepository.h"

#include <cmath>

namespace Core {

void CCore_Font::WriteOperator(OutputBuffer& out, const std::shared_ptr<PageRepository>& repository)
{
    if (font && repository && !substitute)
        resourceName = repository->GetResourceName(font);
    PDFObjectName name(resourceName);
    name.Save(out, true);
    out.WriteChar(' ');
    out.WriteReal(size);
    out.WriteString(" Tf\n");
}

void CText_State::WriteOperators(OutputBuffer& out, const CText_State* previousState,
    const std::shared_ptr<PageRepository>& repository)
{
    static const CText_State kDefaults;
    const CText_State& previous = previousState ? *previousState : kDefaults;
    // Without a written text state no font is in force yet.
    const bool hasFont = font.font || !font.resourceName.empty();
    if (previousState ? font.Differs(previous.font) : hasFont)
        font.WriteOperator(out, repository);
    // A value that is not finite is written as 0 and so compares as 0: it
    // is written once, like any other change, and never as "nan" or "inf".
    auto written = [](float value) { return std::isfinite(value) ? value : 0.0f; };
    auto number = [&](float value, float old, const char* operatorText) {
        if (written(value) != written(old)) {
            out.WriteReal(value);
            out.WriteString(operatorText);
        }
    };
    number(charSpacing, previous.charSpacing, " Tc\n");
    number(wordSpacing, previous.wordSpacing, " Tw\n");
    number(horizontalScale, previous.horizontalScale, " Tz\n");
    number(leading, previous.leading, " TL\n");
    if (renderMode != previous.renderMode) {
        out.WriteInteger(renderMode);
        out.WriteString(" Tr\n");
    }
    number(rise, previous.rise, " Ts\n");
}

} // namespace Core
