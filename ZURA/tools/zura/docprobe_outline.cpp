// The outline commands of docprobe.
//   outline FILE: one line per bookmark, depth first: LEVEL COUNT PAGE
//     TITLE, LEVEL from 1, COUNT as the item's /Count reads (its child
//     count when it has none), PAGE the 1-based target page of its
//     destination or GoTo action, "-" without one.
//   outline FILE OUT --add PATH TITLE | --move PATH TO | --move-under PATH
//     TO | --remove PATH ...: the edits in order, then a save to OUT. A PATH
//     names an item by its 0-based position at each level ("2.0" is the
//     first child of the third top-level item); --add puts a new item after
//     PATH's item, "-" as PATH adds a new first top-level item.
#include "docprobe.h"

#include <charsetkit/Strings.h>

#include <algorithm>
#include <charconv>
#include <iostream>
#include <sstream>

namespace docprobe {

namespace {

// Owns one bookmark handle, or none when null. Declaring the move operations removes the copy
// operations, so two objects cannot release the same handle through copying.
class Bookmark {
public:
    explicit Bookmark(PDBookmark handle = nullptr) : handle_(handle) {}
    Bookmark(Bookmark&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    // Swapping hands the old handle to the source object, which releases it when it dies. In item
    // = Follow(item, ...) the old item therefore stays valid during the step and is released at
    // the end of the statement.
    Bookmark& operator=(Bookmark&& other) noexcept
    {
        std::swap(handle_, other.handle_);
        return *this;
    }
    ~Bookmark()
    {
        if (handle_ != nullptr) {
            HFT_DOCGRAPH(Docgraph(), HFTHandleRelease)(handle_);
        }
    }
    PDBookmark get() const { return handle_; }
    PDBookmark* out() { return &handle_; }

private:
    PDBookmark handle_;
};

using Step = int32_t ZURA_STDCALL(PDBookmark, PDBookmark*);

// Takes one step, to a first child or a next sibling, as the entry passed in decides. An empty
// result means there is no such item; a failing call throws instead.
Bookmark Follow(const Bookmark& from, Step* step)
{
    Bookmark next;
    Check(step(from.get(), next.out()), "a bookmark walk");
    return next;
}

// Tries the bookmark's own destination first and falls back to its action's destination. Failures
// give -1 rather than an exception, so one unreadable target does not stop the listing.
int32_t TargetPage(PDDoc doc, PDBookmark bookmark)
{
    HFTTable table = Docgraph();
    PDDest dest = nullptr;
    if (HFT_DOCGRAPH(table, PDBookmarkGetDest)(bookmark, &dest) != PD_OK) {
        dest = nullptr;
    }
    if (dest == nullptr) {
        PDAction action = nullptr;
        if (HFT_DOCGRAPH(table, PDBookmarkGetAction)(bookmark, &action) == PD_OK && action != nullptr) {
            if (HFT_DOCGRAPH(table, PDActionGetDest)(action, &dest) != PD_OK) {
                // Resetting after a failure keeps the code below from using or releasing whatever
                // the call may have left in dest.
                dest = nullptr;
            }
            HFT_DOCGRAPH(table, HFTHandleRelease)(action);
        }
    }
    int32_t page = -1;
    if (dest != nullptr) {
        if (HFT_DOCGRAPH(table, PDDestGetPageIndex)(doc, dest, &page) != PD_OK) {
            page = -1;
        }
        HFT_DOCGRAPH(table, HFTHandleRelease)(dest);
    }
    return page;
}

// Prints the children of parent, each followed by its own subtree one level deeper. An item
// without children ends the recursion, because its first step returns an empty bookmark.
void Print(PDDoc doc, const Bookmark& parent, int level)
{
    HFTTable table = Docgraph();
    for (Bookmark item = Follow(parent, HFT_DOCGRAPH(table, PDBookmarkGetFirstChild)); item.get() != nullptr;
         item = Follow(item, HFT_DOCGRAPH(table, PDBookmarkGetNext))) {
        uint32_t length = 0;
        std::u16string title;
        // The title is read only when the size query says a buffer is needed; with any other
        // result it stays empty and the line is still printed.
        if (HFT_DOCGRAPH(table, PDBookmarkGetTitle)(item.get(), nullptr, 0, &length) == PD_BUFFER_TOO_SMALL) {
            title.resize(length);
            Check(HFT_DOCGRAPH(table, PDBookmarkGetTitle)(item.get(), title.data(), length, &length),
                "PDBookmarkGetTitle");
        }
        int32_t count = 0;
        Check(HFT_DOCGRAPH(table, PDBookmarkGetChildCount)(item.get(), &count), "PDBookmarkGetChildCount");
        const int32_t page = TargetPage(doc, item.get());
        // Page indexes count from 0 and the output from 1, so index 0 prints as 1 and -1 prints as
        // "-".
        std::cout << level << ' ' << count << ' ' << (page < 0 ? std::string("-") : std::to_string(page + 1)) << ' '
                  << charsetkit::Utf8Replacing(title) << '\n';
        Print(doc, item, level + 1);
    }
}

// The item a dotted path names under the root.
Bookmark Find(const Bookmark& root, const std::string& path)
{
    // For "2.0" this starts at the first top-level item, takes two sibling steps to the third,
    // goes down to its first child and takes no further step.
    HFTTable table = Docgraph();
    Bookmark at = Follow(root, HFT_DOCGRAPH(table, PDBookmarkGetFirstChild));
    std::stringstream parts(path);
    std::string part;
    bool first = true;
    while (std::getline(parts, part, '.')) {
        // The descent happens on reaching the next part, not after finishing the current one, so
        // the last part's item is returned rather than its child.
        if (!first) {
            at = Follow(at, HFT_DOCGRAPH(table, PDBookmarkGetFirstChild));
        }
        first = false;
        int index = 0;
        const auto parsed = std::from_chars(part.data(), part.data() + part.size(), index);
        if (parsed.ec != std::errc() || index < 0) {
            throw UsageError("not a bookmark path: " + path);
        }
        // Stops as soon as the siblings run out, so a null handle is never stepped from even when
        // the index is far too large.
        for (int i = 0; i < index && at.get() != nullptr; ++i) {
            at = Follow(at, HFT_DOCGRAPH(table, PDBookmarkGetNext));
        }
        // Catches both an index past the last sibling and a descent into an item without children.
        // It also guarantees that the next descent starts from a real item.
        if (at.get() == nullptr) {
            throw ProbeError("no bookmark at " + path);
        }
    }
    return at;
}

} // namespace

int RunOutline(const zura::Invocation& invocation)
{
    const std::vector<std::string>& args = invocation.arguments;
    // The edits, in the order given; the other options are the shared ones.
    const auto isEdit = [](const zura::GivenOption& given) {
        for (const char* name : {"add", "move", "move-under", "remove", "expand", "collapse"}) {
            if (given.name == name) {
                return true;
            }
        }
        return false;
    };
    // Checked before the document is opened, so edits given without an OUT fail at once instead of
    // being ignored by the listing.
    if (args.size() == 1 && std::any_of(invocation.sequence.begin(), invocation.sequence.end(), isEdit)) {
        throw UsageError("the edits need an OUT");
    }
    Document document(args[0], invocation.Password());
    HFTTable table = Docgraph();
    Bookmark root;
    Check(HFT_DOCGRAPH(table, PDDocGetBookmarkRoot)(document.get(), root.out()), "PDDocGetBookmarkRoot");
    if (args.size() == 1) {
        if (root.get() != nullptr) {
            Print(document.get(), root, 1);
        }
        return 0;
    }
    // Even an add with "-" needs the root, since the new item is made as its child.
    if (root.get() == nullptr) {
        throw ProbeError("the document has no outline");
    }
    // Each edit works on the tree the earlier ones left, and paths are resolved at that moment.
    // After removing "0", the item that was at "1" is found at "0".
    for (const zura::GivenOption& given : invocation.sequence) {
        const std::string& edit = given.name;
        size_t taken = 0;
        // Hands out the option's values one by one, so each call must be its own step in the right
        // order. Asking for more values than were given throws.
        auto value = [&]() -> const std::string& { return given.values.at(taken++); };
        if (!isEdit(given)) {
            continue;
        }
        if (edit == "add") {
            const std::string& path = value();
            const std::u16string title = Utf16(value());
            Bookmark made;
            if (path == "-") {
                Check(HFT_DOCGRAPH(table, PDBookmarkAddNewChild)(root.get(), title.c_str(),
                          static_cast<uint32_t>(title.size()), made.out()),
                    "PDBookmarkAddNewChild");
            } else {
                // The temporary bookmark from Find lives until the whole statement ends, so its
                // handle stays valid during the call.
                Check(HFT_DOCGRAPH(table, PDBookmarkAddNewSibling)(Find(root, path).get(), title.c_str(),
                          static_cast<uint32_t>(title.size()), made.out()),
                    "PDBookmarkAddNewSibling");
            }
        } else if (edit == "move" || edit == "move-under") {
            // Both paths are resolved before anything moves, so TO counts positions with the moved
            // item still in place. With A, B, C, moving "0" to "2" targets C and gives B, C, A.
            Bookmark moved = Find(root, value());
            const std::string& to = value();
            Bookmark target = to == "-" ? Bookmark() : Find(root, to);
            // For "-" the root's handle is borrowed and target stays empty, so root remains its
            // only owner and it is released once.
            PDBookmark targetHandle = to == "-" ? root.get() : target.get();
            if (edit == "move") {
                Check(HFT_DOCGRAPH(table, PDBookmarkMoveAfter)(targetHandle, moved.get()), "PDBookmarkMoveAfter");
            } else {
                Check(HFT_DOCGRAPH(table, PDBookmarkMoveUnder)(targetHandle, moved.get()), "PDBookmarkMoveUnder");
            }
        } else if (edit == "remove") {
            Check(HFT_DOCGRAPH(table, PDBookmarkRemove)(Find(root, value()).get()), "PDBookmarkRemove");
        } else if (edit == "expand" || edit == "collapse") {
            Bookmark item = Find(root, value());
            // The same test picks the entry and the name reported on failure, so both choices must
            // be changed together.
            Check(edit == "expand" ? HFT_DOCGRAPH(table, PDBookmarkExpand)(item.get())
                                   : HFT_DOCGRAPH(table, PDBookmarkCollapse)(item.get()),
                edit == "expand" ? "PDBookmarkExpand" : "PDBookmarkCollapse");
        }
    }
    // Reached only when every edit succeeded; an exception from any of them leaves the function
    // before OUT is written.
    SaveDocument(document.get(), args[1]);
    return 0;
}

} // namespace docprobe
