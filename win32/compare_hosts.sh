#!/bin/sh
# The same C host, built for Linux (i386) and for Windows, over the same
# pictures: the Windows build runs under Wine, and both reports must agree
# line for line (results, sizes, row and file checksums).
#   compare_hosts.sh WORKDIR CORPUS FIXTURES LINUX_HOST LINUX_LIBDIR WIN_HOST WIN_LIBDIR WINE_RUN PREFIX
set -eu
work=$1 corpus=$2 fixtures=$3 lhost=$4 llib=$5 whost=$6 wlib=$7 wine_run=$8 prefix=$9
here=$(dirname "$0")
status=0
echo "=== Linux"
PICT_HOST_RUNNER="" "$here/run_host.sh" "$lhost" "$llib" "$work/linux" "$corpus" "$fixtures" || status=1
echo "=== Windows, under Wine"
PICT_HOST_RUNNER="$wine_run $prefix" "$here/run_host.sh" "$whost" "$wlib" "$work/wine" "$corpus" "$fixtures" || status=1
echo "=== difference"
if diff "$work/linux/report.txt" "$work/wine/report.txt"; then
  echo "same: $(wc -l <"$work/linux/report.txt") lines"
else
  status=1
fi
exit $status
