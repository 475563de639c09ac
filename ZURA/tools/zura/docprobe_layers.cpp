// The optional-content command of docprobe.
//   layers FILE: the default configuration's Order tree, depth first, one
//     line per node: LEVEL group NAME on|off, LEVEL label TEXT, or LEVEL
//     list for a nested list; LEVEL from 1.
//   layers FILE OUT --set NAME on|off ...: the named groups (as the Order
//     tree lists them) switched in order, then a save to OUT.
#include "docprobe.h"

#include <charsetkit/Strings.h>

#include <iostream>
#include <map>

namespace docprobe {

namespace {

// Out-parameter calls write straight into handle, so one object should receive one handle: a
// second write would drop the first without releasing it. Null means nothing was received and the
// destructor skips it.
template <class Handle>
struct Owned {
    Handle handle = nullptr;
    ~Owned()
    {
        if (handle != nullptr) {
            HFT_DOCGRAPH(Docgraph(), HFTHandleRelease)(handle);
        }
    }
};

std::u16string GroupName(PDOCG group)
{
    HFTTable table = Docgraph();
    uint32_t length = 0;
    // This call only asks for the length, so its result is not checked. If it fails, length stays
    // as the call left it and the checked call below reports the error.
    HFT_DOCGRAPH(table, PDOCGGetName)(group, nullptr, 0, &length);
    std::u16string name(length, u'\0');
    Check(HFT_DOCGRAPH(table, PDOCGGetName)(group, name.data(), length, &length), "PDOCGGetName");
    return name;
}

// Walks the list; visit(level, node) for each child.
template <class Visit>
void Walk(PDOCOrderNode list, int level, Visit&& visit)
{
    HFTTable table = Docgraph();
    int32_t count = 0;
    Check(HFT_DOCGRAPH(table, PDOCOrderNodeGetChildCount)(list, &count), "PDOCOrderNodeGetChildCount");
    for (int32_t i = 0; i < count; ++i) {
        // The child handle lives for one pass of the loop and is released after any recursion into
        // it, so a visitor must not keep the node.
        Owned<PDOCOrderNode> child;
        Check(HFT_DOCGRAPH(table, PDOCOrderNodeGetChild)(list, i, &child.handle), "PDOCOrderNodeGetChild");
        int32_t type = 0;
        Check(HFT_DOCGRAPH(table, PDOCOrderNodeGetType)(child.handle, &type), "PDOCOrderNodeGetType");
        // Visiting before descending puts a list's own line ahead of its contents. A group
        // followed by a list holding one group is visited at levels 1, 1 and 2.
        visit(level, child.handle, type);
        if (type == 0) {
            Walk(child.handle, level + 1, visit);
        }
    }
}

} // namespace

int RunLayers(const zura::Invocation& invocation)
{
    const std::vector<std::string>& args = invocation.arguments;
    // The two sides must agree: two arguments need --set, and a single FILE must come without it.
    if ((args.size() == 2) != invocation.Has("set")) {
        throw UsageError("expected FILE [OUT (--set NAME on|off)...]");
    }
    Document document(args[0], invocation.Password());
    HFTTable table = Docgraph();
    Owned<PDOCConfig> config;
    Check(HFT_DOCGRAPH(table, PDDocGetOCConfig)(document.get(), &config.handle), "PDDocGetOCConfig");
    // Without a configuration a listing prints nothing and succeeds, while an edit fails because
    // there is nothing to switch.
    if (config.handle == nullptr) {
        if (args.size() > 1) {
            throw ProbeError("the document has no optional content");
        }
        return 0;
    }
    // Locals are destroyed in reverse order, so the order handle goes first, then the
    // configuration, then the document they came from.
    Owned<PDOCOrderNode> order;
    Check(HFT_DOCGRAPH(table, PDOCConfigGetOrder)(config.handle, &order.handle), "PDOCConfigGetOrder");
    if (args.size() == 1) {
        if (order.handle != nullptr) {
            Walk(order.handle, 1, [&](int level, PDOCOrderNode node, int32_t type) {
                std::cout << level;
                if (type == 0) {
                    std::cout << " list\n";
                } else if (type == 1) {
                    uint32_t length = 0;
                    HFT_DOCGRAPH(table, PDOCOrderNodeGetLabel)(node, nullptr, 0, &length);
                    std::u16string text(length, u'\0');
                    Check(HFT_DOCGRAPH(table, PDOCOrderNodeGetLabel)(node, text.data(), length, &length),
                        "PDOCOrderNodeGetLabel");
                    std::cout << " label " << charsetkit::Utf8Replacing(text) << '\n';
                } else {
                    Owned<PDOCG> group;
                    Check(HFT_DOCGRAPH(table, PDOCOrderNodeGetOCG)(node, &group.handle), "PDOCOrderNodeGetOCG");
                    // A group node that yields no group still gets its line, but with "-" and no
                    // state, since there is no handle to ask about.
                    if (group.handle == nullptr) {
                        std::cout << " group -\n";
                        return;
                    }
                    PDBool on = 0;
                    Check(HFT_DOCGRAPH(table, PDOCConfigGetOCGState)(config.handle, group.handle, &on),
                        "PDOCConfigGetOCGState");
                    std::cout << " group " << charsetkit::Utf8Replacing(GroupName(group.handle))
                              << (on ? " on" : " off") << '\n';
                }
            });
        }
        return 0;
    }
    // The switches run in command-line order, so a later --set for the same name overrides an
    // earlier one. A bad state or unknown name throws out of the loop before the save is reached.
    for (const zura::GivenOption& given : invocation.sequence) {
        if (given.name != "set") {
            continue;
        }
        const std::string& name = given.values[0];
        const std::string& state = given.values[1];
        if (state != "on" && state != "off") {
            throw UsageError("expected --set NAME on|off");
        }
        const std::u16string wanted = Utf16(name);
        bool found = false;
        if (order.handle != nullptr) {
            Walk(order.handle, 1, [&](int, PDOCOrderNode node, int32_t type) {
                Owned<PDOCG> group;
                // The order of these tests matters: the group is fetched only for type 2, and its
                // name is read only once the handle is known to be non-null. A failed fetch counts
                // as no match here, whereas the listing reports it as an error.
                if (found || type != 2 || HFT_DOCGRAPH(table, PDOCOrderNodeGetOCG)(node, &group.handle) != PD_OK
                    || group.handle == nullptr || GroupName(group.handle) != wanted) {
                    return;
                }
                Check(HFT_DOCGRAPH(table, PDOCConfigSetOCGState)(config.handle, group.handle, state == "on"),
                    "PDOCConfigSetOCGState");
                // Walk has no early exit, so this flag turns the remaining visits into no-ops. Of
                // several groups with the same name, only the first in depth-first order is
                // switched.
                found = true;
            });
        }
        // A document whose Order tree is null also ends here, because the walk was skipped.
        if (!found) {
            throw ProbeError("no layer named " + name);
        }
    }
    SaveDocument(document.get(), args[1]);
    return 0;
}

} // namespace docprobe
