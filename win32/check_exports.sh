#!/bin/sh
# Reads the export and import tables of the Windows build with objdump and
# checks the interface a host relies on:
#   pictfilter.dll exports exactly fltInfo, fltLoad and fltSave, undecorated;
#   it imports the nine kernel services by ordinal only, and
#   nothing but the kernel and system DLLs (no GCC or C++ runtime DLLs);
#   ZQKRN11n.dll exports the nine services at their ordinals, under plain names;
#   QVKRN11N.DLL exports the eighteen entry points under plain names;
#   the host program needs only system DLLs;
#   the three DLLs are relocatable (DYNAMIC_BASE, a .reloc section) and NX_COMPAT.
# Usage: check_exports.sh OBJDUMP FILTER KERNEL VECLIB HOST
set -eu
objdump=$1 filter=$2 kernel=$3 veclib=$4 host=$5
status=0
bad() { echo "FAIL: $*"; status=1; }

# "ordinal name" per exported name.
exports() {
  "$objdump" -p "$1" | awk '
    /^Ordinal Base/ { base = $3 }
    /^Export Address Table -- Ordinal Base/ { base = $NF }
    /^\[Ordinal\/Name Pointer\] Table/ { on = 1; next }
    on && NF == 0 { on = 0 }
    on { i = $0; sub(/^[ \t]*\[ */, "", i); sub(/\].*/, "", i); print i + base, $NF }'
}
# "dll ordinal name" per import; name is <none> for an import by ordinal.
imports() {
  "$objdump" -p "$1" | awk '
    /DLL Name:/ { dll = $NF; on = 1; next }
    on && /Hint\/Ord/ { next }
    on && NF == 0 { on = 0; next }
    on && NF >= 3 { print dll, $2, $3 }'
}
dlls() { imports "$1" | awk '{print $1}' | sort -u; }

# System DLLs a DLL built here may need; anything else is a runtime that
# should have been linked statically.
system_only() {
  for d in $(dlls "$1"); do
    case $(echo "$d" | tr 'A-Z' 'a-z') in
      kernel32.dll | msvcrt.dll | user32.dll | advapi32.dll | ntdll.dll) ;;
      "$2") ;;
      *) bad "$(basename "$1") imports $d" ;;
    esac
  done
}

# The filter's exports.
names=$(exports "$filter" | awk '{print $2}' | sort | tr '\n' ' ')
[ "$names" = "fltInfo fltLoad fltSave " ] || bad "pictfilter.dll exports '$names', want 'fltInfo fltLoad fltSave'"

# The filter's kernel imports: by ordinal, each one of the nine.
services="134 163 174 179 188 189 190 191 192"
kimports=$(imports "$filter" | awk 'tolower($1) == "zqkrn11n.dll"')
[ -n "$kimports" ] || bad "pictfilter.dll does not import ZQKRN11n.dll"
echo "$kimports" | while read -r dll ord name; do
  [ -n "$dll" ] || continue
  [ "$name" = "<none>" ] || echo "FAIL: pictfilter.dll imports $name from $dll by name"
  case " $services " in *" $ord "*) ;; *) echo "FAIL: pictfilter.dll imports ordinal $ord from $dll" ;; esac
done | grep . && status=1
got=$(echo "$kimports" | awk '{print $2}' | sort -n | tr '\n' ' ')
[ "$got" = "$services " ] || bad "pictfilter.dll imports ordinals '$got' from the kernel, want '$services'"
echo "pictfilter.dll imports from ZQKRN11n.dll by ordinal: $got"
system_only "$filter" zqkrn11n.dll

# The kernel's services at their ordinals, plain names.
kexports=$(exports "$kernel")
for pair in 134:krnInitBitmap 163:krnCreatePalette 174:krnAlloc 179:krnFree 188:krnClose 189:krnOpen \
            190:krnRead 191:krnSeek 192:krnWrite; do
  echo "$kexports" | grep -qx "${pair%%:*} ${pair#*:}" || bad "ZQKRN11n.dll lacks ${pair#*:} at ordinal ${pair%%:*}"
done
echo "$kexports" | grep -q '@' && bad "ZQKRN11n.dll exports decorated names"
system_only "$kernel" ""

# The vector library's entry points.
vnames=$(exports "$veclib" | awk '{print $2}')
for n in Q_VecInit Q_VecFree Q_VecCopy Q_VecSetPan Q_VecSetCamera Q_VecArrayGet Q_VecPointCopy Q_VecSin \
         Q_VecCos Q_VecGetSize Q_VecAddPen Q_VecAddFont Q_VecAddBrush Q_VecAddLine Q_VecAddText \
         Q_VecAddPolygon Q_VecAddElliptical Q_VecCreateObjects; do
  echo "$vnames" | grep -qx "$n" || bad "QVKRN11N.DLL lacks $n"
done
echo "$vnames" | grep -q '@' && bad "QVKRN11N.DLL exports decorated names"
system_only "$veclib" ""
system_only "$host" ""

# Each DLL can be moved by the loader (randomised addresses) and keeps its
# data non-executable.
for dll in "$filter" "$kernel" "$veclib"; do
  head=$("$objdump" -p "$dll")
  for flag in DYNAMIC_BASE NX_COMPAT; do
    echo "$head" | grep -q "$flag" || bad "$(basename "$dll") lacks $flag"
  done
  "$objdump" -h "$dll" | grep -q '\.reloc' || bad "$(basename "$dll") has no relocations"
done

[ $status -eq 0 ] && echo "exports and imports as expected"
exit $status
