// The written-state stack that every content writer shares: its top entry
// holds the graphics state and the text state that the operators written so
// far have established; each entry below it holds the state saved by a "q"
// that is still open.
#pragma once

#include "graphics/Element_Graphics_State.h"
#include "fonts/Text_State.h"

#include <deque>
#include <memory>

namespace Core {

class OutputBuffer;
class PageRepository;

struct StateEntry {
    StateEntry() = default;
    StateEntry(std::unique_ptr<CElement_Graphics_State> graphicsState, std::unique_ptr<CText_State> textState)
        : graphics(std::move(graphicsState)), text(std::move(textState))
    {
    }
    // Copies deep-copy both states.
    StateEntry(const StateEntry& other)
        : graphics(other.graphics ? std::make_unique<CElement_Graphics_State>(*other.graphics) : nullptr),
          text(other.text ? std::make_unique<CText_State>(*other.text) : nullptr),
          inTextObject(other.inTextObject)
    {
    }
    StateEntry& operator=(const StateEntry& other)
    {
        if (this != &other)
            *this = StateEntry(other);
        return *this;
    }
    StateEntry(StateEntry&&) = default;
    StateEntry& operator=(StateEntry&&) = default;

    std::unique_ptr<CElement_Graphics_State> graphics;
    std::unique_ptr<CText_State> text;
    // Between "BT" and "ET", where "cm" may not be written.
    bool inTextObject = false;
};

using WrittenStateStack = std::deque<StateEntry>;

// Writes "Q" for every "q" still open (each entry below the top) and leaves
// the stack empty, so that a finished stream ends in the state it began in.
void CloseOpenStates(OutputBuffer& out, WrittenStateStack& stack);

// The text state operators that turn the text state on the stack's top into
// state (CText_State::WriteOperators, which refreshes the font's resource
// name); the top entry then holds a copy of state beside its graphics state.
void WriteTextState(OutputBuffer& out, WrittenStateStack& stack, CText_State& state,
    const std::shared_ptr<PageRepository>& repository);

} // namespace Core
