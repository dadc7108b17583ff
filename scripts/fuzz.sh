#!/usr/bin/env bash
# Builds and runs the libFuzzer targets of the image file readers, of the model importer's
# stream reader and of the property-value archive (tests/fuzz/fuzz_*.cpp) with clang,
# AddressSanitizer and UBSan; not part of the normal build (ctest replays each target's
# seeds, see tests/CMakeLists.txt).
#
#   scripts/fuzz.sh [seconds per target] [target names...]
#
# Targets: hdr_reader bmp_reader tga_reader ies_reader (our own formats, the default), and
# png_reader jpeg_reader (the library readers' error handling), model_stream (the bytes the
# importer program sends; a crash there would be a crash of the program), and value_archive
# (the property-value archive's load_any, seeded with the tests' archives), material_file
# (material files as the library reads them, texture-path rewriting included) and asset_file
# (the scene library's asset-file reader: asset files come from downloaded packages). Binaries and the
# growing corpora live in ${FUZZ_BUILD:-build-fuzz}; crash inputs are written there as
# crash-<hash>; keep each in tests/fuzz/seeds/<format>/ (once fixed), where ctest replays
# every stored input as the test test_fuzz_replay_<format>.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-180}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(hdr_reader bmp_reader tga_reader ies_reader)
out=${FUZZ_BUILD:-$root/build-fuzz}
mkdir -p "$out"

# Sources by name: under imaging/ (with the common image files), or a path from the root.
common=(file_mgr image_io_view pixel_types)
declare -A sources=(
  [model_stream]="platform/model_io/stream_reader"
  [hdr_reader]="hdr_reader"
  [bmp_reader]="bmp_reader"
  [tga_reader]="tga_reader"
  [ies_reader]="ies_profile"
  [png_reader]="png_reader"
  [jpeg_reader]="jpeg_reader jpeg_error"
  [value_archive]="(every file of values/)"
  [material_file]="app/library/material_file app/core/text/utf8_text values/wide_text (and the scene library)"
  [asset_file]="(the scene library with the component framework, os, undo and the model stream)"
)
declare -A libs=([value_archive]="-lboost_serialization -lz" [asset_file]="-lpthread -ldl" [material_file]="-lpthread -ldl")
# The scene library as a whole: its value types register each other at start-up.
scene_library=("$root"/platform/scenix/*.cpp "$root"/platform/plexo/*.cpp "$root"/platform/os/*.cpp
               "$root"/platform/model_io/stream_reader.cpp "$root"/platform/model_io/stream_writer.cpp
               "$root"/platform/model_io/import_budget.cpp "$root"/undo/*.cpp)
flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined
       -I"$root" -I"$root/platform" $(pkg-config --cflags Imath))

for t in "${targets[@]}"; do
  [ -n "${sources[$t]:-}" ] || { echo "unknown target $t" >&2; exit 2; }
  files=("$root/tests/fuzz/fuzz_$t.cpp")
  if [ "$t" = value_archive ]; then
    files+=("$root"/values/*.cpp)
  elif [ "$t" = material_file ]; then
    for s in app/library/material_file app/core/text/utf8_text values/wide_text; do files+=("$root/$s.cpp"); done
    files+=("${scene_library[@]}")
  elif [ "$t" = asset_file ]; then
    files+=("${scene_library[@]}")
  else
    case "${sources[$t]}" in
      */*) for s in ${sources[$t]}; do files+=("$root/$s.cpp"); done ;;
      *) for s in "${common[@]}" ${sources[$t]}; do files+=("$root/imaging/$s.cpp"); done ;;
    esac
  fi
  echo "== building fuzz_$t"
  clang++ "${flags[@]}" "${files[@]}" $(pkg-config --libs Imath libpng libjpeg) ${libs[$t]:-} -o "$out/fuzz_$t"
  corpus="$out/corpus/$t"
  mkdir -p "$corpus"
  seeds="$root/tests/fuzz/seeds/${t%_reader}"
  [ -d "$seeds" ] || seeds="$corpus"
  echo "== running fuzz_$t for ${seconds}s"
  (cd "$out" && ./"fuzz_$t" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
      -print_final_stats=1 "$corpus" "$seeds")
done
