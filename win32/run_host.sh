#!/bin/sh
# Runs the C host over pictures:
#   run_host.sh HOST LIBDIR WORKDIR CORPUS FIXTURES
# FIXTURES is a (native) program that writes the host's own pictures into a
# folder; the pictures of the CORPUS folder follow (skipped when absent).
# The host's report goes to WORKDIR/report.txt and to the output; the run
# fails when the host found a broken convention, record or leak. Under a
# cross build PICT_HOST_RUNNER names the emulator (Wine) and its arguments.
set -eu
host=$1 libdir=$2 work=$3 corpus=$4 fixtures=$5
rm -rf "$work"
mkdir -p "$work/out" "$work/fixtures" "$work/bin" "$work/lib"
# The host and the libraries in separate folders, neither the current one:
# the filter must find the vector library beside itself, not by a search.
cp "$host" "$work/bin/"
for f in "$libdir"/*.dll "$libdir"/*.DLL "$libdir"/*.so; do
  [ -f "$f" ] && cp -L "$f" "$work/lib/"
done
host="$work/bin/$(basename "$host")"
libdir="$work/lib"
"$fixtures" "$work/fixtures"
set --
for f in "$work"/fixtures/*; do set -- "$@" "$f"; done
if [ -d "$corpus" ]; then
  for f in "$corpus"/*; do
    case $f in *.md | *.txt) continue ;; esac
    set -- "$@" "$f"
  done
else
  echo "note: no corpus at $corpus"
fi
status=0
${PICT_HOST_RUNNER:-} "$host" "$libdir" "$work/out" "$@" >"$work/report.txt" || status=$?
cat "$work/report.txt"
tail -n 1 "$work/report.txt" | grep -q '^done failures=0$' || status=1

# The vector library beside the host and in the current folder, but not
# beside the filter: the filter must not take it from there (-400).
stray="$work/stray"
mkdir -p "$stray/bin" "$stray/lib" "$stray/out"
cp "$host" "$stray/bin/"
for f in "$libdir"/*; do
  case $(basename "$f") in
    QVKRN11N.* | libQVKRN11N.*) cp "$f" "$stray/bin/" ;;
    *) cp "$f" "$stray/lib/" ;;
  esac
done
(cd "$stray/bin" && ${PICT_HOST_RUNNER:-} "./$(basename "$host")" "$stray/lib" "$stray/out" \
  "$work/fixtures/fx-drawing-v2.pict") >"$stray/report.txt" || status=1
if grep -q '^vinfo fx-drawing-v2.pict r=-400$' "$stray/report.txt"; then
  echo "stray vector library ignored: vinfo r=-400"
else
  echo "FAIL: the filter took a vector library from outside its own folder"
  cat "$stray/report.txt"
  status=1
fi
exit $status
