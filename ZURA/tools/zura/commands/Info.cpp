// zura info FILE [--json | --fonts]: pages, version, metadata, encryption,
// attachments, form fields and signatures.
#include "../Commands.h"

#include <iostream>

namespace zura {

namespace {

// Makes a JSON string with its quotes. Bytes from 0x80 up are copied unchanged, so UTF-8 text
// stays UTF-8.
std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // The cast matters where char is signed: a byte such as 0xC3 would be negative, pass
            // as less than 0x20 and be escaped wrongly.
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out + '"';
}

// Turns the kind number into the cipher's name. Negative numbers and those from 5 up give unknown;
// the bound must grow with the table.
const char* EncryptionName(int32_t kind)
{
    static const char* const names[] = {"RC4", "RC4", "AES", "AES", "AES"};
    return kind >= 0 && kind < 5 ? names[kind] : "unknown";
}

// The facts are all read before anything is printed, so a file that fails while they are read
// leaves no half-written JSON or text. Only the font list is read later, after the rest is out.
int Run(const Invocation& invocation)
{
    const docprobe::Document document = OpenInput(invocation);
    const docprobe::DocumentFacts facts = docprobe::ReadFacts(document);
    const auto attachments = docprobe::ListAttachments(document.get());
    const int32_t fields = docprobe::CountFields(document.get());
    const auto signatures = docprobe::ReadSignatures(document.get());
    if (invocation.Has("json")) {
        if (invocation.Has("fonts")) {
            throw UsageError("--fonts is for the text form, not --json");
        }
        std::cout << "{\n  \"file\": " << Quoted(invocation.arguments[0]) << ",\n  \"pages\": " << facts.pages
                  << ",\n  \"version\": " << Quoted(facts.version) << ",\n  \"encryption\": ";
        // A kind alone does not count as encryption: with 0 bits the document is reported as not
        // encrypted. The text form below makes the same test, and the two must agree.
        if (facts.encryption && facts.encryption->second > 0) {
            std::cout << "{\"method\": " << Quoted(EncryptionName(facts.encryption->first))
                      << ", \"bits\": " << facts.encryption->second << '}';
        } else {
            std::cout << "null";
        }
        std::cout << ",\n  \"metadata\": {";
        for (size_t i = 0; i < facts.metadata.size(); ++i) {
            std::cout << (i ? ", " : "") << Quoted(facts.metadata[i].first) << ": " << Quoted(facts.metadata[i].second);
        }
        std::cout << "},\n  \"attachments\": [";
        for (size_t i = 0; i < attachments.size(); ++i) {
            // The size is printed as it comes, so a negative one stays a negative number in the
            // JSON, where the text form says that the size is unknown.
            std::cout << (i ? ", " : "") << "{\"name\": " << Quoted(attachments[i].first)
                      << ", \"size\": " << attachments[i].second << '}';
        }
        std::cout << "],\n  \"fields\": " << fields << ",\n  \"signatures\": [";
        for (size_t i = 0; i < signatures.size(); ++i) {
            // Only the sign of valid is used: a negative value prints false, 0 and up print true.
            // The output does not tell values from 0 up apart.
            std::cout << (i ? ", " : "") << "{\"name\": " << Quoted(signatures[i].name)
                      << ", \"signed\": " << (signatures[i].valid >= 0 ? "true" : "false") << '}';
        }
        std::cout << "]\n}\n";
        return kExitDone;
    }
    std::cout << "File:         " << invocation.arguments[0] << "\nPages:        " << facts.pages
              << "\nPDF version:  " << facts.version << '\n';
    for (const auto& [key, value] : facts.metadata) {
        // Values start after 14 columns, as in the fixed lines above: Title is 5 long, and the
        // colon and 8 spaces fill the rest. A key of 13 or more gets a single space and pushes its
        // value to the right.
        std::cout << key << ':' << std::string(key.size() < 13 ? 13 - key.size() : 1, ' ') << value << '\n';
    }
    std::cout << "Encrypted:    ";
    if (facts.encryption && facts.encryption->second > 0) {
        std::cout << "yes (" << EncryptionName(facts.encryption->first) << ' ' << facts.encryption->second << "-bit)\n";
    } else {
        std::cout << "no\n";
    }
    std::cout << "Attachments:  " << attachments.size() << '\n';
    for (const auto& [name, size] : attachments) {
        std::cout << "  " << name << " (" << (size >= 0 ? std::to_string(size) + " bytes" : "size unknown") << ")\n";
    }
    std::cout << "Form fields:  " << fields << "\nSignatures:   " << signatures.size() << '\n';
    if (invocation.Has("fonts")) {
        // Every page's content is read for them: asked for, not by default.
        std::cout << "Fonts (type, name, embedded):\n" << std::flush;
        RunVerb(invocation, "fonts", {invocation.arguments[0]});
    }
    return kExitDone;
}

} // namespace

const CommandSpec kInfoCommand{"info", "FILE [--json | --fonts]",
    "Show a PDF's pages, version, metadata, encryption, attachments, form fields and signatures.",
    {{"json", 0, nullptr, "print the facts as JSON"},
        {"fonts", 0, nullptr, "list the fonts the pages use (reads every page)"}},
    1, 1, Run};

} // namespace zura
