// The order of font keys, by which the font maps find their fonts: family
// names as UTF-16 code units, then the number.
#include "fonts/FontResource.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace Core;

TEST(FontKey, OrderTable)
{
    struct Case {
        FontKey a;
        FontKey b;
        bool aFirst;
        bool bFirst;
    };
    const Case cases[] = {
        // Equal names: the number decides, as a signed integer.
        {{u"Arial", -1}, {u"Arial", 0}, true, false},
        {{u"Arial", 2}, {u"Arial", 1}, false, true},
        // Equal keys are equivalent.
        {{u"Arial", 1}, {u"Arial", 1}, false, false},
        // The empty name comes first, whatever the numbers.
        {{u"", 9}, {u"A", -9}, true, false},
        // A prefix comes before the longer name.
        {{u"Times", 5}, {u"Times New Roman", 0}, true, false},
        // Case-sensitive: capitals have the smaller code units.
        {{u"Zapf", 0}, {u"arial", 0}, true, false},
        {{u"a", 0}, {u"A", 0}, false, true},
        // Units compare unsigned: U+FF21 comes after U+00E9 and after ASCII.
        {{u"\u00e9", 0}, {u"\uff21", 0}, true, false},
        {{u"z", 0}, {u"\u00e9", 0}, true, false},
        // The first differing unit decides, not the length.
        {{u"Ab", 0}, {u"B", 0}, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a < c.b, c.aFirst);
        EXPECT_EQ(c.b < c.a, c.bFirst);
    }
}

TEST(FontKey, MapsFindKeysByNameAndNumber)
{
    std::map<FontKey, int> fonts;
    fonts[{u"DejaVu Sans", 1}] = 1;
    fonts[{u"DejaVu Sans", 0}] = 2;
    fonts[{u"DejaVu", 1}] = 3;
    EXPECT_EQ(fonts.size(), 3u);
    EXPECT_EQ((fonts[{u"DejaVu Sans", 1}]), 1);
    EXPECT_EQ(fonts.begin()->second, 3);
    EXPECT_EQ(fonts.count({u"dejavu sans", 1}), 0u);
}
