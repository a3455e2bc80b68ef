#!/bin/sh
# check_examples.sh BUILD_DRAWING PICT MODE: runs the example host and checks
# its picture.
#   convert      pict convert --vector reads the picture as a drawing and
#                writes it back; already at the picture's scale, it comes
#                back byte for byte.
#   libreoffice  LibreOffice, the reference reader of vector PICT, imports
#                it; skipped (77) when LibreOffice is absent.
set -eu
build_drawing=$1
pict=$2
mode=$3
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$build_drawing" "$out/drawing.pict" >/dev/null
case $mode in
  convert)
    "$pict" convert "$out/drawing.pict" "$out/again.pict" --vector
    cmp "$out/drawing.pict" "$out/again.pict"
    ;;
  libreoffice)
    soffice=$(command -v soffice || command -v libreoffice || true)
    if [ -z "$soffice" ]; then
      echo "LibreOffice is absent: skipped"
      exit 77
    fi
    HOME=$out "$soffice" --headless --convert-to svg --outdir "$out" "$out/drawing.pict" >/dev/null 2>&1
    test -s "$out/drawing.svg"
    grep -q "<svg" "$out/drawing.svg"
    ;;
  *)
    echo "unknown mode $mode" >&2
    exit 2
    ;;
esac
