#!/usr/bin/env bash
# tools/check-format.sh [--fix]: lists the tree's C++ sources whose layout differs from
# .clang-format and exits 1 if there is one; --fix rewrites them instead. CLANG_FORMAT names the
# program (clang-format-14 by default: another version lays some lines out differently).
set -euo pipefail
cd "$(dirname "$0")/.."
fix=0
case "${1:-}" in
  --fix) fix=1 ;;
  "") ;;
  *) echo "usage: $0 [--fix]" >&2; exit 2 ;;
esac
format=${CLANG_FORMAT:-clang-format-14}
if ! command -v "$format" >/dev/null; then
  echo "check-format: no $format (make format-deps installs it)" >&2
  exit 2
fi

# The tracked sources, or in a tree without git the folders that hold them.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.h' '*.hpp' '*.c' '*.cc' '*.cpp')
else
  mapfile -t files < <(find Scripts app platform tests bench fuzz -type f \
    \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cc' -o -name '*.cpp' \) | sort)
fi

if [ "$fix" = 1 ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 16 -P "$(nproc 2>/dev/null || echo 2)" "$format" -i --style=file
  exit 0
fi
export format
differ=$(printf '%s\0' "${files[@]}" | xargs -0 -n 1 -P "$(nproc 2>/dev/null || echo 2)" sh -c \
  '"$format" --style=file "$1" | cmp -s - "$1" || echo "$1"' sh | sort)
if [ -n "$differ" ]; then
  echo "$differ"
  echo "check-format: $(echo "$differ" | wc -l) of ${#files[@]} files differ from .clang-format (make format rewrites them)" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files follow .clang-format"
