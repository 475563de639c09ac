#!/usr/bin/env bash
# Installs the Debian packages that building and running the suite need.
#   install-deps.sh          what the build and the installed programs need
#   install-deps.sh --demo   and what scripts/demo.sh makes its inputs with
#                            (pandoc writes its e-book, openssl its key)
#                            and the office suite the package recommends
#   install-deps.sh --test   and the test toolchain and the outside oracles
#                            the checks call (scripts/test.sh asks for them)
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  # toolchain (lld links faster where present; ccache keeps compiled objects)
  build-essential cmake ninja-build ccache pkg-config lld python3
  # libraries the system links
  zlib1g-dev libjpeg62-turbo-dev libopenjp2-7-dev libjbig2dec0-dev libfreetype-dev
  libharfbuzz-dev liblcms2-dev libicu-dev libpng-dev libboost-all-dev libssl-dev
  libcairo2-dev libfontconfig-dev libxml2-dev libminizip-dev
  libunibreak-dev libhyphen-dev nlohmann-json3-dev libpolyclipping-dev
  # the e-book engine: HTML and CSS layout, GIF headers, the hyphenation
  # dictionary, and the families that stand in for a book's usual page fonts
  liblitehtml-dev libgif-dev hyphen-en-us fonts-crosextra-carlito fonts-crosextra-caladea
  # the JavaScript engine behind "JSService"
  libmujs-dev
  # run-time data: CMaps, the standard fonts, colour profiles; the glyph
  # widths are read from PDFBox's AFM files at build time
  poppler-data fonts-urw-base35 icc-profiles-free libpdfbox2-java fontconfig fonts-dejavu-core
  # the CMYK profile is made at build time from the SWOP data with colprof
  argyll
  # the Debian package's dependencies come from dpkg-shlibdeps
  dpkg-dev
)
case "${1:-}" in
  "") ;;
  --demo) packages+=(pandoc openssl libreoffice-calc-nogui libreoffice-writer-nogui) ;;
  --test) packages+=(
    # the ThreadSanitizer and clang builds, the format check of the changed lines
    clang clang-format-14 git
    # the installed tree's check reads the man pages
    man-db
    # tests and benchmarks
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    # TIFF fixtures (tiffcp)
    libtiff-tools
    # e-book fixtures and their judges: pandoc and ebooklib make the books,
    # epubcheck checks them, pyphen says where a word may break
    pandoc python3-ebooklib epubcheck python3-pyphen
    # locales, so tests can check that written numbers ignore a comma-decimal locale
    locales-all
    # outside oracles used by the tests
    qpdf poppler-utils mupdf-tools python3-pikepdf python3-pdfminer python3-fonttools img2pdf ghostscript netpbm openssl
    liblnk-utils pngcheck
    # the X11 clipboard checks: a virtual display and its clipboard client
    xvfb xclip
    # groff tbl tables made at test time (groff -Tps, then ps2pdf)
    groff-base
    python3-cairo
    # the Word and Excel writers' readers: zip tools, python-docx, openpyxl and
    # LibreOffice's Writer and Calc
    zip unzip libxml2-utils python3-docx libreoffice-writer-nogui libreoffice-calc-nogui python3-openpyxl
    # Word automation over a private headless LibreOffice (the office layer)
    # and the peer of the benchmarks: Draw imports PDF, python3-uno drives it
    libreoffice-draw-nogui python3-uno
    # form fixtures (reportlab) and the form-filling benchmark's comparison (pdftk)
    python3-reportlab pdftk-java
    # pixel comparisons of rendered pages in the form checks
    python3-pil
    # a key store for pdfsig, which signs files the signature tests verify
    libnss3-tools
    # the search tests' word counts per page (pdfgrep) and their forged
    # certificate (python3-cryptography)
    pdfgrep python3-cryptography
    liblcms2-utils
    # the renderer's pixel comparison with pdftocairo (compare -metric AE)
    imagemagick
    # fonts the font tests open and compare with fc-scan
    fonts-liberation2
    # TrueType faces whose style bits disagree with their subfamily name (rsfs10.ttf)
    fonts-lyx
    # installed-font lookups: Japanese fallbacks and a TrueType collection (wqy-microhei is a small .ttc)
    fonts-ipafont-gothic fonts-ipafont-mincho fonts-wqy-microhei
    # OpenType collections with CFF outlines (Noto Sans/Serif CJK: ten faces sharing one CFF table)
    fonts-noto-cjk
    # real-world files the oracle tests read: R's manuals (fullrefman.pdf among them, which
    # the Flate benchmark decodes), ReportLab's guide, LaTeX and Ghostscript documentation
    r-doc-pdf python-reportlab-doc texlive-latex-recommended-doc ghostscript-doc
    # the outside subsetter the subset tests and the benchmark compare with (hb-subset)
    libharfbuzz-bin
    # the image codecs' reference tools (djpeg/cjpeg, opj_compress/opj_decompress, jbig2dec)
    libjpeg-turbo-progs libopenjp2-tools jbig2dec
    jq
    # the desktop's file associations the commands kind writes: the .desktop
    # file checker, xdg-mime and its MIME-type lookup, update-mime-database
    desktop-file-utils xdg-utils libfile-mimeinfo-perl shared-mime-info
    ) ;;
  *) echo "usage: $0 [--demo|--test]" >&2; exit 2 ;;
esac

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

export DEBIAN_FRONTEND=noninteractive
missing=()
for p in "${packages[@]}"; do
  grep -q "install ok installed" <<< "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
