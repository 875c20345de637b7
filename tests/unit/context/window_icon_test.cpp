/*
 * Checks the built-in window icon by reading single pixels out of its raw RGBA bytes. Fixed points
 * pin the main colours, a count over the whole image pins the rounded corners, and a few edge
 * pixels show that the bars are blended into the square. The bytes are shared static data, so the
 * context must point at the same memory as default_window_icon().
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "context/app_context.h"
#include "context/default_window_icon.h"

namespace corvane::context {
namespace {

using Pixel = std::array<std::uint8_t, 4>;

// Rows follow one another with four bytes a pixel: column 10 of row 7 starts at (7 * 32 + 10) * 4
// = 936. Nothing is checked here, so both numbers must lie inside the icon.
Pixel pixel(const sash::WindowIcon& icon, int column, int row) {
  const std::size_t at = (static_cast<std::size_t>(row) * icon.width + column) * 4;
  return {icon.rgba[at], icon.rgba[at + 1], icon.rgba[at + 2], icon.rgba[at + 3]};
}

TEST(DefaultWindowIcon, Is32By32RgbaInStaticData) {
  const sash::WindowIcon icon = default_window_icon();
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  EXPECT_EQ(icon.rgba.size(), 4096u);
  // Two calls must give the same address, which shows that the pixels are not built anew for each
  // caller.
  EXPECT_EQ(default_window_icon().rgba.data(), icon.rgba.data());

  const sash::AppContext context = build_app_context({});
  ASSERT_TRUE(context.default_window_icon);
  EXPECT_EQ(context.default_window_icon->rgba.data(), icon.rgba.data());
}

TEST(DefaultWindowIcon, NamedPixelsHoldTheirColours) {
  const sash::WindowIcon icon = default_window_icon();
  struct Case {
    int column;
    int row;
    Pixel expected;
  };
  const Case cases[] = {
      {0, 0, {0, 0, 0, 0}},           {31, 31, {0, 0, 0, 0}},         {31, 0, {0, 0, 0, 0}},
      {0, 31, {0, 0, 0, 0}},          {16, 16, {21, 22, 26, 255}},    {10, 7, {184, 87, 45, 255}},
      {10, 13, {244, 240, 233, 255}}, {10, 19, {244, 240, 233, 255}}, {8, 25, {244, 240, 233, 255}},
      {28, 7, {21, 22, 26, 255}},     {16, 10, {21, 22, 26, 255}},    {3, 16, {21, 22, 26, 255}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pixel(icon, c.column, c.row), c.expected) << c.column << ", " << c.row;
  }
}

TEST(DefaultWindowIcon, CornersAreRoundedAndBlended) {
  const sash::WindowIcon icon = default_window_icon();
  int transparent = 0;
  int partial = 0;
  int opaque = 0;
  for (int row = 0; row < 32; ++row) {
    for (int column = 0; column < 32; ++column) {
      const Pixel p = pixel(icon, column, row);
      if (p[3] == 0) {
        ++transparent;
        // A fully transparent pixel must also have zero colour bytes, not just zero alpha.
        EXPECT_EQ(p, (Pixel{0, 0, 0, 0}));
      } else if (p[3] < 255) {
        ++partial;
        // Alpha is not premultiplied: the edge keeps the square's colour.
        EXPECT_EQ(p, (Pixel{21, 22, 26, p[3]})) << column << ", " << row;
      } else {
        ++opaque;
      }
    }
  }
  // The three counts add up to 1024, which is 32 * 32, so a changed corner radius or edge moves
  // pixels from one count to another.
  EXPECT_EQ(transparent, 24);
  EXPECT_EQ(partial, 40);
  EXPECT_EQ(opaque, 960);
}

TEST(DefaultWindowIcon, BarEndsAreBlendedIntoTheSquare) {
  const sash::WindowIcon icon = default_window_icon();
  // The left end of the orange bar at its middle row, and its top-left corner.
  const Pixel end = pixel(icon, 6, 7);
  const Pixel corner = pixel(icon, 6, 6);
  EXPECT_EQ(end[3], 255);
  // Red is 21 in the square and 184 in the bar, so a value strictly between them is a mix of both.
  EXPECT_GT(end[0], 21);
  EXPECT_LT(end[0], 184);
  // The corner pixel is covered less by the bar than the middle of its end, so it stays closer to
  // the square's 21.
  EXPECT_LT(corner[0], end[0]);
  // Half-covered edge rows of the first cream bar.
  const Pixel edge = pixel(icon, 10, 11);
  EXPECT_GT(edge[0], 21);
  EXPECT_LT(edge[0], 244);
}

}  // namespace
}  // namespace corvane::context
