# The office bridge: drives one private headless LibreOffice over its UNO
# pipe connection for the office-automation layer. It reads one request a
# line on standard input and answers one line on standard output:
#   request:  OPERATION<TAB>ARG...
#   answer:   "ok"<TAB>VALUE...   or   "err"<TAB>MESSAGE
# Fields are escaped ("\\" -> "\\\\", tab -> "\\t", line feed -> "\\n").
# Documents are named by the handles the bridge hands out. Positions in a
# document count characters over its body: each top-level paragraph counts
# its text and one character for its end, each top-level table one.
#
#   office_bridge.py PIPE-NAME SECONDS
# connects to the office listening on the named pipe, retrying for at most
# SECONDS, and then writes "ready".
import os
import re
import sys
import time

import uno
from com.sun.star.beans import PropertyValue
from com.sun.star.connection import NoConnectException
from com.sun.star.style.BreakType import PAGE_BEFORE
from com.sun.star.text.ControlCharacter import PARAGRAPH_BREAK


def escape(text):
    return str(text).replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


def unescape(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            n = text[i + 1]
            out.append({"t": "\t", "n": "\n"}.get(n, n))
            i += 2
            continue
        out.append(c)
        i += 1
    return "".join(out)


def props(**values):
    result = []
    for name, value in values.items():
        p = PropertyValue()
        p.Name, p.Value = name, value
        result.append(p)
    return tuple(result)


class Failure(Exception):
    pass


# Word's file formats and the filters that store them.
SAVE_FILTERS = {0: "MS Word 97", 16: "MS Word 2007 XML"}
# The spreadsheet formats of SaveAs: the Open XML workbook and Excel 97-2003.
SHEET_SAVE_FILTERS = {51: "Calc MS Excel 2007 XML", -4143: "MS Excel 97"}
HUNDREDTHS_MM_PER_POINT = 2540.0 / 72.0


# Blanks between two tags, and the tag before them.
LAYOUT_BLANKS = re.compile(r"(<[^<>]*>)(\s+)(?=<)")
# Elements whose content is text, blanks included.
TEXT_ELEMENTS = re.compile(r"<(w:t|w:instrText|w:delText)(\s[^<>]*)?>$")


def keep_text_blanks(match):
    tag = match.group(1)
    return match.group(0) if TEXT_ELEMENTS.match(tag) else tag


class Bridge:
    def __init__(self, context):
        self.context = context
        smgr = context.ServiceManager
        self.desktop = smgr.createInstanceWithContext("com.sun.star.frame.Desktop", context)
        self.documents = []  # [handle, component, full name], in opening order
        self.next_handle = 1
        self.untitled = 0
        # The bridge's own folder, private to its office, holds the copies
        # of the files it opens (below).
        self.scratch = os.path.dirname(os.path.abspath(__file__))
        # The body's elements of each document (elements(), below).
        self.cache = {}

    # -- documents ---------------------------------------------------------

    def add_document(self, component, name):
        handle = self.next_handle
        self.next_handle += 1
        self.documents.append([handle, component, name])
        return handle

    def entry(self, handle):
        for item in self.documents:
            if item[0] == int(handle):
                return item
        raise Failure("no such document")

    def doc(self, handle):
        return self.entry(handle)[1]

    def op_count(self):
        return [len(self.documents)]

    def op_item(self, index):
        index = int(index)
        if index < 1 or index > len(self.documents):
            raise Failure("index out of range")
        return [self.documents[index - 1][0]]

    def op_open(self, path, visible):
        opened = self.without_layout_blanks(path)
        try:
            component = self.desktop.loadComponentFromURL(
                uno.systemPathToFileUrl(opened), "_blank", 0,
                props(Hidden=visible != "1", FilterName="MS Word 2003 XML"))
        finally:
            if opened != path:
                os.remove(opened)
        if component is None or not hasattr(component, "getText"):
            if component is not None:
                component.close(True)
            raise Failure("the file could not be opened")
        return [self.add_document(component, path)]

    def without_layout_blanks(self, path):
        """Word reads text only inside its text elements; LibreOffice's
        import also keeps the line feeds between elements of a document
        that preserves space, as blanks between runs. A copy without them
        is what the office opens; other files are opened as they are."""
        with open(path, "rb") as source:
            data = source.read()
        for encoding, bom in (("utf-16", b"\xff\xfe"), ("utf-16", b"\xfe\xff"), ("utf-8-sig", b"\xef\xbb\xbf")):
            if data.startswith(bom):
                break
        else:
            encoding = "utf-8"
        try:
            text = data.decode(encoding)
        except UnicodeDecodeError:
            return path
        if "<w:wordDocument" not in text:
            return path
        cleaned = LAYOUT_BLANKS.sub(keep_text_blanks, text)
        copy = os.path.join(self.scratch, "open%d.xml" % self.next_handle)
        with open(copy, "wb") as target:
            target.write(cleaned.encode("utf-16") if encoding == "utf-16" else cleaned.encode("utf-8"))
        return copy

    def op_add(self, template):
        if template:
            url = uno.systemPathToFileUrl(template)
            component = self.desktop.loadComponentFromURL(url, "_blank", 0, props(Hidden=True, AsTemplate=True))
        else:
            component = self.desktop.loadComponentFromURL("private:factory/swriter", "_blank", 0,
                                                          props(Hidden=True))
        if component is None:
            raise Failure("no document was made")
        self.untitled += 1
        return [self.add_document(component, "Document%d" % self.untitled)]

    def op_fullname(self, handle):
        return [self.entry(handle)[2]]

    def op_repaginate(self, handle):
        self.doc(handle).refresh()
        return []

    def op_save(self, handle, path, file_format):
        fmt = int(file_format)
        if fmt not in SAVE_FILTERS:
            raise Failure("unknown file format")
        document = self.doc(handle)
        document.storeToURL(uno.systemPathToFileUrl(path), props(FilterName=SAVE_FILTERS[fmt], Overwrite=True))
        return []

    def op_close(self, handle):
        item = self.entry(handle)
        self.documents.remove(item)
        self.cache.pop(id(item[1]), None)
        try:
            item[1].close(True)
        except Exception:
            item[1].dispose()
        return []

    # -- the body as paragraphs, tables and sections -----------------------

    def elements(self, document):
        """(element, is paragraph, length, starts a page style) of each
        top-level element. Every element costs a few calls into the office,
        so the list is kept, and after a change only what follows the last
        unchanged paragraph is read again."""
        key = id(document)
        kept, complete = self.cache.get(key, ([], False))
        if complete:
            return kept
        last = len(kept) - 1
        while last >= 0 and not kept[last][1]:
            last -= 1
        text = document.getText()
        if last < 0:
            kept, enumeration = [], text.createEnumeration()
        else:
            cursor = text.createTextCursorByRange(kept[last][0].getStart())
            cursor.gotoEnd(True)
            kept, enumeration = kept[:last], cursor.createEnumeration()
        while enumeration.hasMoreElements():
            element = enumeration.nextElement()
            # Tables, the other elements of a body, have no text of their own.
            try:
                length, is_paragraph = len(element.getString()) + 1, True
            except AttributeError:
                length, is_paragraph = 1, False
            try:
                starts = bool(element.getPropertyValue("PageDescName"))
            except Exception:
                starts = False
            kept.append((element, is_paragraph, length, starts))
        self.cache[key] = (kept, True)
        return kept

    def changed(self, document, index):
        """The elements from index on may have changed."""
        key = id(document)
        kept, _ = self.cache.get(key, ([], False))
        self.cache[key] = (kept[:max(0, index)], False)

    def index_at(self, document, position):
        for index, span in enumerate(self.spans(document)):
            if span[2] <= position < span[3]:
                return index
        return len(self.spans(document))

    def spans(self, document):
        """(element, is paragraph, start, end) of each top-level element."""
        result, position = [], 0
        for element, is_paragraph, length, _ in self.elements(document):
            result.append((element, is_paragraph, position, position + length))
            position += length
        return result

    def paragraphs(self, document):
        return [s for s in self.spans(document) if s[1]]

    def paragraph(self, document, index):
        paragraphs = self.paragraphs(document)
        index = int(index)
        if index < 1 or index > len(paragraphs):
            raise Failure("index out of range")
        return paragraphs[index - 1]

    def sections(self, document):
        # A section begins at the first element and at every element that
        # starts a page style of its own.
        result = []
        for span, element in zip(self.spans(document), self.elements(document)):
            if not result or element[3]:
                result.append(span)
        return result

    def page_of(self, document, element):
        name = element.getPropertyValue("PageStyleName")
        style = document.getStyleFamilies().getByName("PageStyles").getByName(name)
        return {key: style.getPropertyValue(key)
                for key in ("Width", "Height", "LeftMargin", "RightMargin", "TopMargin", "BottomMargin",
                            "IsLandscape")}

    def op_para_count(self, handle):
        return [len(self.paragraphs(self.doc(handle)))]

    def op_para_span(self, handle, index):
        span = self.paragraph(self.doc(handle), index)
        return [span[2], span[3]]

    def op_para_set(self, handle, index, name, value):
        element = self.paragraph(self.doc(handle), index)[0]
        if name == "Alignment":
            # Word's left (0), centre (1), right (2), justified (3).
            element.setPropertyValue("ParaAdjust", {0: 0, 1: 3, 2: 1, 3: 2}.get(int(value), 0))
        elif name == "SpaceBefore":
            element.setPropertyValue("ParaTopMargin", int(round(float(value) * HUNDREDTHS_MM_PER_POINT)))
        elif name == "LineSpacingRule":
            spacing = element.getPropertyValue("ParaLineSpacing")
            # Word's rule 4 is "exactly"; LibreOffice's fixed mode is 3.
            spacing.Mode = 3 if int(value) == 4 else 0
            element.setPropertyValue("ParaLineSpacing", spacing)
        elif name == "LineSpacing":
            spacing = element.getPropertyValue("ParaLineSpacing")
            spacing.Mode = 3
            spacing.Height = max(1, int(round(float(value) * HUNDREDTHS_MM_PER_POINT)))
            element.setPropertyValue("ParaLineSpacing", spacing)
        else:
            raise Failure("unknown paragraph setting")
        return []

    def op_sect_count(self, handle):
        return [len(self.sections(self.doc(handle)))]

    def op_sect_span(self, handle, index):
        document = self.doc(handle)
        sections = self.sections(document)
        index = int(index)
        if index < 1 or index > len(sections):
            raise Failure("index out of range")
        end = sections[index][2] if index < len(sections) else self.spans(document)[-1][3]
        return [sections[index - 1][2], end]

    def op_sect_page(self, handle, index):
        document = self.doc(handle)
        index = int(index)
        if index == 1:
            # The first section's page is the first element's: a document
            # just opened need not be read further.
            enumeration = document.getText().createEnumeration()
            if not enumeration.hasMoreElements():
                raise Failure("an empty body")
            page = self.page_of(document, enumeration.nextElement())
        else:
            sections = self.sections(document)
            if index < 1 or index > len(sections):
                raise Failure("index out of range")
            page = self.page_of(document, sections[index - 1][0])
        return ["%.4f" % (page["Width"] / HUNDREDTHS_MM_PER_POINT),
                "%.4f" % (page["Height"] / HUNDREDTHS_MM_PER_POINT)]

    # -- ranges ------------------------------------------------------------

    def locate(self, document, position):
        """The span holding position, and the offset in it."""
        for span in self.spans(document):
            if span[2] <= position < span[3]:
                return span, position - span[2]
        raise Failure("position out of range")

    def op_range_delete(self, handle, start, end):
        document = self.doc(handle)
        start, end = int(start), int(end)
        spans = self.spans(document)
        self.changed(document, self.index_at(document, start))
        # From the end backwards, so that the positions before stay valid.
        for index in reversed(range(len(spans))):
            element, is_paragraph, first, last = spans[index]
            if last <= start or first >= end or not is_paragraph:
                continue
            following = spans[index + 1] if index + 1 < len(spans) else None
            self.delete_in_paragraph(document, element, following, max(start, first) - first,
                                     min(end, last) - first)
        return []

    def delete_in_paragraph(self, document, element, following, begin, stop):
        text = document.getText()
        length = len(element.getString())
        if stop > length:
            # The paragraph's end is part of the range: an empty paragraph
            # goes, unless it is the body's last one.
            if begin == 0 and length == 0 and following is not None and following[1]:
                self.remove_empty_paragraph(document, element, following[0])
                return
            stop = length
        if stop > begin:
            cursor = text.createTextCursorByRange(element.getStart())
            cursor.goRight(begin, False)
            cursor.goRight(stop - begin, True)
            cursor.setString("")

    def remove_empty_paragraph(self, document, element, following):
        # A page style that starts at the paragraph moves on to the next one.
        style = element.getPropertyValue("PageDescName")
        if style and not following.getPropertyValue("PageDescName"):
            following.setPropertyValue("PageDescName", style)
        cursor = document.getText().createTextCursorByRange(element.getStart())
        cursor.goRight(1, True)
        cursor.setString("")

    def op_range_para_after(self, handle, start, end):
        document = self.doc(handle)
        position = max(int(start), int(end) - 1)
        span, _ = self.locate(document, position)
        self.changed(document, self.index_at(document, position))
        document.getText().insertControlCharacter(span[0].getEnd(), PARAGRAPH_BREAK, False)
        return []

    def op_range_break(self, handle, start, end, kind):
        # A section break that starts on the next page: a page style of its
        # own, copied from the one in use, on the paragraph that follows the
        # range; an empty last paragraph at the range takes it itself, as
        # Word's break replaces the range.
        document = self.doc(handle)
        spans = self.spans(document)
        span, _ = self.locate(document, int(start))
        page = self.page_of(document, span[0])
        styles = document.getStyleFamilies().getByName("PageStyles")
        name = "Section%d" % (len(self.sections(document)) + 1)
        while styles.hasByName(name):
            name += "+"
        style = document.createInstance("com.sun.star.style.PageStyle")
        styles.insertByName(name, style)
        for key, value in page.items():
            style.setPropertyValue(key, value)
        target = span[0]
        self.changed(document, self.index_at(document, int(start)))
        if not (span[1] and span[2] == spans[-1][2] and target.getString() == ""):
            document.getText().insertControlCharacter(span[0].getEnd(), PARAGRAPH_BREAK, False)
            target = self.locate(document, span[3])[0][0]
        target.setPropertyValue("PageDescName", name)
        self.changed(document, self.index_at(document, int(start)))
        return []

    def op_range_insert_file(self, handle, start, end, path):
        # The file's body goes in at the paragraph of the range's start. An
        # empty paragraph there gives way to the file's first paragraph,
        # which starts the page the empty one would have started. Page
        # styles the file starts further on become page breaks, so that the
        # document gains no section from the file.
        document = self.doc(handle)
        span, offset = self.locate(document, int(start))
        if not span[1]:
            raise Failure("a file goes into a paragraph")
        was_empty = span[0].getString() == ""
        count = len(self.spans(document))
        cursor = document.getText().createTextCursorByRange(span[0].getStart())
        cursor.goRight(offset, False)
        first = self.index_at(document, int(start))
        self.changed(document, first)
        cursor.insertDocumentFromURL(uno.systemPathToFileUrl(path), ())
        self.changed(document, first)
        spans = self.spans(document)
        added = len(spans) - count
        index = next(i for i, s in enumerate(spans) if s[2] == span[2])
        if not was_empty or added <= 0 or index + 1 >= len(spans):
            return []
        target, following = spans[index], spans[index + 1]
        for inserted in spans[index + 1:index + 1 + added]:
            if inserted[1] and inserted[0].getPropertyValue("PageDescName"):
                inserted[0].setPropertyValue("PageDescName", "")
                if inserted is not following:
                    inserted[0].setPropertyValue("BreakType", PAGE_BEFORE)
        if target[0].getString() == "" and following[1]:
            self.remove_empty_paragraph(document, target[0], following[0])
        self.changed(document, index)
        return []

    # -- spreadsheets ------------------------------------------------------

    def op_xl_openxml(self, path):
        component = self.desktop.loadComponentFromURL(
            uno.systemPathToFileUrl(path), "_blank", 0, props(Hidden=True, FilterName="MS Excel 2003 XML"))
        if component is None or not hasattr(component, "getSheets"):
            if component is not None:
                component.close(True)
            raise Failure("the workbook could not be opened")
        return [self.add_document(component, path)]

    def op_xl_saveas(self, handle, path, file_format):
        fmt = int(file_format)
        if fmt not in SHEET_SAVE_FILTERS:
            raise Failure("unknown file format")
        self.doc(handle).storeToURL(uno.systemPathToFileUrl(path),
                                    props(FilterName=SHEET_SAVE_FILTERS[fmt], Overwrite=True))
        return []

    def op_xl_windows(self):
        """Documents the user can see: the office of a conversion opens
        every document hidden."""
        shown = 0
        for item in self.documents:
            try:
                if item[1].getCurrentController().getFrame().getContainerWindow().isVisible():
                    shown += 1
            except Exception:
                pass  # a document without a window is not shown
        return [shown]

    # -- application -------------------------------------------------------

    def op_version(self):
        return ["12"]

    def op_quit(self):
        for item in list(self.documents):
            self.op_close(item[0])
        try:
            self.desktop.terminate()
        except Exception:
            pass  # the office goes away while it answers
        return []

    def run(self, line):
        fields = [unescape(f) for f in line.rstrip("\n").split("\t")]
        method = getattr(self, "op_" + fields[0], None)
        if method is None:
            raise Failure("unknown operation")
        return method(*fields[1:])


def connect(pipe, seconds):
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    deadline = time.monotonic() + seconds
    while True:
        try:
            return resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
        except NoConnectException:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.1)


def main():
    out = sys.stdout
    try:
        bridge = Bridge(connect(sys.argv[1], float(sys.argv[2])))
    except Exception as error:
        out.write("err\t%s\n" % escape(error))
        out.flush()
        return 1
    out.write("ready\n")
    out.flush()
    for line in sys.stdin:
        try:
            answer = "ok" + "".join("\t" + escape(v) for v in bridge.run(line))
        except Exception as error:
            answer = "err\t" + escape(type(error).__name__ + ": " + str(error))
        out.write(answer + "\n")
        out.flush()
        if line.startswith("quit"):
            break
    return 0


if __name__ == "__main__":
    sys.exit(main())
