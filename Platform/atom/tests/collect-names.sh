#!/usr/bin/env bash
# collect-names.sh DOCS_DIR > names.txt
# Gathers every name the system's documents quote (services, interfaces,
# events, methods, PDF keys) and every identifier they set in backticks, the
# last part of qualified names included: the inputs the sequence hash and the
# atom table see. The list is committed; rerun this when the documents grow.
set -euo pipefail
dir=${1:?usage: collect-names.sh DOCS_DIR}
{
  grep -ohE '"[A-Za-z_][A-Za-z0-9_]*"' "$dir"/*.md | tr -d '"'
  grep -ohE '`[A-Za-z_][A-Za-z0-9_:]*`' "$dir"/*.md | tr -d '`' | tr ':' '\n'
} | grep -E '^[A-Za-z_][A-Za-z0-9_]*$' | LC_ALL=C sort -u
