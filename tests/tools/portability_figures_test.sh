#!/usr/bin/env bash
# The figures the guide gives for the built installer are the ones
# tools/portability.sh reads off it: the libraries and the C library floor
# exactly, the size within 0.2 MB (it moves with every change of code).
#
#   bash tests/tools/portability_figures_test.sh GUIDE INSTALLER READELF
set -uo pipefail
guide=$1 binary=$2
here=$(cd "$(dirname "$0")/../.." && pwd)
actual=$(READELF=$3 bash "$here/tools/portability.sh" "$binary") || exit 1
# The lines below "$ tools/portability.sh" in the guide, to the block's end.
stated=$(sed -n '/^\$ tools\/portability.sh/,/^```/{/^\$ /d;/^```/d;p}' "$guide")
[ -n "$stated" ] || { echo "no '\$ tools/portability.sh' block in $guide"; exit 1; }

status=0
for key in "needs:" "C library:"; do
  want=$(grep "^$key" <<<"$actual")
  have=$(grep "^$key" <<<"$stated")
  if [ "$want" != "$have" ]; then
    echo "$guide says:   $have"
    echo "the binary says: $want"
    status=1
  fi
done
want=$(sed -n 's/^size: \([0-9.]*\) MB$/\1/p' <<<"$actual")
have=$(sed -n 's/^size: \([0-9.]*\) MB$/\1/p' <<<"$stated")
if ! awk -v a="$want" -v b="$have" 'BEGIN { d = a - b; exit !(b != "" && d <= 0.2 && d >= -0.2) }'; then
  echo "$guide says the size is ${have:-(none)} MB; it is $want MB"
  status=1
fi
[ $status -eq 0 ] && echo "the guide's figures hold: $(echo $actual)"
exit $status
