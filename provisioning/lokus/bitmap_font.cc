#include "provisioning/lokus/bitmap_font.h"

// The run data is the file font24.rle beside this source (made by
// tools/fontgen), included as it stands, with a closing 0 byte added.
#ifndef LOKUS_FONT_FILE
#error "LOKUS_FONT_FILE must name the font run file"
#endif

__asm__(
    ".section .rodata\n"
    ".balign 16\n"
    ".globl lokus_font_runs\n"
    ".hidden lokus_font_runs\n"
    ".type lokus_font_runs, %object\n"
    "lokus_font_runs:\n"
    ".incbin \"" LOKUS_FONT_FILE "\"\n"
    ".byte 0\n"
    "lokus_font_runs_end:\n"
    ".size lokus_font_runs, lokus_font_runs_end - lokus_font_runs\n"
    ".balign 8\n"
    ".globl lokus_font_runs_size\n"
    ".hidden lokus_font_runs_size\n"
    "lokus_font_runs_size:\n"
    ".quad lokus_font_runs_end - lokus_font_runs\n"
    ".previous\n");

extern "C" const uint8_t lokus_font_runs[] __attribute__((visibility("hidden")));
extern "C" const uint64_t lokus_font_runs_size __attribute__((visibility("hidden")));

namespace lokus {

const BitmapFont& builtin_font() {
  static const BitmapFont font = {
      static_cast<uint32_t>(kFontGlyphCount * kFontCell), kFontCell, kFontCell, kFontCell,
      lokus_font_runs, static_cast<size_t>(lokus_font_runs_size)};
  return font;
}

}  // namespace lokus
