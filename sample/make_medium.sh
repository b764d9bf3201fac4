#!/bin/sh
# Writes a medium: the table of contents and one tar archive per archive
# volume, holding exactly the paths the table of contents names for it,
# and the message translation files (*.nls) kept beside this script.
#   make_medium.sh TOC STAGING_DIR OUT_DIR [gzip]
# With "gzip", every archive VV is written compressed as VVtar.z instead.
set -eu
toc=$1 staging=$2 out=$3 form=${4:-plain}
mkdir -p "$out"
cp "$toc" "$out/01.toc"
for nls in "$(dirname "$0")"/*.nls; do
  if [ -e "$nls" ]; then cp "$nls" "$out/"; fi
done
volumes=$(tail -n +2 "$toc" | awk 'substr($0,4,1)!="*" {print substr($0,66,2)}' | sort -u)
for vv in $volumes; do
  list=$(mktemp)
  tail -n +2 "$toc" | awk -v vv="$vv" \
    'substr($0,4,1)!="*" && substr($0,66,2)==vv {print substr($0,81)}' > "$list"
  rm -f "$out/$vv.tar" "$out/${vv}tar.z"
  tar -cf "$out/$vv.tar" --no-recursion -C "$staging" -T "$list"
  if [ "$form" = gzip ]; then
    gzip -n -c "$out/$vv.tar" > "$out/${vv}tar.z"
    rm "$out/$vv.tar"
  fi
  rm -f "$list"
done
