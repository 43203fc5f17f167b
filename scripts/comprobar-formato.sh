#!/usr/bin/env bash
# Checks that every C and C++ file of the tree, and every script the program puts into pages
# (shell/guiones/*.js, desktop/guiones/*.js), is as clang-format (the .clang-format beside the
# sources) would write it; names the files that are not, and fails.
#   scripts/comprobar-formato.sh
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
cd "$raiz"
if ! command -v clang-format >/dev/null; then
  echo "comprobar-formato: clang-format is missing (scripts/install-test-deps.sh installs it)" >&2
  exit 1
fi
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t ficheros < <(git ls-files '*.cpp' '*.hpp' '*.c' '*.h' 'shell/guiones/*.js' 'desktop/guiones/*.js')
else
  mapfile -t ficheros < <(find . -path ./build\* -prune -o -type f \
    \( -name '*.cpp' -o -name '*.hpp' -o -name '*.c' -o -name '*.h' \
    -o -path './shell/guiones/*.js' -o -path './desktop/guiones/*.js' \) -print)
fi
mal=()
for f in "${ficheros[@]}"; do
  clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || mal+=("$f")
done
if [ ${#mal[@]} -gt 0 ]; then
  echo "comprobar-formato: not as clang-format writes them (clang-format -i FILE mends it): ${mal[*]}" >&2
  exit 1
fi
echo "comprobar-formato: ${#ficheros[@]} files as clang-format writes them"
