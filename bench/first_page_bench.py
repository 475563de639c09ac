#!/usr/bin/python3
"""Times the first page of many real files, one process per file, against
mutool draw (and, with --words, every page's words against pdftotext).

  bench/first_page_bench.py ZURA [--limit N] [--words] [--dpi N]

ZURA is the zura program to time (best a release build's). The files are
Debian's documentation PDFs (the list /work/shared/tools/real-pdfs or
scripts/real-pdfs.sh gives) and files made at run time with LibreOffice,
reportlab, ghostscript, pandoc, img2pdf and pikepdf (kept in
~/.cache/zura-bench/first-page, or $ZURA_BENCH_CACHE/first-page). Each file is
drawn by both programs in turn, so that the machine's drift touches both
alike. Printed: the number of files, the total and median wall-clock time of
each program and their ratios (target: at most 1.0x mutool's for both), the
median and largest peak memory, and the ten files where ours is slowest
against mutool. The exit status is 0 whatever the figures.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

# The oracles (reportlab, python-docx, openpyxl, pikepdf, PIL) are Debian's.
PYTHON = "/usr/bin/python3"
HERE = os.path.dirname(os.path.abspath(__file__))
CACHE = os.path.join(os.environ.get("ZURA_BENCH_CACHE", os.path.expanduser("~/.cache/zura-bench")), "first-page")


def run(command):
    """Wall seconds and peak resident MiB of one process."""
    start = time.monotonic()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.monotonic() - start
    return wall, usage.ru_maxrss / 1024.0, os.waitstatus_to_exitcode(status)


def real_files():
    for lister in ("/work/shared/tools/real-pdfs", os.path.join(HERE, "..", "scripts", "real-pdfs.sh")):
        if os.path.exists(lister):
            out = subprocess.run(["bash", lister], capture_output=True, text=True).stdout
            # One path per file: some packages reach the same file by two names.
            files = {os.path.realpath(line) for line in out.splitlines() if line.endswith(".pdf")}
            return sorted(f for f in files if os.path.isfile(f))
    return []


def quiet(command, **kwargs):
    return subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kwargs).returncode == 0


def made_files():
    """Files made once with the usual producers; the cache keeps them."""
    os.makedirs(CACHE, exist_ok=True)
    done = os.path.join(CACHE, ".made")
    if not os.path.exists(done):
        make_files(CACHE)
        open(done, "w").close()
    return sorted(os.path.join(CACHE, n) for n in os.listdir(CACHE) if n.endswith(".pdf"))


def make_files(out):
    with tempfile.TemporaryDirectory() as work:
        # reportlab: text, tables, vector drawings and a form.
        script = os.path.join(work, "rl.py")
        with open(script, "w") as f:
            f.write(REPORTLAB)
        quiet([PYTHON, script, out])
        # LibreOffice: documents written by python-docx and openpyxl, and
        # pandoc's DOCX of a Markdown text.
        source = os.path.join(work, "src")
        os.makedirs(source)
        script = os.path.join(work, "office.py")
        with open(script, "w") as f:
            f.write(OFFICE)
        quiet([PYTHON, script, source])
        markdown = os.path.join(work, "notes.md")
        with open(markdown, "w") as f:
            for n in range(1, 40):
                f.write(f"# Section {n}\n\nParagraph {n} with *emphasis*, `code` and a list:\n\n- one\n- two\n\n")
        quiet(["pandoc", markdown, "-o", os.path.join(source, "pandoc-notes.docx")])
        documents = [os.path.join(source, n) for n in sorted(os.listdir(source))]
        if documents:
            quiet(["soffice", "--headless", "--convert-to", "pdf", "--outdir", out, *documents],
                  env=dict(os.environ, HOME=work), timeout=600)
        # ghostscript: manual pages set by groff as PostScript, turned into PDF.
        for page in ("ls", "cp", "tar", "bash", "gs", "find", "grep", "sed", "ssh", "git"):
            manual = subprocess.run(["man", "-w", page], capture_output=True, text=True).stdout.strip()
            if not manual:
                continue
            postscript = os.path.join(work, page + ".ps")
            with open(postscript, "wb") as f:
                text = subprocess.run(["zcat", "-f", manual], capture_output=True).stdout
                f.write(subprocess.run(["groff", "-man", "-Tps"], input=text, capture_output=True).stdout)
            quiet(["gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pdfwrite",
                   "-sOutputFile=" + os.path.join(out, "gs-" + page + ".pdf"), postscript], timeout=120)
        # img2pdf: photographs and scans made by PIL.
        script = os.path.join(work, "images.py")
        with open(script, "w") as f:
            f.write(IMAGES)
        quiet([PYTHON, script, work, out])
        # pikepdf: a few of the made files rewritten with object streams.
        script = os.path.join(work, "pike.py")
        with open(script, "w") as f:
            f.write(PIKEPDF)
        quiet([PYTHON, script, out])


REPORTLAB = r'''
import sys
from reportlab.lib.pagesizes import A4, letter
from reportlab.pdfgen import canvas
from reportlab.lib import colors
out = sys.argv[1]
for n, size in enumerate((A4, letter)):
    c = canvas.Canvas(f"{out}/reportlab-text-{n}.pdf", pagesize=size)
    for page in range(3):
        y = size[1] - 60
        for line in range(45):
            c.setFont(("Helvetica", "Times-Roman", "Courier")[line % 3], 10)
            c.drawString(50, y, f"Page {page + 1}, line {line + 1}: the quick brown fox jumps over the lazy dog.")
            y -= 15
        c.showPage()
    c.save()
c = canvas.Canvas(f"{out}/reportlab-drawing.pdf", pagesize=A4)
for i in range(400):
    c.setFillColorRGB((i % 7) / 7, (i % 5) / 5, (i % 3) / 3)
    c.setStrokeColorCMYK((i % 4) / 4, 0.2, 0.1, 0.1)
    c.rect(20 + (i % 20) * 27, 40 + (i // 20) * 38, 24, 30, fill=1)
c.showPage()
c.save()
c = canvas.Canvas(f"{out}/reportlab-form.pdf", pagesize=letter)
form = c.acroForm
for i in range(12):
    c.drawString(50, 700 - i * 40, f"Field {i + 1}")
    form.textfield(name=f"f{i}", x=150, y=690 - i * 40, width=250, height=20)
c.showPage()
c.save()
'''

OFFICE = r'''
import sys
out = sys.argv[1]
try:
    import docx
    d = docx.Document()
    d.add_heading("A report", 0)
    for n in range(30):
        d.add_paragraph(f"Paragraph {n}: " + "words in a sentence that runs on " * 6)
    t = d.add_table(rows=8, cols=4)
    for r in range(8):
        for c in range(4):
            t.cell(r, c).text = f"{r}.{c}"
    d.save(f"{out}/docx-report.docx")
except ImportError:
    pass
try:
    import openpyxl
    w = openpyxl.Workbook()
    s = w.active
    for r in range(1, 60):
        for c in range(1, 8):
            s.cell(r, c, r * c if c > 1 else f"row {r}")
    w.save(f"{out}/xlsx-table.xlsx")
except ImportError:
    pass
'''

IMAGES = r'''
import subprocess, sys
from PIL import Image, ImageDraw
work, out = sys.argv[1], sys.argv[2]
for n, (w, h, mode) in enumerate(((2480, 3508, "L"), (1600, 1200, "RGB"), (3000, 2000, "RGB"), (1200, 1700, "1"))):
    im = Image.new(mode, (w, h), "white")
    d = ImageDraw.Draw(im)
    for i in range(0, w, 40):
        d.line((i, 0, w - i, h), fill="black" if mode == "1" else (i % 255 if mode == "L" else (i % 255, 90, 160)))
    path = f"{work}/image{n}." + ("png" if mode == "1" else "jpg")
    im.save(path)
    subprocess.run(["img2pdf", path, "-o", f"{out}/img2pdf-{n}.pdf"], check=False)
'''

PIKEPDF = r'''
import glob, os, sys
import pikepdf
out = sys.argv[1]
for path in sorted(glob.glob(os.path.join(out, "reportlab-*.pdf")) + glob.glob(os.path.join(out, "docx-*.pdf"))):
    with pikepdf.open(path) as pdf:
        pdf.save(os.path.join(out, "pikepdf-" + os.path.basename(path)),
                 object_stream_mode=pikepdf.ObjectStreamMode.generate, compress_streams=True)
'''


def main(argv):
    if not argv or argv[0] in ("-h", "--help"):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    zura, limit, words, dpi = os.path.abspath(argv[0]), 0, False, 72
    rest = argv[1:]
    while rest:
        option = rest.pop(0)
        if option == "--limit":
            limit = int(rest.pop(0))
        elif option == "--words":
            words = True
        elif option == "--dpi":
            dpi = int(rest.pop(0))
        else:
            print(f"unknown option {option}", file=sys.stderr)
            return 2
    files = made_files() + real_files()
    if limit:
        files = files[:limit]
    rows = []
    with tempfile.TemporaryDirectory() as out:
        png = os.path.join(out, "page.png")
        for path in files:
            ours = run([zura, "render", path, "-p", "1", "-r", str(dpi), "-o", png, "-q"])
            peer = run(["mutool", "draw", "-q", "-r", str(dpi), "-o", png, path, "1"])
            row = {"file": path, "ours": ours, "peer": peer}
            if words:
                row["words"] = run([zura, "text", path, "-o", os.path.join(out, "a.txt"), "-q"])
                row["pdftotext"] = run(["pdftotext", path, os.path.join(out, "b.txt")])
            rows.append(row)
    report(rows, "first page", "ours", "peer", "mutool draw")
    if words:
        report(rows, "words of every page", "words", "pdftotext", "pdftotext")
    return 0


def report(rows, job, ours, peer, name):
    a = [r[ours][0] for r in rows]
    b = [r[peer][0] for r in rows]
    failed = [r["file"] for r in rows if r[ours][2] != 0]
    total = sum(a) / sum(b)
    median = statistics.median(a) / statistics.median(b)
    print(f"{job}: {len(rows)} files, ours {sum(a):.2f} s in all (median {statistics.median(a) * 1000:.0f} ms), "
          f"{name} {sum(b):.2f} s (median {statistics.median(b) * 1000:.0f} ms)")
    for label, ratio in (("total", total), ("median", median)):
        verdict = "met" if ratio <= 1.0 else "NOT met"
        print(f"  {label} time {ratio:.2f}x {name}'s (target 1.0x: {verdict})")
    peaks = [r[ours][1] for r in rows]
    peer_peaks = [r[peer][1] for r in rows]
    print(f"  peak memory: median {statistics.median(peaks):.0f} MiB ({name} {statistics.median(peer_peaks):.0f}), "
          f"largest {max(peaks):.0f} MiB ({name} {max(peer_peaks):.0f})")
    if failed:
        print(f"  {len(failed)} files ours did not finish: " + ", ".join(os.path.basename(f) for f in failed[:10]))
    slowest = sorted(rows, key=lambda r: r[ours][0] / max(r[peer][0], 1e-6), reverse=True)[:10]
    for r in slowest:
        print(f"    {r[ours][0] / max(r[peer][0], 1e-6):5.2f}x  {r[ours][0] * 1000:6.0f} ms  {r['file']}")


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
