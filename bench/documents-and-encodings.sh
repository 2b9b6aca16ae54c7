#!/usr/bin/env bash
# Whole-process time and peak memory of reading documents and large text files in each encoding
# the extractor reads, Nearkit's extractor side by side with the Debian converters, as ratios
# from one run.
#   bench/documents-and-encodings.sh [BUILD_FOLDER]     (default: build)
# Needs python3 and /usr/bin/time; odt2txt and docx2txt are compared when installed.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
extract="$build/bench/nearkit_bench_extract_file"
[[ -x "$extract" ]] || { echo "build $extract first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$here/make_documents.py" "$work"

source "$here/whole-process.sh"

printf 'ratios are reference / nearkit: above 1 means nearkit is faster or smaller\n'
compare "100 MB text in code page 949" "$work/korean-100mb.txt" iconv -f CP949 -t UTF-8 "$work/korean-100mb.txt"
compare "100 MB text in UTF-8" "$work/korean-100mb-utf8.txt" iconv -f UTF-8 -t UTF-8 "$work/korean-100mb-utf8.txt"
compare "100 MB text in UTF-16" "$work/korean-100mb-utf16.txt" iconv -f UTF-16 -t UTF-8 "$work/korean-100mb-utf16.txt"
compare "100 MB text in windows-1252" "$work/western-100mb.txt" iconv -f WINDOWS-1252 -t UTF-8 "$work/western-100mb.txt"
compare "300-page .docx" "$work/letter-300-pages.docx" docx2txt "$work/letter-300-pages.docx" -
compare "300-page .odt" "$work/letter-300-pages.odt" odt2txt "$work/letter-300-pages.odt"
