#pragma once

// The default window icon, drawn at compile time: a near-black rounded square
// with one orange-brown and three cream bars with rounded ends. Each pixel is
// sampled 8 x 8 times; edges are blended by coverage.

#include <array>
#include <cstddef>
#include <cstdint>

namespace corvane::context {

inline constexpr std::uint32_t kIconSize = 32;
inline constexpr std::size_t kIconBytes = kIconSize * kIconSize * 4;

namespace icon_drawing {

struct Rgb {
  int red;
  int green;
  int blue;
};

inline constexpr Rgb kSquare{21, 22, 26};
inline constexpr Rgb kOrange{184, 87, 45};
inline constexpr Rgb kCream{244, 240, 233};

// Geometry in sixteenths of a pixel, so that every sample centre is an integer.
inline constexpr int kUnit = 16;
inline constexpr int kSamples = 8;
inline constexpr int kExtent = static_cast<int>(kIconSize) * kUnit;
inline constexpr int kCornerRadius = 108;  // 6.75 px
inline constexpr int kBarRadius = 24;      // 1.5 px: half the bar height and its end caps

struct Bar {
  int left;
  int right;
  int centre_y;
  Rgb colour;
};

// All start 6 px from the left; lengths 20, 15, 11 and 6 px.
inline constexpr std::array<Bar, 4> kBars{{
    {6 * kUnit, 26 * kUnit, 120, kOrange},  // rows 6 to 8
    {6 * kUnit, 21 * kUnit, 208, kCream},   // rows 11 to 14
    {6 * kUnit, 17 * kUnit, 304, kCream},   // rows 17 to 20
    {6 * kUnit, 12 * kUnit, 400, kCream},   // rows 23 to 26
}};

constexpr int clamp(int value, int low, int high) {
  return value < low ? low : (value > high ? high : value);
}

constexpr bool within(int x, int y, int centre_x, int centre_y, int radius) {
  const int dx = x - centre_x;
  const int dy = y - centre_y;
  return dx * dx + dy * dy <= radius * radius;
}

constexpr bool in_square(int x, int y) {
  return within(x, y, clamp(x, kCornerRadius, kExtent - kCornerRadius),
                clamp(y, kCornerRadius, kExtent - kCornerRadius), kCornerRadius);
}

constexpr bool in_bar(const Bar& bar, int x, int y) {
  return within(x, y, clamp(x, bar.left + kBarRadius, bar.right - kBarRadius), bar.centre_y,
                kBarRadius);
}

constexpr Rgb colour_at(int x, int y) {
  for (const Bar& bar : kBars) {
    if (in_bar(bar, x, y)) {
      return bar.colour;
    }
  }
  return kSquare;
}

constexpr bool overlaps(int low, int high, int other_low, int other_high) {
  return low < other_high && other_low < high;
}

// A pixel away from the rounded corners and from every bar is plain square
// colour and needs no sampling (which keeps the compile-time work small).
constexpr bool is_plain(int column, int row) {
  const int left = column * kUnit;
  const int top = row * kUnit;
  const bool corner_column = overlaps(left, left + kUnit, 0, kCornerRadius) ||
                             overlaps(left, left + kUnit, kExtent - kCornerRadius, kExtent);
  const bool corner_row = overlaps(top, top + kUnit, 0, kCornerRadius) ||
                          overlaps(top, top + kUnit, kExtent - kCornerRadius, kExtent);
  if (corner_column && corner_row) {
    return false;
  }
  for (const Bar& bar : kBars) {
    if (overlaps(left, left + kUnit, bar.left, bar.right) &&
        overlaps(top, top + kUnit, bar.centre_y - kBarRadius, bar.centre_y + kBarRadius)) {
      return false;
    }
  }
  return true;
}

constexpr std::uint8_t rounded_share(int sum, int count) {
  return static_cast<std::uint8_t>((sum + count / 2) / count);
}

}  // namespace icon_drawing

// 8-bit RGBA, alpha not premultiplied, rows from the top.
constexpr std::array<std::uint8_t, kIconBytes> draw_default_icon() {
  using namespace icon_drawing;
  std::array<std::uint8_t, kIconBytes> pixels{};
  constexpr int samples = kSamples * kSamples;
  for (int row = 0; row < static_cast<int>(kIconSize); ++row) {
    for (int column = 0; column < static_cast<int>(kIconSize); ++column) {
      const std::size_t at = (static_cast<std::size_t>(row) * kIconSize + column) * 4;
      if (is_plain(column, row)) {
        pixels[at] = kSquare.red;
        pixels[at + 1] = kSquare.green;
        pixels[at + 2] = kSquare.blue;
        pixels[at + 3] = 255;
        continue;
      }
      int covered = 0;
      int red = 0;
      int green = 0;
      int blue = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const int x = column * kUnit + 2 * sx + 1;
          const int y = row * kUnit + 2 * sy + 1;
          if (!in_square(x, y)) {
            continue;
          }
          const Rgb colour = colour_at(x, y);
          ++covered;
          red += colour.red;
          green += colour.green;
          blue += colour.blue;
        }
      }
      if (covered == 0) {
        continue;  // fully transparent: stays (0, 0, 0, 0)
      }
      pixels[at] = rounded_share(red, covered);
      pixels[at + 1] = rounded_share(green, covered);
      pixels[at + 2] = rounded_share(blue, covered);
      pixels[at + 3] = rounded_share(255 * covered, samples);
    }
  }
  return pixels;
}

}  // namespace corvane::context
