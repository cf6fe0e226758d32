#!/usr/bin/env bash
# Checks that includes point down the ladder of layers only:
#   common <- metadata <- items <- tags <- methods <- engine <- console
# A file in src/<layer>/ or tests/<layer>/ may include headers of its own
# layer and of the layers below it (tests may also include tests/support).
# Prints every upward include and exits 1 when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

layers=(common metadata items tags methods engine console)
rank() {
  local i
  for i in "${!layers[@]}"; do
    [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }
  done
  echo -1
}

status=0
for tree in src tests; do
  for layer in "${layers[@]}"; do
    [ -d "$tree/$layer" ] || continue
    own=$(rank "$layer")
    while IFS=: read -r file line text; do
      target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([a-z]+)\/.*/\1/' <<<"$text")
      [ "$target" = "support" ] && [ "$tree" = tests ] && continue
      other=$(rank "$target")
      if [ "$other" -lt 0 ] || [ "$other" -gt "$own" ]; then
        echo "$file:$line: $layer includes $target: $text"
        status=1
      fi
    done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z]+/' "$tree/$layer" || true)
  done
done
[ "$status" -eq 0 ] && echo "Layers: every include points down the ladder."
exit "$status"
