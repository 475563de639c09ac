#!/usr/bin/python3
"""Judges `pdfprobe save` with qpdf and poppler.

    check_saves.py PDFPROBE WORKDIR GROUP LOADER_FIXTURES DOCUMENT_FIXTURES

GROUP is one of: full, incremental, security. Prints one line per failed
check and exits 1 when any failed.
"""
import os
import re
import subprocess
import sys

failures = []


def run(args, **kw):
    return subprocess.run(args, capture_output=True, **kw)


def check(ok, message):
    if not ok:
        failures.append(message)
    return ok


def probe_save(probe, src, dst, *options):
    r = run([probe, "save", src, dst, *options])
    return check(r.returncode == 0, "save %s %s failed: %s" % (src, " ".join(options), r.stderr.decode(errors="replace")))


def qpdf_check(path, source, password=None):
    """qpdf finds no error; warnings only where the input has them too."""
    def status(p):
        r = run(["qpdf", "--check"] + (["--password=" + password] if password else []) + [p])
        return r.returncode, (r.stdout + r.stderr).decode(errors="replace")
    code, out = status(path)
    ok = code == 0 or (code == 3 and status(source)[0] != 0 and "reported number of objects" not in out)
    return check(ok, "qpdf --check %s: %s" % (path, out[-400:]))


def reference(src, workdir, tag, password=None):
    """The input as qpdf reads it (repairs applied): what poppler renders of
    it is the judge, since poppler gives up on some of the inputs."""
    ref = os.path.join(workdir, tag + "_ref.pdf")
    args = ["qpdf"] + (["--password=" + password, "--decrypt"] if password else []) + [src, ref]
    if run(args).returncode not in (0, 3):
        # qpdf gives up on it too; every loader fixture holds the base file's pages.
        return os.path.join(os.path.dirname(src), "classic.pdf")
    return ref


def render(path, workdir, tag, password=None):
    prefix = os.path.join(workdir, tag)
    args = ["pdftoppm", "-r", "40"] + (["-upw", password] if password else []) + [path, prefix]
    run(args)
    pages = sorted(f for f in os.listdir(workdir) if f.startswith(tag + "-"))
    return [open(os.path.join(workdir, f), "rb").read() for f in pages]


def text(path, password=None, owner=None):
    args = ["pdftotext"] + (["-upw", password] if password else []) + (["-opw", owner] if owner else []) + [path, "-"]
    return run(args).stdout


def classic_xref_only(path):
    data = open(path, "rb").read()
    return b"/XRefStm" not in data and b"/ObjStm" not in data and b"/XRef" not in data \
        and data.rstrip().endswith(b"%%EOF") and re.search(rb"startxref\s+(\d+)", data) and \
        data[int(re.findall(rb"startxref\s+(\d+)", data)[-1]):].startswith(b"xref")


def full(probe, workdir, loader, document):
    names = sorted(f for f in os.listdir(loader) if f.endswith(".pdf"))
    for i, name in enumerate(names):
        src = os.path.join(loader, name)
        dst = os.path.join(workdir, "full_%d.pdf" % i)
        if name == "damaged_cut_xref.pdf":
            # No trailer survives, so the file has no catalog: the save refuses
            # and leaves no target behind.
            r = run([probe, "save", src, dst])
            check(r.returncode == 1 and not os.path.exists(dst), "%s: saved without a catalog" % name)
            check(not [f for f in os.listdir(workdir) if f.endswith(".tmp")], "a temporary file was left")
            continue
        # The loader's encrypted fixtures open with the password "user".
        pw = "user" if name.startswith("encrypted") else None
        if not probe_save(probe, src, dst, *(["--password", pw] if pw else [])):
            continue
        qpdf_check(dst, src, pw)
        check(classic_xref_only(dst), "%s: the written cross-reference is not one classic section" % name)
        ref = reference(src, workdir, "ref%d" % i, pw)
        check(render(ref, workdir, "in%d" % i) == render(dst, workdir, "out%d" % i, pw),
              "%s: pages render differently" % name)
        check(text(ref) == text(dst, pw), "%s: text differs" % name)


def incremental(probe, workdir, loader, document):
    for name in ("classic.pdf", "objstm.pdf", "incremental.pdf", "xref19.pdf"):
        src = os.path.join(loader, name)
        dst = os.path.join(workdir, "inc_" + name)
        title = "Neuer Titel \u00e9 " + name
        if not probe_save(probe, src, dst, "--incremental", "--set-info", "Title=" + title):
            continue
        size = os.path.getsize(src)
        check(run(["cmp", "-n", str(size), src, dst]).returncode == 0, "%s: the input is not a prefix" % name)
        qpdf_check(dst, src)
        old = open(src, "rb").read()
        new = open(dst, "rb").read()
        old_start = int(re.findall(rb"startxref\s+(\d+)", old)[-1])
        tail = new[size:]
        prev = re.findall(rb"/Prev\s+(\d+)", tail)
        check(prev and int(prev[-1]) == old_start, "%s: /Prev %s, startxref was %d" % (name, prev, old_start))
        info = run(["pdfinfo", dst]).stdout.decode("utf-8", errors="replace")
        check(("Title:" in info) and title in info, "%s: pdfinfo shows %r" % (name, info[:200]))
        check(text(src) == text(dst), "%s: text differs after the update" % name)


def encryption(path, password):
    r = run(["qpdf", "--show-encryption", "--password=" + password, path])
    out = r.stdout.decode(errors="replace")
    fields = {}
    for key in ("R", "V", "P"):
        m = re.search(r"^%s = (-?\d+)" % key, out, re.M)
        fields[key] = m.group(1) if m else None
    methods = re.findall(r"^(stream|string) encryption method: (\S+)", out, re.M)
    return fields, dict(methods), out


def security(probe, workdir, loader, document):
    # Saved with their own settings: R, V and P and the text stay.
    for name in ("encrypted_rc4.pdf", "encrypted_aes.pdf", "encrypted_aes256.pdf"):
        src = os.path.join(document, name)
        for mode in ([], ["--incremental"]):
            dst = os.path.join(workdir, "keep_%s_%d.pdf" % (name, len(mode)))
            if not probe_save(probe, src, dst, "--password", "user", *mode):
                continue
            qpdf_check(dst, src, "user")
            before, _, _ = encryption(src, "user")
            after, _, out = encryption(dst, "user")
            check(before == after and before["R"], "%s %s: encryption %s became %s" % (name, mode, before, after))
            check(text(src, "user") == text(dst, "user") and text(dst, "user"), "%s %s: text differs" % (name, mode))
    # New settings of each kind.
    kinds = {0: ("2", "RC4"), 1: ("3", "RC4"), 2: ("4", "AESv2"), 3: ("5", "AESv3"), 4: ("6", "AESv3")}
    src = os.path.join(loader, "classic.pdf")
    for kind, (revision, method) in kinds.items():
        dst = os.path.join(workdir, "kind%d.pdf" % kind)
        if not probe_save(probe, src, dst, "--security", str(kind), "u%d" % kind, "o%d" % kind):
            continue
        qpdf_check(dst, src, "u%d" % kind)
        fields, methods, out = encryption(dst, "u%d" % kind)
        check(fields["R"] == revision, "kind %d: R = %s, expected %s" % (kind, fields["R"], revision))
        # qpdf names no method for the RC4 revisions without crypt filters.
        if True:
            check(methods.get("stream", "RC4") == method, "kind %d: methods %s, expected %s" % (kind, methods, method))
        check(run(["qpdf", "--requires-password", dst]).returncode == 0, "kind %d: no password required" % kind)
        check(text(src) == text(dst, "u%d" % kind), "kind %d: text differs" % kind)
        check(text(src) == text(dst, owner="o%d" % kind), "kind %d: owner password does not open" % kind)
    # An encrypted file without /ID: the save gives it one and re-encrypts
    # under it, and both passwords still open the file.
    src = os.path.join(workdir, "rc4_without_id.pdf")
    run(["/usr/bin/python3", os.path.join(os.path.dirname(os.path.abspath(__file__)), "make_rc4_without_id.py"), src])
    for mode in ([], ["--incremental"]):
        dst = os.path.join(workdir, "noid_%d.pdf" % len(mode))
        if not probe_save(probe, src, dst, "--password", "user", *mode):
            continue
        qpdf_check(dst, src, "user")
        data = open(dst, "rb").read()
        check(re.search(rb"/ID\s*\[", data[data.rindex(b"trailer"):]), "without /ID %s: no /ID written" % mode)
        fields, _, _ = encryption(dst, "user")
        check(fields["R"] == "2" and fields["P"] == "-4", "without /ID %s: encryption %s" % (mode, fields))
        check(b"Text without an ID" in text(dst, "user"), "without /ID %s: user text %r" % (mode, text(dst, "user")))
        check(b"Text without an ID" in text(dst, owner="owner"), "without /ID %s: owner password lost" % mode)
        check(run(["qpdf", "--requires-password", dst]).returncode == 0, "without /ID %s: no password needed" % mode)
    # An update cannot re-key the file: changed settings are refused and
    # leave no target behind.
    for options in (["--security", "3", "u", "o"], ["--no-security"]):
        src = os.path.join(document, "encrypted_rc4.pdf")
        dst = os.path.join(workdir, "refused_update.pdf")
        r = run([probe, "save", src, dst, "--password", "user", "--incremental", *options])
        check(r.returncode == 1 and not os.path.exists(dst), "update with %s was not refused" % options)
    # Security removed.
    for name in ("encrypted_rc4.pdf", "encrypted_aes256.pdf"):
        src = os.path.join(document, name)
        dst = os.path.join(workdir, "plain_" + name)
        if not probe_save(probe, src, dst, "--password", "user", "--no-security"):
            continue
        check(run(["qpdf", "--is-encrypted", dst]).returncode == 2, "%s: still encrypted" % name)
        qpdf_check(dst, src)
        check(text(src, "user") == text(dst), "%s: text differs without security" % name)


def main():
    probe, workdir, group, loader, document = sys.argv[1:6]
    os.makedirs(workdir, exist_ok=True)
    {"full": full, "incremental": incremental, "security": security}[group](probe, workdir, loader, document)
    for f in failures:
        print(f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
