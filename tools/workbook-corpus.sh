#!/usr/bin/env bash
# The workbook corpus: real files of many producers, each read by Orvalo's workbook reader and by
# LibreOffice headless, compared cell by cell.
#   bash tools/workbook-corpus.sh BUILD_DIR [WORK_DIR]
# BUILD_DIR holds tests/workbook_dump (any build of this tree). Needs (apt-get): libreoffice-calc-nogui,
# python3-uno, gnumeric, python3-openpyxl, python3-xlrd, python3-xlwt, python3-xlsxwriter,
# libspreadsheet-writeexcel-perl, libexcel-writer-xlsx-perl, r-cran-readxl, r-cran-openxlsx; what is
# missing is left out of the corpus. Prints the counts; WORK_DIR/report.tsv has a line per file.
set -uo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:?usage: workbook-corpus.sh BUILD_DIR [WORK_DIR]}" && pwd)"
work="${2:-$(mktemp -d)}"
mkdir -p "$work" && work="$(cd "$work" && pwd)"
py=/usr/bin/python3
files="$work/files"
if [ ! -d "$files" ]; then
  src="$work/src"; rm -rf "$src" "$work/tmp"; mkdir -p "$src" "$files" "$work/tmp"
  profile="-env:UserInstallation=file://$work/lo-profile"
  lo() { timeout 600 soffice "$profile" --headless "$@" >/dev/null 2>&1; }
  $py "$repo/tools/corpus/make_sources.py" "$src"
  # LibreOffice saves every source in each of its formats.
  for target in 'xlsx:Calc MS Excel 2007 XML:lo.xlsx' 'xlsx:Calc Office Open XML:looxml.xlsx' \
                'xls:MS Excel 97:lo97.xls' 'xls:MS Excel 95:lo95.xls'; do
    ext="${target%%:*}"; rest="${target#*:}"; filter="${rest%%:*}"; suffix="${rest#*:}"
    out="$work/tmp/$suffix"; mkdir -p "$out"
    lo --convert-to "$ext:$filter" --outdir "$out" "$src"/*.fods "$src"/*.xlsx "$src"/*.xls
    for f in "$out"/*."$ext"; do [ -e "$f" ] && mv "$f" "$files/$(basename "${f%.*}").$suffix"; done
  done
  for f in "$src"/*.xlsx "$src"/*.xls; do cp "$f" "$files/$(basename "${f%.*}").py.${f##*.}"; done
  # Gnumeric saves LibreOffice's workbooks in its own writers.
  if command -v ssconvert >/dev/null; then
    for f in "$files"/*.lo.xlsx; do
      b="$(basename "$f" .lo.xlsx)"
      timeout 120 ssconvert -T Gnumeric_Excel:excel_biff8 "$f" "$files/$b.gnm8.xls" >/dev/null 2>&1
      timeout 120 ssconvert -T Gnumeric_Excel:excel_biff7 "$f" "$files/$b.gnm7.xls" >/dev/null 2>&1
      timeout 120 ssconvert -T Gnumeric_Excel:xlsx2 "$f" "$files/$b.gnm.xlsx" >/dev/null 2>&1
    done
  fi
  # The example programs of the Perl writers, each run in a folder of its own.
  for ex in /usr/share/doc/libspreadsheet-writeexcel-perl/examples /usr/share/doc/libexcel-writer-xlsx-perl/examples; do
    [ -d "$ex" ] || continue
    tag="$(basename "$(dirname "$ex")" | sed 's/^lib//; s/-perl$//')"
    for pl in "$ex"/*.pl; do
      d="$work/tmp/perl/$tag/$(basename "$pl" .pl)"; mkdir -p "$d"; cp "$ex"/* "$d"/ 2>/dev/null
      (cd "$d" && timeout 30 perl "$(basename "$pl")" </dev/null >/dev/null 2>&1)
      for f in "$d"/*.xls "$d"/*.xlsx; do
        [ -e "$f" ] && [ -s "$f" ] && ! [ "$f" -ot "$pl" ] && cp "$f" "$files/$(basename "${f%.*}").$tag.${f##*.}"
      done
    done
  done
  # The test folders shipped with Debian's packages.
  for f in /usr/share/doc/python3-xlrd/examples/*.xls /usr/lib/R/site-library/readxl/extdata/*.xls* \
           /usr/lib/R/site-library/openxlsx/extdata/*.xlsx; do
    [ -e "$f" ] && cp "$f" "$files/$(basename "${f%.*}").deb.${f##*.}"
  done
  # The layouts other producers give the same files.
  $py "$repo/tools/corpus/derive.py" "$files"
fi
# LibreOffice's reading of every sheet, as CSV (tab-separated, UTF-8, formulas by their results).
csvdir="$work/libreoffice-csv"
if [ ! -d "$csvdir" ]; then
  mkdir -p "$csvdir"
  timeout 3600 soffice "-env:UserInstallation=file://$work/lo-profile" --headless \
    --convert-to 'csv:Text - txt - csv (StarCalc):9,34,76,1,,0,false,true,false,false,false,-1' \
    --outdir "$csvdir" "$files"/* >/dev/null 2>&1
  # A file that stopped the batch is converted alone, and so is every one after it.
  for f in "$files"/*; do
    b="$(basename "${f%.*}")"
    ls "$csvdir/$b"-*.csv "$csvdir/$b.csv" >/dev/null 2>&1 && continue
    timeout 120 soffice "-env:UserInstallation=file://$work/lo-profile" --headless \
      --convert-to 'csv:Text - txt - csv (StarCalc):9,34,76,1,,0,false,true,false,false,false,-1' \
      --outdir "$csvdir" "$f" >/dev/null 2>&1
  done
fi
$py "$repo/tools/corpus/compare.py" "$files" "$csvdir" "$build/tests/workbook_dump" "$work/report.tsv"
