#!/usr/bin/env bash
# The edit tool (`app --edit-pdf`) on real files: attachments embedded and
# saved, judged by qpdf, pdfdetach and pdftotext; the source replaced
# without a destination; the refusals and failures with their exit codes,
# and what they leave on disk.
#   edit-checks.sh APP MODULES_DIR BUILD_DIR [PDF...]
# Without PDFs, the R manuals of r-doc-pdf that are installed serve. The
# tool runs over the built modules, "BLService" among them.
set -uo pipefail
program=$(realpath "$1") modules=$(realpath "$2") build=$(realpath "$3")
shift 3
work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
# modlist lists what each module registers (read whole: grep -q would end
# the pipe early).
grep -qE '^ +BLService +' <<< "$("$build/bin/modlist" "$modules" 2>/dev/null)" ||
    { echo "FAIL: no built module offers BLService"; exit 1; }
app() { "$program" "$@"; }
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
export XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache

samples=("$@")
if [ ${#samples[@]} -eq 0 ]; then
    for name in R-FAQ R-data; do
        [ -f "/usr/share/R/doc/manual/$name.pdf" ] && samples+=("/usr/share/R/doc/manual/$name.pdf")
    done
fi
[ ${#samples[@]} -gt 0 ] || { echo "no sample PDF"; exit 1; }

mkdir -p "$work/a" "$work/b"
printf 'first attachment\n' > "$work/a/a.txt"
/usr/bin/python3 -c "
from PIL import Image
Image.new('RGB', (8, 8), (200, 30, 30)).save('$work/b/b.png')"
printf 'the same name from another folder\n' > "$work/b/a.txt"

# Each run's lines of the product's log file go to NAME.log: the tool keeps
# its log there and shows on standard error only the errors it survives.
log_lines() { cat "$work"/state/*/*.log 2>/dev/null | wc -l; }
edit() {
    local name=$1; shift
    local before; before=$(log_lines)
    app --edit-pdf "$@" > "$work/$name.out" 2> "$work/$name.err"
    echo $? > "$work/$name.rc"
    cat "$work"/state/*/*.log 2>/dev/null | tail -n +$((before + 1)) > "$work/$name.log"
}
rc() { cat "$work/$1.rc"; }
leftovers() { find "$work" -name '*.intermediate' | wc -l; }

for sample in "${samples[@]}"; do
    base=$(basename "$sample" .pdf)
    cp "$sample" "$work/$base.pdf"
    # To a destination: both files embedded byte for byte, the pages' text
    # as it was, and a file qpdf finds clean.
    edit "$base-dest" --source "$work/$base.pdf" --destination "$work/$base-out.pdf" \
        --attach "$work/a/a.txt" --attach "$work/b/b.png"
    [ "$(rc "$base-dest")" = 0 ] || fail "$base: exit $(rc "$base-dest"): $(tail -2 "$work/$base-dest.err")"
    qpdf --check "$work/$base-out.pdf" > "$work/$base.qpdf" 2>&1 || fail "$base: qpdf --check: $(tail -2 "$work/$base.qpdf")"
    pdfdetach -list "$work/$base-out.pdf" > "$work/$base.list"
    grep -q ': a.txt$' "$work/$base.list" && grep -q ': b.png$' "$work/$base.list" \
        || fail "$base: attachments $(tr '\n' ' ' < "$work/$base.list")"
    mkdir -p "$work/$base-saved" && pdfdetach -saveall -o "$work/$base-saved" "$work/$base-out.pdf"
    cmp -s "$work/a/a.txt" "$work/$base-saved/a.txt" || fail "$base: a.txt differs"
    cmp -s "$work/b/b.png" "$work/$base-saved/b.png" || fail "$base: b.png differs"
    [ "$(pdftotext "$sample" - | sha256sum)" = "$(pdftotext "$work/$base-out.pdf" - | sha256sum)" ] \
        || fail "$base: the pages' text changed"
    # Quiet on success: nothing on standard error (the settings never
    # stored, read with their defaults, are logged as failed loads), the
    # progress in the log file.
    [ ! -s "$work/$base-dest.err" ] || fail "$base: standard error: $(head -3 "$work/$base-dest.err")"
    grep -q 'Begin task' "$work/$base-dest.log" || fail "$base: no task lines in the log"
    grep -q 'Done' "$work/$base-dest.log" || fail "$base: no Done in the log"
    grep -q 'does not exist' "$work/$base-dest.log" || fail "$base: the failed loads are not in the log"
    # Over the source: replaced, nothing left beside it.
    edit "$base-over" --source "$work/$base.pdf" --attach "$work/a/a.txt"
    [ "$(rc "$base-over")" = 0 ] || fail "$base over: exit $(rc "$base-over")"
    grep -q ': a.txt$' <<< "$(pdfdetach -list "$work/$base.pdf")" || fail "$base over: the source has no attachment"
    [ ! -s "$work/$base-over.err" ] || fail "$base over: standard error: $(head -3 "$work/$base-over.err")"
    grep -q "Moving .*intermediate to .*$base.pdf" "$work/$base-over.log" || fail "$base over: no Moving line"
    [ "$(leftovers)" = 0 ] || fail "$base over: an intermediate file is left"
done

sample=$work/sample.pdf
cp "${samples[0]}" "$sample"
before=$(sha256sum < "$sample")

# Two files of one name: the second is refused, the save still happens.
edit same --source "$sample" --destination "$work/same.pdf" --attach "$work/a/a.txt" --attach "$work/b/a.txt"
[ "$(rc same)" = 0 ] || fail "same name: exit $(rc same)"
grep -q 'Unable to attach a.txt' "$work/same.err" || fail "same name: no 'Unable to attach'"
[ "$(pdfdetach -list "$work/same.pdf" | grep -c ': a.txt$')" = 1 ] || fail "same name: not one a.txt"

# File names that are not UTF-8 (Latin-1 here) are files like any other:
# the source is found and saved, and the attachment is named as text, its
# byte 0xE9 read as Windows-1252 ("é").
latin=$work/$'caf\xe9'
mkdir -p "$latin" && cp "$sample" "$latin/doc.pdf" && printf 'latin name\n' > "$latin/"$'note\xe9.txt'
edit latin --source "$latin/doc.pdf" --attach "$latin/"$'note\xe9.txt'
[ "$(rc latin)" = 0 ] || fail "latin names: exit $(rc latin): $(tail -2 "$work/latin.err")"
grep -q ': noteé.txt$' <<< "$(pdfdetach -enc UTF-8 -list "$latin/doc.pdf")" \
    || fail "latin names: attachments $(pdfdetach -enc UTF-8 -list "$latin/doc.pdf" | tr '\n' ' ')"

# A missing attachment fails the run, beside others that exist too: nothing
# saved, the source as it was.
for attach in "$work/none.txt|$work/none2.txt" "$work/a/a.txt|$work/none.txt"; do
    edit missing --source "$sample" --attach "${attach%|*}" --attach "${attach#*|}"
    [ "$(rc missing)" = 1 ] || fail "missing $attach: exit $(rc missing)"
    grep -q 'Failed to attach .*none.txt - the system cannot find the file specified' "$work/missing.err" \
        || fail "missing $attach: $(cat "$work/missing.err")"
    [ "$(sha256sum < "$sample")" = "$before" ] || fail "missing $attach: the source changed"
    [ "$(leftovers)" = 0 ] || fail "missing $attach: an intermediate file is left"
done
[ "$(grep -c 'Failed to attach' "$work/missing.err")" = 1 ] || fail "missing: $(cat "$work/missing.err")"

# In place, the saved file keeps the source's mode (a private document stays
# private) and, as root, its owner and group; a link is edited through (the
# file it names changes, the link stays); a file the user named
# "<target>.intermediate" is never touched.
mkdir -p "$work/private" && cp "$sample" "$work/private/doc.pdf" && chmod 600 "$work/private/doc.pdf"
[ "$(id -u)" = 0 ] && chown 65534:65534 "$work/private/doc.pdf"
owner=$(stat -c %u:%g "$work/private/doc.pdf")
printf 'the user'"'"'s own notes\n' > "$work/private/doc.pdf.intermediate"
ln -s doc.pdf "$work/private/link.pdf"
edit private --source "$work/private/doc.pdf" --attach "$work/a/a.txt"
[ "$(rc private)" = 0 ] || fail "private: exit $(rc private): $(tail -2 "$work/private.err")"
[ "$(stat -c %a "$work/private/doc.pdf")" = 600 ] || fail "private: mode $(stat -c %a "$work/private/doc.pdf")"
[ "$(stat -c %u:%g "$work/private/doc.pdf")" = "$owner" ] || fail "private: owner $(stat -c %u:%g "$work/private/doc.pdf")"
edit link --source "$work/private/link.pdf" --attach "$work/b/b.png"
[ "$(rc link)" = 0 ] || fail "link: exit $(rc link): $(tail -2 "$work/link.err")"
[ -L "$work/private/link.pdf" ] || fail "link: the link was replaced"
grep -q ': b.png$' <<< "$(pdfdetach -list "$work/private/doc.pdf")" || fail "link: the file it names was not edited"
[ "$(stat -c %a "$work/private/doc.pdf")" = 600 ] || fail "link: mode $(stat -c %a "$work/private/doc.pdf")"
[ "$(cat "$work/private/doc.pdf.intermediate")" = "the user's own notes" ] || fail "the user's .intermediate changed"
[ "$(ls "$work/private" | tr '\n' ' ')" = "doc.pdf doc.pdf.intermediate link.pdf " ] \
    || fail "private: left $(ls "$work/private" | tr '\n' ' ')"
rm "$work/private/doc.pdf.intermediate"

# The saved file keeps the source's object streams: at most 1.1 times the
# source plus what was attached (qpdf says what a full rewrite would hold).
qpdf --object-streams=generate "$sample" "$work/packed.pdf"
edit packed --source "$work/packed.pdf" --destination "$work/packed-out.pdf" --attach "$work/b/b.png"
[ "$(rc packed)" = 0 ] || fail "packed: exit $(rc packed)"
src=$(stat -c %s "$work/packed.pdf") out=$(stat -c %s "$work/packed-out.pdf") extra=$(stat -c %s "$work/b/b.png")
[ "$out" -le $(( (src * 11) / 10 + extra )) ] || fail "packed: $out bytes from $src + $extra"
qpdf --check "$work/packed-out.pdf" > /dev/null 2>&1 || fail "packed: qpdf --check fails"

# An encrypted source: without a password, or with a wrong one, the run
# says so; with --password it is edited and stays encrypted.
qpdf --encrypt secret owner-secret 256 -- "$sample" "$work/locked.pdf"
locked=$(sha256sum < "$work/locked.pdf")
for case in "needs a password|" "the password given is not right|--password wrong"; do
    text=${case%%|*} args=${case#*|}
    # shellcheck disable=SC2086
    edit locked --source "$work/locked.pdf" --attach "$work/a/a.txt" $args
    [ "$(rc locked)" = 2 ] || fail "locked '$args': exit $(rc locked)"
    grep -q "critical error: Failed to open source document .*locked.pdf: .*$text" "$work/locked.err" \
        || fail "locked '$args': $(grep -m1 critical "$work/locked.err")"
    [ "$(sha256sum < "$work/locked.pdf")" = "$locked" ] || fail "locked '$args': the source changed"
done
edit unlocked --source "$work/locked.pdf" --password secret --attach "$work/a/a.txt"
[ "$(rc unlocked)" = 0 ] || fail "unlocked: exit $(rc unlocked): $(tail -2 "$work/unlocked.err")"
grep -q ': a.txt$' <<< "$(pdfdetach -upw secret -list "$work/locked.pdf")" || fail "unlocked: no attachment"
qpdf --password=secret --check "$work/locked.pdf" > /dev/null 2>&1 || fail "unlocked: qpdf --check fails"
grep -q 'AESv3' <<< "$(qpdf --show-encryption --password=secret "$work/locked.pdf")" || fail "unlocked: no longer encrypted"
[ "$(leftovers)" = 0 ] || fail "an intermediate file is left"

# A file that cannot be read (a folder; and a file without read permission
# when not running as root) is refused, the others go on.
unreadable=("$work/a")
if [ "$(id -u)" != 0 ]; then
    printf 'secret\n' > "$work/secret.txt" && chmod 000 "$work/secret.txt" && unreadable+=("$work/secret.txt")
fi
for file in "${unreadable[@]}"; do
    rm -f "$work/unreadable.pdf"
    edit unreadable --source "$sample" --destination "$work/unreadable.pdf" --attach "$file" --attach "$work/b/b.png"
    [ "$(rc unreadable)" = 0 ] || fail "unreadable $file: exit $(rc unreadable)"
    grep -q "Unable to attach $(basename "$file")" "$work/unreadable.err" || fail "unreadable $file: not refused"
    [ "$(pdfdetach -list "$work/unreadable.pdf" | sed -n 's/^[0-9]*: //p' | tr '\n' ' ')" = "b.png " ] \
        || fail "unreadable $file: $(pdfdetach -list "$work/unreadable.pdf" | tr '\n' ' ')"
done

# Refusals: exit codes, and the files as they were.
cp "$sample" "$work/existing.pdf"
existing=$(sha256sum < "$work/existing.pdf")
for case in "64|--attach $work/a/a.txt" \
    "64|--source $sample --destinaton $work/typo.pdf --attach $work/a/a.txt" \
    "64|--source $sample --destination $sample --attach $work/a/a.txt" \
    "64|--source $sample --destination $work/../$(basename "$work")/sample.pdf --force --attach $work/a/a.txt" \
    "73|--source $sample --destination $work/existing.pdf --attach $work/a/a.txt"; do
    code=${case%%|*} args=${case#*|}
    # shellcheck disable=SC2086
    edit refused $args
    [ "$(rc refused)" = "$code" ] || fail "'$args': exit $(rc refused), not $code"
    [ "$(sha256sum < "$sample")" = "$before" ] || fail "'$args': the source changed"
    [ "$(sha256sum < "$work/existing.pdf")" = "$existing" ] || fail "'$args': the destination changed"
    [ ! -e "$work/typo.pdf" ] || fail "'$args': wrote the misspelt destination"
done
# --force replaces an existing destination, by a rename after the save.
edit force --source "$sample" --destination "$work/existing.pdf" --force --attach "$work/a/a.txt"
[ "$(rc force)" = 0 ] || fail "force: exit $(rc force)"
grep -q ': a.txt$' <<< "$(pdfdetach -list "$work/existing.pdf")" || fail "force: the destination was not replaced"

# Bad input: exit 2 with the tool's text, no destination and no
# intermediate file left.
printf 'not a PDF at all\n' > "$work/text.pdf"
mkdir -p "$work/folder.pdf"
for source in "$work/text.pdf" "$work/folder.pdf" "$work/absent.pdf"; do
    edit bad --source "$source" --destination "$work/bad-out.pdf" --attach "$work/a/a.txt"
    [ "$(rc bad)" = 2 ] || fail "bad source $source: exit $(rc bad)"
    grep -qE 'PDF Edit Tool critical error: Failed to (open|find) source document' "$work/bad.err" \
        || fail "bad source $source: $(grep -m1 critical "$work/bad.err")"
    [ ! -e "$work/bad-out.pdf" ] || fail "bad source $source: a destination was written"
    [ "$(leftovers)" = 0 ] || fail "bad source $source: an intermediate file is left"
done
# A destination that cannot be written: exit 2, an existing file untouched.
edit nofolder --source "$sample" --destination "$work/no/such/folder/out.pdf" --attach "$work/a/a.txt"
[ "$(rc nofolder)" = 2 ] || fail "missing folder: exit $(rc nofolder)"
if [ "$(id -u)" != 0 ]; then
    mkdir -p "$work/readonly" && cp "$sample" "$work/readonly/out.pdf" && chmod 555 "$work/readonly"
    kept=$(sha256sum < "$work/readonly/out.pdf")
    edit readonly --source "$sample" --destination "$work/readonly/out.pdf" --force --attach "$work/a/a.txt"
    [ "$(rc readonly)" = 2 ] || fail "read-only folder: exit $(rc readonly)"
    [ "$(sha256sum < "$work/readonly/out.pdf")" = "$kept" ] || fail "read-only folder: the destination changed"
fi

[ "$failures" = 0 ] && echo "edit checks passed"
exit $((failures > 0))
