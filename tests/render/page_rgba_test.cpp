// Texture pages as RGBA8 with their see-through texels kept.
#include <gtest/gtest.h>

#include "level/trlevel.h"
#include "render/textures.h"

namespace ruvik {
namespace {

// Texel names the four bytes of one RGBA8 texel in the order PageToRgba writes them: red, green,
// blue, alpha.
struct Texel {
  uint8_t r, g, b, a;
};

// Texel i occupies bytes 4*i through 4*i+3, so a full 256 by 256 page takes indices 0 to 65535.
Texel At(const std::vector<uint8_t>& rgba, size_t i) {
  return Texel{rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2], rgba[4 * i + 3]};
}

// TR1 pages hold one palette index per texel, so page 1 starts at byte 65536. Palette channels
// come out multiplied by 4, so entry 5 maps 63, 32 and 1 to 252, 128 and 4. Index 0 gives alpha 0,
// while any other index gives alpha 255.
TEST(PageToRgba, EightBitIndexZeroIsSeeThroughOthersOpaque) {
  Ttrlevel level;
  level.LevelVersion = kTR1;
  level.numTextiles = 2;
  level.textiles8.assign(2 * 65536, 0);
  level.Palette[3 * 5] = 63;
  level.Palette[3 * 5 + 1] = 32;
  level.Palette[3 * 5 + 2] = 1;
  level.textiles8[65536 + 1] = 5;  // page 1, texel 1
  const auto rgba = PageToRgba(level, 1);
  ASSERT_EQ(rgba.size(), 256u * 256u * 4u);
  EXPECT_EQ(At(rgba, 0).a, 0);
  const Texel t = At(rgba, 1);
  EXPECT_EQ(t.r, 252);
  EXPECT_EQ(t.g, 128);
  EXPECT_EQ(t.b, 4);
  EXPECT_EQ(t.a, 255);
}

// Words are stored low byte first. A set top bit gives alpha 255 and a clear one gives alpha 0.
// Each 5-bit channel maps 31 to 255, so 0x83E0 gives pure green and 0xFC00 gives pure red. Texels
// with the top bit clear keep their colour, as 0x7FFF does.
TEST(PageToRgba, SixteenBitTopBitIsAlpha) {
  Ttrlevel level;
  level.LevelVersion = kTR2;
  level.numTextiles = 1;
  level.textiles8.assign(65536, 7);  // the 16-bit pages win over the 8-bit ones
  level.textiles16.assign(131072, 0);
  const uint16_t words[] = {0x7FFF, 0xFFFF, 0x8000, 0x83E0, 0xFC00};
  for (size_t i = 0; i < 5; ++i) {
    level.textiles16[2 * i] = uint8_t(words[i]);
    level.textiles16[2 * i + 1] = uint8_t(words[i] >> 8);
  }
  const auto rgba = PageToRgba(level, 0);
  ASSERT_EQ(rgba.size(), 256u * 256u * 4u);
  struct Case {
    Texel want;
  } cases[] = {{{255, 255, 255, 0}},
               {{255, 255, 255, 255}},
               {{0, 0, 0, 255}},
               {{0, 255, 0, 255}},
               {{255, 0, 0, 255}}};
  for (size_t i = 0; i < 5; ++i) {
    const Texel t = At(rgba, i);
    EXPECT_EQ(t.r, cases[i].want.r) << i;
    EXPECT_EQ(t.g, cases[i].want.g) << i;
    EXPECT_EQ(t.b, cases[i].want.b) << i;
    EXPECT_EQ(t.a, cases[i].want.a) << i;
  }
}

// TR4 texels are stored BGRA and come out swapped to RGBA with their alpha kept. The 16-bit data
// is all 0xFF, yet texel 0 of page 0 reads alpha 0, so the 32-bit pages are the ones read.
TEST(PageToRgba, ThirtyTwoBitKeepsAlphaAndCutPagesAreOpaqueBlack) {
  Ttrlevel level;
  level.LevelVersion = kTR4;
  level.numTextiles = 2;
  level.textiles16.assign(2 * 131072, 0xFF);
  // Page 0 whole and one texel of page 1: the rest of page 1 is cut.
  level.textiles32.assign(65536 * 4 + 4, 0);
  const uint8_t bgra[] = {10, 20, 30, 128};
  std::copy(bgra, bgra + 4, level.textiles32.begin() + 4 * 3);
  std::copy(bgra, bgra + 4, level.textiles32.begin() + 65536 * 4);
  const auto page0 = PageToRgba(level, 0);
  const Texel t = At(page0, 3);
  EXPECT_EQ(t.r, 30);
  EXPECT_EQ(t.g, 20);
  EXPECT_EQ(t.b, 10);
  EXPECT_EQ(t.a, 128);
  EXPECT_EQ(At(page0, 0).a, 0);
  const auto page1 = PageToRgba(level, 1);
  EXPECT_EQ(At(page1, 0).a, 128);
  const Texel cut = At(page1, 1);
  EXPECT_EQ(cut.r + cut.g + cut.b, 0);
  EXPECT_EQ(cut.a, 255);
}

// A page index below zero or equal to numTextiles gives an empty vector rather than a page.
TEST(PageToRgba, PagesTheLevelDoesNotHoldGiveNothing) {
  Ttrlevel level;
  level.LevelVersion = kTR3;
  level.numTextiles = 1;
  level.textiles16.assign(131072, 0);
  EXPECT_TRUE(PageToRgba(level, -1).empty());
  EXPECT_TRUE(PageToRgba(level, 1).empty());
  EXPECT_EQ(PageToRgba(level, 0).size(), 256u * 256u * 4u);
}

}  // namespace
}  // namespace ruvik
