/*
 * Makes a program the desktop's handler for file extensions by editing the user's XDG files: a
 * .desktop entry, mimeapps.list, a MIME package and an icon. An extension is first mapped to a
 * MIME type, which is the key in all of these. Associate records the default it displaces inside
 * the program's own .desktop entry, and Remove reads it back from there, so no state beyond the
 * files is needed between runs. Files are read whole, changed as text through KeyFileValue and
 * SetKeyFileValue, and replaced by a rename. The application path must be set before Associate,
 * and SetIcon reaches the entry only once Associate has created it.
 */
#include "services/XdgAssociation.h"

#include "services/Xdg.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

// POSIX leaves the declaration of environ to the program; RunProgram passes it on so the child
// inherits the environment.
extern char** environ;

namespace xdg {
namespace {

// A missing file gives an empty text, which callers treat like a file without any entries.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Written beside the target and renamed over it.
bool WriteText(const std::string& path, const std::string& text)
{
    std::error_code error;
    // The error is not looked at here: without the folder the stream below cannot open, and the
    // flush check reports it.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    const std::string temporary = path + ".new";
    {
        // The inner block closes the stream before the rename, so the whole text has left the
        // stream when the new file takes the target's place.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        // Opening and writing errors stay in the stream's state, so this one check covers them as
        // well as the flush. The target is still untouched at this point.
        if (!out.flush()) {
            std::filesystem::remove(temporary, error);
            return false;
        }
    }
    std::filesystem::rename(temporary, path, error);
    return !error;
}

// A file that does not exist is no error for std::filesystem::remove, so removing twice still
// succeeds.
bool RemoveFile(const std::string& path)
{
    std::error_code error;
    std::filesystem::remove(path, error);
    return !error;
}

std::string Trim(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) {
        ++begin;
    }
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) {
        --end;
    }
    return text.substr(begin, end - begin);
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The entries of a ';'-separated list value.
std::vector<std::string> ListItems(const std::string& value)
{
    std::vector<std::string> items;
    std::istringstream in(value);
    for (std::string item; std::getline(in, item, ';');) {
        // Blank items are dropped, so the trailing ';' of a list adds nothing:
        // "a.desktop;;b.desktop;" gives two items.
        if (!Trim(item).empty()) {
            items.push_back(Trim(item));
        }
    }
    return items;
}

// Ends each item with ';', so {a, b} becomes "a;b;". No items give an empty text, which
// SetKeyFileValue takes as the order to drop the key.
std::string JoinList(const std::vector<std::string>& items)
{
    std::string value;
    for (const std::string& item : items) {
        value += item + ";";
    }
    return value;
}

// Dots are dropped wherever they stand, so ".PDF", "pdf" and "PDF" lead to the same MIME type.
std::string Lower(const std::string& extension)
{
    std::string lower;
    for (char c : extension) {
        if (c != '.') {
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return lower;
}

std::string MimeAppsList()
{
    return JoinPath(ConfigHome(), "mimeapps.list");
}

std::string MimeFolder()
{
    return JoinPath(DataHome(), "mime");
}

// The slash of a MIME type would start a subfolder, so "application/x-abc" is stored as
// packages/application-x-abc.xml.
std::string PackageFile(const std::string& mime)
{
    std::string name = mime;
    for (char& c : name) {
        if (c == '/') {
            c = '-';
        }
    }
    return JoinPath(MimeFolder(), "packages/" + name + ".xml");
}

// A Desktop Entry value: backslash, line breaks and tabs escaped.
std::string Escaped(const std::string& value)
{
    std::string out;
    for (char c : value) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out;
}

// An Exec argument: bare when it holds none of the characters the Desktop
// Entry format reserves (readers such as xdg-mime take the first word of a
// bare Exec as the program, and skip an entry whose program they cannot
// find); otherwise quoted, with those characters escaped inside the quotes.
std::string ExecArgument(const std::string& path)
{
    constexpr const char* kReserved = " \t\n\"'\\><~|&;$*?#()`";
    if (!path.empty() && path.find_first_of(kReserved) == std::string::npos) {
        std::string out;
        for (char c : path) {
            out += c;
            // A '%' starts a field code in Exec, so a literal one is doubled: /opt/50%/app becomes
            // /opt/50%%/app.
            if (c == '%') {
                out += '%';
            }
        }
        return Escaped(out);
    }
    std::string out = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            out += '\\';
        }
        if (c == '%') {
            out += '%';
        }
        out += c;
    }
    // Two layers of escaping apply, in this order: first the quoting of the argument, then the
    // escaping of the value as a string. A backslash in the path thus becomes two in the loop and
    // four in the file; a '$' ends up behind two backslashes.
    return Escaped(out + "\"");
}

// The two icons: a page with the product's mark, and the same page marked
// as a WWF document.
std::string IconSvg(int index)
{
    // Only index -103 selects the blue mark; any other index gets the red one.
    const char* colour = index == -103 ? "#2a7ab0" : "#c0392b";
    char text[512];
    // snprintf cuts the text at 511 characters, so a longer drawing needs a larger buffer.
    std::snprintf(text, sizeof text,
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" viewBox=\"0 0 64 64\">\n"
        "  <path d=\"M12 4h28l12 12v44H12z\" fill=\"#ffffff\" stroke=\"#555555\" stroke-width=\"2\"/>\n"
        "  <rect x=\"18\" y=\"36\" width=\"28\" height=\"16\" rx=\"3\" fill=\"%s\"/>\n"
        "</svg>\n",
        colour);
    return text;
}

// Our entry's record of the defaults it replaced: "TYPE:VALUE" items, the
// value the user's list had (its ';' written as ',').
constexpr const char* kReplacedKey = "X-Replaced-Defaults";

std::vector<std::string> ReplacedDefaults(const std::string& desktop)
{
    return ListItems(KeyFileValue(desktop, "Desktop Entry", kReplacedKey));
}

// Keeps at most one record per MIME type. For application/pdf and "a.desktop;b.desktop;" the item
// is "application/pdf:a.desktop,b.desktop"; the commas keep it in one piece when the whole record
// is later split at ';'.
void SetReplacedDefault(std::vector<std::string>& items, const std::string& mime, const std::string& value)
{
    std::string kept;
    for (const std::string& item : ListItems(value)) {
        kept += (kept.empty() ? "" : ",") + item;
    }
    items.erase(std::remove_if(items.begin(), items.end(),
                    [&](const std::string& item) { return item.rfind(mime + ":", 0) == 0; }),
        items.end());
    items.push_back(mime + ":" + kept);
}

// The list value kept for `mime` (';'-separated again), taken out of
// `items`; empty when none was kept.
std::string TakeReplacedDefault(std::vector<std::string>& items, const std::string& mime)
{
    std::string value;
    for (auto it = items.begin(); it != items.end(); ++it) {
        // A prefix test. The colon is part of it so that application/x-a does not match the record
        // of application/x-ab.
        if (it->rfind(mime + ":", 0) == 0) {
            std::string kept = it->substr(mime.size() + 1);
            std::replace(kept.begin(), kept.end(), ',', ';');
            value = kept.empty() ? std::string() : kept + ";";
            items.erase(it);
            break;
        }
    }
    return value;
}

// Runs a program found through PATH and waits for it. True only when it exits by itself with code
// 0; a program that cannot be started or is ended by a signal counts as failed.
bool RunProgram(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        // posix_spawnp wants non-const pointers; they point into `arguments`, which outlives the
        // call.
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return false;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        // A signal handled during the wait interrupts waitpid without the child having ended, so
        // the wait is taken up again.
        if (errno != EINTR) {
            return false;
        }
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

// Gives the first value of the key in the section. A missing section, a missing key and an empty
// value all give an empty text, so callers cannot tell them apart.
std::string KeyFileValue(const std::string& text, const std::string& section, const std::string& key)
{
    bool inSection = false;
    for (const std::string& raw : Lines(text)) {
        const std::string line = Trim(raw);
        if (!line.empty() && line.front() == '[') {
            // Any header line switches the state, so a key of the same name in another section,
            // such as a desktop action, is not picked up.
            inSection = line == "[" + section + "]";
            continue;
        }
        const size_t equals = line.find('=');
        if (inSection && equals != std::string::npos && Trim(line.substr(0, equals)) == key) {
            return Trim(line.substr(equals + 1));
        }
    }
    return {};
}

// Sets a key while leaving the other lines as they are; an empty value removes the key. Example:
// setting y=2 in A of "[A]", "x=1", "", "[B]" reaches "[B]" with y still unwritten, steps back
// over the blank line and gives "[A]", "x=1", "y=2", "", "[B]".
std::string SetKeyFileValue(const std::string& text, const std::string& section, const std::string& key,
    const std::string& value)
{
    std::vector<std::string> out;
    bool inSection = false;
    bool sectionSeen = false;
    bool written = false;
    // At the end of a section the new line goes before its trailing blank
    // lines.
    auto writeHere = [&] {
        if (!written && !value.empty()) {
            auto at = out.end();
            while (at != out.begin() && Trim(*(at - 1)).empty()) {
                --at;
            }
            out.insert(at, key + "=" + value);
        }
        // Set even when an empty value wrote nothing. From here on further lines with the same key
        // are only dropped, so duplicates shrink to one.
        written = true;
    };
    for (const std::string& raw : Lines(text)) {
        const std::string line = Trim(raw);
        if (!line.empty() && line.front() == '[') {
            // The next header ends the section, so this is the last chance to add a key that was
            // not found in it.
            if (inSection) {
                writeHere();
            }
            inSection = line == "[" + section + "]";
            sectionSeen = sectionSeen || inSection;
            out.push_back(raw);
            continue;
        }
        const size_t equals = line.find('=');
        if (inSection && equals != std::string::npos && Trim(line.substr(0, equals)) == key) {
            writeHere();
            continue;
        }
        out.push_back(raw);
    }
    // The section may run to the end of the text, where no header follows to trigger the write.
    if (inSection) {
        writeHere();
    }
    if (!sectionSeen && !value.empty()) {
        if (!out.empty() && !Trim(out.back()).empty()) {
            out.push_back("");
        }
        out.push_back("[" + section + "]");
        out.push_back(key + "=" + value);
    }
    std::string result;
    for (const std::string& line : out) {
        result += line + "\n";
    }
    return result;
}

// Letters and digits are kept in lower case and any other byte becomes '-': "My Viewer 2" gives
// my-viewer-2.desktop. The loop reads the member, since the parameter has been moved from.
Association::Association(std::string programName) : programName_(std::move(programName))
{
    std::string id;
    for (char c : programName_) {
        id += std::isalnum(static_cast<unsigned char>(c))
            ? static_cast<char>(std::tolower(static_cast<unsigned char>(c)))
            : '-';
    }
    desktopId_ = (id.empty() ? std::string("program") : id) + ".desktop";
}

std::string Association::MimeTypeOf(const std::string& extension)
{
    const std::string lower = Lower(extension);
    return lower == "pdf" ? "application/pdf" : "application/x-" + lower;
}

std::string Association::DesktopFile() const
{
    return JoinPath(DataHome(), "applications/" + desktopId_);
}

std::string Association::IconName() const
{
    // Cuts off ".desktop", the 8 characters the constructor appended, so icon and entry share one
    // base name.
    return desktopId_.substr(0, desktopId_.size() - 8);
}

bool Association::IsAssociated(const std::string& extension) const
{
    const std::string mime = MimeTypeOf(extension);
    const std::vector<std::string> defaults =
        ListItems(KeyFileValue(ReadText(MimeAppsList()), "Default Applications", mime));
    // Only the first default counts, as further items are fallbacks. The entry must also exist on
    // disk, because a list can still name a .desktop file that was deleted.
    return !defaults.empty() && defaults.front() == desktopId_ && std::filesystem::exists(DesktopFile());
}

bool Association::Associate(const std::string& extension)
{
    const std::string mime = MimeTypeOf(extension);
    // The .desktop file keeps the MIME types it already handles.
    std::string desktop = ReadText(DesktopFile());
    std::vector<std::string> types = ListItems(KeyFileValue(desktop, "Desktop Entry", "MimeType"));
    if (std::find(types.begin(), types.end(), mime) == types.end()) {
        types.push_back(mime);
    }
    // The .desktop file is rebuilt from scratch below, so the icon set by an earlier SetIcon has
    // to be carried over like the MIME types and the replaced defaults.
    const std::string icon = KeyFileValue(desktop, "Desktop Entry", "Icon");
    // The user's default this one replaces is kept in our entry, to be put
    // back when the association is removed (never our own entry).
    std::string list = ReadText(MimeAppsList());
    std::vector<std::string> replaced = ReplacedDefaults(desktop);
    const std::string previous = KeyFileValue(list, "Default Applications", mime);
    const std::vector<std::string> previousItems = ListItems(previous);
    // When ours is already first, an earlier record stays as it is, so associating twice does not
    // lose the handler from before the first time.
    if (!previousItems.empty() && previousItems.front() != desktopId_) {
        SetReplacedDefault(replaced, mime, previous);
    }
    desktop = "[Desktop Entry]\nType=Application\nName=" + Escaped(programName_)
        + "\nExec=" + ExecArgument(applicationPath_) + " %F\n" + (icon.empty() ? "" : "Icon=" + icon + "\n")
        + "MimeType=" + JoinList(types) + "\nTerminal=false\nCategories=Office;Viewer;\n"
        + (replaced.empty() ? "" : std::string(kReplacedKey) + "=" + JoinList(replaced) + "\n");
    // The entry is written before mimeapps.list, so the list is not made to name a .desktop file
    // that could not be written.
    if (!WriteText(DesktopFile(), desktop)) {
        return false;
    }
    // application/pdf is a registered type that MIME databases know already; the application/x-
    // types formed by MimeTypeOf need a package that ties them to their file pattern.
    if (mime != "application/pdf") {
        const std::string package = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                    "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                                    "  <mime-type type=\""
            + mime + "\">\n    <comment>" + programName_ + " document</comment>\n    <glob pattern=\"*."
            + Lower(extension) + "\"/>\n  </mime-type>\n</mime-info>\n";
        if (!WriteText(PackageFile(mime), package)) {
            return false;
        }
        // The result is not passed on, so the association is still written when the database
        // update fails.
        Apply();
    }
    list = SetKeyFileValue(list, "Default Applications", mime, desktopId_ + ";");
    std::vector<std::string> added = ListItems(KeyFileValue(list, "Added Associations", mime));
    // Ours goes to the front when it is new; if already listed, its place is kept.
    if (std::find(added.begin(), added.end(), desktopId_) == added.end()) {
        added.insert(added.begin(), desktopId_);
    }
    list = SetKeyFileValue(list, "Added Associations", mime, JoinList(added));
    return WriteText(MimeAppsList(), list);
}

// Undoes Associate for one extension. The steps after the list is read run even when an earlier
// one failed, and the result is true only if all succeeded. The MIME database is not rebuilt here;
// that takes a call of Apply.
bool Association::Remove(const std::string& extension)
{
    const std::string mime = MimeTypeOf(extension);
    std::string desktop = ReadText(DesktopFile());
    std::vector<std::string> replaced = ReplacedDefaults(desktop);
    // Taking the record also removes it from `replaced`, so it is gone from the entry even when it
    // is not put back.
    const std::string previous = TakeReplacedDefault(replaced, mime);
    std::string list = ReadText(MimeAppsList());
    // While ours is still the default, the default it replaced comes back;
    // a handler the user chose since is left alone.
    std::vector<std::string> defaults = ListItems(KeyFileValue(list, "Default Applications", mime));
    // Has to be worked out before the loop below strips our id from the list.
    const bool oursFirst = !defaults.empty() && defaults.front() == desktopId_;
    for (const char* section : {"Default Applications", "Added Associations"}) {
        std::vector<std::string> items = ListItems(KeyFileValue(list, section, mime));
        items.erase(std::remove(items.begin(), items.end(), desktopId_), items.end());
        list = SetKeyFileValue(list, section, mime, JoinList(items));
    }
    // With "my-viewer.desktop;" as the default and "other.desktop" on record, the loop has dropped
    // the key and this writes "other.desktop;" in its place.
    if (oursFirst && !previous.empty()) {
        list = SetKeyFileValue(list, "Default Applications", mime, previous);
    }
    bool done = WriteText(MimeAppsList(), list);
    desktop = SetKeyFileValue(desktop, "Desktop Entry", kReplacedKey, JoinList(replaced));
    // The .desktop file goes with the last MIME type it handles.
    std::vector<std::string> types = ListItems(KeyFileValue(desktop, "Desktop Entry", "MimeType"));
    types.erase(std::remove(types.begin(), types.end(), mime), types.end());
    if (types.empty()) {
        // The call stands left of `&& done` so that it runs even after a failure; the other order
        // would skip it.
        done = RemoveFile(DesktopFile()) && done;
        done = RemoveFile(JoinPath(DataHome(), "icons/hicolor/scalable/apps/" + IconName() + ".svg")) && done;
    } else {
        done = WriteText(DesktopFile(), SetKeyFileValue(desktop, "Desktop Entry", "MimeType", JoinList(types))) && done;
    }
    if (mime != "application/pdf") {
        done = RemoveFile(PackageFile(mime)) && done;
    }
    return done;
}

bool Association::Apply()
{
    const std::string folder = MimeFolder();
    // Without a packages folder there is nothing to build from, which counts as success and spares
    // starting the tool.
    if (!std::filesystem::exists(JoinPath(folder, "packages"))) {
        return true;
    }
    return RunProgram({"update-mime-database", folder});
}

bool Association::SetIcon(const std::string& path, int index)
{
    const std::string icon = JoinPath(DataHome(), "icons/hicolor/scalable/apps/" + IconName() + ".svg");
    if (!WriteText(icon, IconSvg(index))) {
        return false;
    }
    const std::string desktop = ReadText(DesktopFile());
    // Before the first Associate there is no entry to change. The icon file is then installed on
    // its own, and the Icon key needs another call after Associate.
    if (desktop.empty()) {
        return true;
    }
    return WriteText(DesktopFile(), SetKeyFileValue(desktop, "Desktop Entry", "Icon", IconName()));
}

} // namespace xdg
