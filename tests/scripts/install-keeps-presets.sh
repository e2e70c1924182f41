#!/usr/bin/env bash
# Installing over installed bundles keeps the user's presets files; a first install brings the factory ones.
set -euo pipefail
repo=$1
build_dir=$2
target=$(mktemp -d)
trap 'rm -rf "$target"' EXIT

install_bundles() { BUILD_DIR=$build_dir VST3_DIR=$target/vst3 LV2_DIR=$target/lv2 "$repo/scripts/install-bundle" >/dev/null; }

# bundle, its plug-in binary
bundles=(
    "vst3/Brambleway.vst3" "Contents/x86_64-linux/Brambleway.so"
    "lv2/Brambleway.lv2" "libBrambleway.so"
)

install_bundles
for ((i = 0; i < ${#bundles[@]}; i += 2)); do
    bundle=$target/${bundles[i]}
    grep -q '"Gated Hall"' "$bundle/BramblewayPresetsV3.json" || { echo "first install of $bundle lacks the factory presets"; exit 1; }
    [ -f "$bundle/${bundles[i + 1]}" ] || { echo "no plug-in binary installed in $bundle"; exit 1; }
    printf '{"Presets": [{"PresetName": "Mine"}]}\0' > "$bundle/BramblewayPresetsV3.json"
done

install_bundles
for ((i = 0; i < ${#bundles[@]}; i += 2)); do
    bundle=$target/${bundles[i]}
    grep -q '"Mine"' "$bundle/BramblewayPresetsV3.json" || { echo "reinstall overwrote the user's presets in $bundle"; exit 1; }
done
echo "ok"
