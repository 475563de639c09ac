/*
 * Gathers the objects and links of one line, joining each newcomer to the last entry where it
 * continues it, so that words of one look form a single run.
 */
#include "folioin/EBookLayout.h"

namespace EBook {

namespace {

bool SameLook(const EBookText& a, const EBookText& b)
{
    return a.size == b.size && a.family == b.family && a.format == b.format && a.style == b.style
        && a.colour == b.colour;
}

bool SameTarget(const EBookLink& a, const EBookLink& b)
{
    return a.type == 1 ? a.page == b.page : a.uri == b.uri;
}

} // namespace

void EBookPageLine::AddObject(const std::shared_ptr<EBookObject>& object)
{
    if (object->type == 1 && !objects.empty() && objects.back()->type == 1) {
        auto& previous = static_cast<EBookText&>(*objects.back());
        const auto& next = static_cast<const EBookText&>(*object);
        // Position is not compared; the joined run keeps that of its first word.
        if (SameLook(previous, next)) {
            previous.text += next.text;
            return;
        }
    }
    objects.push_back(object);
}

void EBookPageLine::AddLink(const std::shared_ptr<EBookLink>& link)
{
    if (link->owner == 1 && !links.empty()) {
        EBookLink& previous = *links.back();
        // Ranges 0 to 5 and 5 to 9 with one target become 0 to 9, while a gap keeps them apart.
        if (previous.owner == 1 && previous.type == link->type && previous.end == link->start
            && SameTarget(previous, *link)) {
            previous.end = link->end;
            return;
        }
    }
    links.push_back(link);
}

} // namespace EBook
