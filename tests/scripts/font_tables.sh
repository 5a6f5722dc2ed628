# The build step that makes the VGA font tables: it accepts the code page 437 console
# fonts and refuses, with a message naming the file, fonts it cannot use.
set -u

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

tool=./make_font_tables
[ -x "$tool" ] || fail "no $tool in the build folder"
fonts=$(dirname "$ZEMBO_FONT_8X8")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# expect_refusal MESSAGE FONT8 FONT16: exit status 1, MESSAGE on standard error, no output.
expect_refusal() {
  local message=$1
  shift
  local errors
  errors=$("$tool" "$@" "$work/out.cpp" 2>&1 >/dev/null)
  local status=$?
  [ "$status" -eq 1 ] || fail "status $status for $*, expected 1"
  case "$errors" in
    *"$message"*) ;;
    *) fail "for $*: '$errors' does not say '$message'" ;;
  esac
  [ ! -e "$work/out.cpp" ] || fail "output left behind for $*"
}

printf 'not a font at all' > "$work/garbage.psf"
expect_refusal "garbage.psf: not a PSF1 or PSF2 font" "$work/garbage.psf" "$ZEMBO_FONT_8X16"
expect_refusal "cannot open $work/missing.psf" "$work/missing.psf" "$ZEMBO_FONT_8X16"
expect_refusal "has no Unicode table" "$fonts/cp850-8x8.psf.gz" "$ZEMBO_FONT_8X16"
expect_refusal "not a code page 437 font" "$fonts/lat1-08.psf.gz" "$ZEMBO_FONT_8X16"
expect_refusal "16 rows high, not 8 or 9" "$ZEMBO_FONT_8X16" "$ZEMBO_FONT_8X16"
expect_refusal "9 rows high, not 16 or 17" "$ZEMBO_FONT_8X8" "$ZEMBO_FONT_8X8"
head -c 600 "$ZEMBO_FONT_8X16" > "$work/cut.psf.gz"
expect_refusal "cut.psf.gz:" "$ZEMBO_FONT_8X8" "$work/cut.psf.gz"

"$tool" "$ZEMBO_FONT_8X8" > /dev/null 2>&1
[ $? -eq 2 ] || fail "a wrong argument count is not a usage error"

"$tool" "$ZEMBO_FONT_8X8" "$ZEMBO_FONT_8X16" "$work/out.cpp" || fail "the configured fonts are refused"
grep -q 'FONT_8X8' "$work/out.cpp" && grep -q 'FONT_8X16' "$work/out.cpp" || fail "tables missing from the output"
# 'A' of the 8x8 table, as the IBM PC's font has it.
grep -q '/\* 41 \*/ 0x30, 0x78, 0xCC, 0xCC, 0xFC, 0xCC, 0xCC, 0x00,$' "$work/out.cpp" || fail "8x8 'A' differs"
echo "font tables: all checks passed"
