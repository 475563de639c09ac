// Core::Tree: a tree of values whose nodes own their children. The action
// chains of a trigger and the outline hierarchy are kept this way; undoable
// edits unlink a node (taking ownership of it) and link it again elsewhere.
#pragma once

#include <utility>

namespace Core {

template <class T>
class Tree {
public:
    class Node {
    public:
        explicit Node(T value) : value(std::move(value)) {}
        ~Node()
        {
            Unlink();
            while (firstChild)
                delete firstChild; // the child unlinks itself first
        }
        Node(const Node&) = delete;
        Node& operator=(const Node&) = delete;

        // Detaches the node from its parent and siblings; its children stay.
        void Unlink()
        {
            if (previous)
                previous->next = next;
            else if (parent)
                parent->firstChild = next;
            if (next)
                next->previous = previous;
            else if (parent)
                parent->lastChild = previous;
            parent = next = previous = nullptr;
        }

        // Links an unlinked node under newParent right after after (first
        // child when after is null). The parent owns it from then on.
        void LinkUnder(Node* newParent, Node* after)
        {
            parent = newParent;
            previous = after;
            next = after ? after->next : newParent->firstChild;
            if (next)
                next->previous = this;
            else
                newParent->lastChild = this;
            if (after)
                after->next = this;
            else
                newParent->firstChild = this;
        }

        Node* parent = nullptr;
        Node* next = nullptr;
        Node* previous = nullptr;
        Node* firstChild = nullptr;
        Node* lastChild = nullptr;
        T value;
    };

    explicit Tree(T rootValue = T()) : root_(std::move(rootValue)) {}

    Node& GetRoot() { return root_; }
    const Node& GetRoot() const { return root_; }

private:
    Node root_;
};

} // namespace Core
