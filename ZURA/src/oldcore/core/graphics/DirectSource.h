// What a shading or pattern read from a direct object keeps so that saving
// can write it back: such an object has no reference to stand for it. The
// copy is written as it was read unless fields were changed in memory.
#pragma once

#include "cos/PDFObject.h"

#include <memory>

namespace Core {

class DirectSource {
public:
    void Keep(const PDFObjectDictionary& dictionary) { m_dictionary.reset(dictionary.Clone()); }
    void SetChanged() { m_changed = true; }

    // A copy of the kept dictionary, with writeFields(copy) applied when
    // fields changed; null when nothing was kept.
    template <class WriteFields>
    std::unique_ptr<PDFObject> Save(WriteFields writeFields) const
    {
        if (!m_dictionary)
            return nullptr;
        std::unique_ptr<PDFObjectDictionary> out(m_dictionary->Clone());
        if (m_changed)
            writeFields(*out);
        return out;
    }

private:
    std::unique_ptr<PDFObjectDictionary> m_dictionary;
    bool m_changed = false;
};

} // namespace Core
