// Run when a document is created or opened, in the document's own script
// context. Scripts see the language's own objects only; nothing is defined
// here yet.
