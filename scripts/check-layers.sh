#!/usr/bin/env bash
# Fails when a file of the game includes from a higher layer than its own. Layers, lowest first:
#   Engine < Server < Runtime/Match < Runtime/Control < Runtime/Presentation < Runtime/Screens
#   < Runtime/Net < Runtime/Lab < Content < App
# A lower layer reaches a higher one only through static hooks that the higher one sets at start-up.
# Tests/ and bench/ may include anything. Usage: scripts/check-layers.sh [root]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

rank() {
    case "$1" in
        Engine/*) echo 0 ;;
        Server/*) echo 1 ;;
        Runtime/Match/*) echo 2 ;;
        Runtime/Control/*) echo 3 ;;
        Runtime/Presentation/*) echo 4 ;;
        Runtime/Screens/*) echo 5 ;;
        Runtime/Net/*) echo 6 ;;
        Runtime/Lab/*) echo 7 ;;
        Content/*) echo 8 ;;
        App/*) echo 9 ;;
        *) echo -1 ;;
    esac
}

failed=0
while IFS= read -r file; do
    own=$(rank "$file")
    if [[ $own -lt 0 ]]; then
        echo "check-layers: $file is in no layer (Runtime/ holds only the subsystem folders)"
        failed=1
        continue
    fi
    while IFS= read -r line; do
        target=${line#*\"}
        target=${target%%\"*}
        their=$(rank "$target")
        # Includes outside the tree's layer folders (a sibling header by bare name) are the file's own folder.
        [[ $their -lt 0 ]] && continue
        if [[ $their -gt $own ]]; then
            echo "check-layers: $file includes \"$target\", which is a higher layer"
            failed=1
        fi
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done < <(find Engine Server Runtime Content App -type f \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | sort)

if [[ $failed -ne 0 ]]; then
    echo "check-layers: failed"
    exit 1
fi
echo "check-layers: every include runs down the layers"
