#!/usr/bin/env bash
# The layer check passes a tree whose includes run down the layers and refuses one upward include,
# naming the file and the include.
set -euo pipefail
check=$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-layers.sh
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/Engine/Core" "$tree/Runtime/Match" "$tree/Runtime/Presentation" "$tree/Content"
echo '#pragma once' >"$tree/Engine/Core/Base.h"
printf '#include "Engine/Core/Base.h"\n' >"$tree/Runtime/Match/Rules.h"
printf '#include "Runtime/Match/Rules.h"\n#include <vector>\n' >"$tree/Runtime/Presentation/Look.h"
printf '#include "Runtime/Presentation/Look.h"\n' >"$tree/Content/Scene.cpp"
"$check" "$tree" >/dev/null || { echo "a clean tree was refused"; exit 1; }

printf '#include "Runtime/Presentation/Look.h"\n' >>"$tree/Runtime/Match/Rules.h"
if out=$("$check" "$tree" 2>&1); then echo "an upward include passed"; exit 1; fi
grep -q 'Runtime/Match/Rules.h includes "Runtime/Presentation/Look.h"' <<<"$out" || { echo "$out"; exit 1; }

# A class file straight under Runtime/ belongs to no subsystem.
sed -i '$d' "$tree/Runtime/Match/Rules.h"
echo '#pragma once' >"$tree/Runtime/Loose.h"
if "$check" "$tree" >/dev/null 2>&1; then echo "a file outside the subsystem folders passed"; exit 1; fi
echo "check-layers-test: ok"
