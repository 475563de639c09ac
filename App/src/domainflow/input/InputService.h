// "BLInputService": the registry of input tools by name, and the tools'
// shared pieces.
#pragma once
#include <service-common/BasicServiceObjectPtr.h>

#include <cstdint>

namespace domainflow {

SODetails::BasicServiceObjectPtr CreateInputService();

// A new "Hand" tool.
SODetails::BasicServiceObjectPtr CreateHandTool();

// Draws the outline (and fill) of a quad in device pixels: the four points
// in quad-point order are mapped through the target's transform and snapped
// to pixel centres. `strokeStyle` is the 52-byte style block (null: solid).
// Takes over the references of the four objects handed to it.
void DrawQuadOutline(ServiceObject* graphics, ServiceObject* target, ServiceObject* fill, ServiceObject* stroke,
    const float points[8], const uint32_t* strokeStyle);

} // namespace domainflow
