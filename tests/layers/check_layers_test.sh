#!/usr/bin/env bash
# scripts/check-layers on a copy of the tree: the clean copy passes, and
# each planted line (an upward or sideways include, a system-call header, a
# direct file open) makes it fail, naming the planted file and line.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
mkdir -p "$copy/scripts"
cp -r "$source_dir/src" "$source_dir/tools" "$copy/"
cp "$source_dir/scripts/check-layers" "$copy/scripts/"

failures=0
if ! out=$("$copy/scripts/check-layers" "$copy" 2>&1); then
  echo "FAIL: the clean tree does not pass:"
  echo "$out"
  failures=1
fi

# file|line planted at its end
plants=(
  'src/tournament/signon.cpp|#include "shell/daily_run.h"'
  'src/tournament/listings.cpp|#include "league/inbound.h"'
  'src/tournament/deletion.cpp|#include "mail/mail.h"'
  'src/mail/composer.cpp|#include "league/outbound.h"'
  'src/table/round.cpp|#include "mail/mail.h"'
  'src/game/screens.cpp|#include "tournament/players.h"'
  'src/platform/files.cpp|#include "doorkit/opendoor.h"'
  'src/doorkit/keys.cpp|#include "../game/settings.h"'
  'src/league/merge.cpp|#include <sys/stat.h>'
  'src/game/settings.cpp|#include <filesystem>'
  'src/table/shoe.cpp|static FILE* Planted() { return std::fopen("x", "r"); }'
  'src/mail/composer.cpp|static void Planted() { std::ifstream in("x"); }'
)
for plant in "${plants[@]}"; do
  file=${plant%%|*}
  text=${plant#*|}
  cp "$copy/$file" "$copy/$file.orig"
  printf '%s\n' "$text" >>"$copy/$file"
  line=$(wc -l <"$copy/$file")
  status=0
  out=$("$copy/scripts/check-layers" "$copy" 2>&1) || status=$?
  if [ "$status" -ne 1 ] || ! grep -qF "$file:$line:" <<<"$out"; then
    echo "FAIL: planting '$text' in $file: exit $status"
    echo "$out"
    failures=1
  fi
  mv "$copy/$file.orig" "$copy/$file"
done
[ $failures -eq 0 ] && echo "check-layers: the clean tree passes and each of ${#plants[@]} plants fails"
exit $failures
