#!/usr/bin/env bash
# Lists the real-world PDF files the machine holds, one path a line: the
# documentation of the Debian packages scripts/install-deps.sh installs
# (R's manuals, ReportLab's guide, the LaTeX and Ghostscript documentation),
# then every other PDF under /usr/share/doc. The order is fixed for a given
# set of installed packages, so the tests that take every n-th file, or the
# first n, check the same sample on every machine set up by install-deps.sh;
# run by hand, the whole list is the corpus (bench/ and the tests' scripts
# take a larger limit).
set -euo pipefail
for package in r-doc-pdf python-reportlab-doc texlive-latex-recommended-doc ghostscript-doc; do
  dpkg -L "$package" 2>/dev/null | grep -iE '\.pdf$' || true
done | sort -u
find /usr/share/doc -iname '*.pdf' 2>/dev/null | sort -u
