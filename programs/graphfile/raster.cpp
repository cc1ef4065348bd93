/*
 * Draws antialiased lines, discs, rings and triangles into an RGB pixel buffer and encodes it as a
 * PNG in memory. Each shape works out, from the distance of a pixel's centre to its edges, a
 * coverage from 0 to 1, and blends its colour in where that is above 0. Drawing is confined to the
 * rows passed in, bottom excluded, so a picture can be drawn in bands that share no row. png()
 * encodes what the buffer holds when it is called, so it comes after the drawing.
 */
#include "raster.h"

#include <png.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <csetjmp>

#include "cli.h"

namespace gfcli {
namespace {

// Callers pass a distance inside the edge plus 0.5, which makes a ramp one pixel wide: 0.5 on the
// edge itself, 1 from half a pixel inside, 0 from half a pixel outside.
double clamp01(double v) {
  return v < 0 ? 0 : (v > 1 ? 1 : v);
}

void append_png_bytes(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(data), length);
}

// The output is in memory, so there is nothing to flush. Passing null instead would make libpng
// use its default, which takes the io pointer for a FILE.
void flush_nothing(png_structp) {}

}  // namespace

// Anything but '#' and six more characters gives black. For "#1a2b3c" the shifts leave 1a, 1a2b
// and 1a2b3c, and the casts keep the low byte of each: 1a, 2b, 3c.
Rgb rgb_of(std::string_view hex) {
  unsigned value = 0;
  if (hex.size() != 7 || hex[0] != '#') return {0, 0, 0};
  std::from_chars(hex.data() + 1, hex.data() + 7, value, 16);
  return {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value)};
}

// Three bytes a pixel, all 255, make a white page. The sizes are widened before multiplying: 40000
// by 40000 by 3 is too large for an int.
Canvas::Canvas(int width, int height)
    : width_(width),
      height_(height),
      pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 255) {}

// The box only limits the search and may be generous; `coverage` decides what is drawn. It is
// asked at pixel centres, x + 0.5 and y + 0.5.
template <typename Coverage>
void Canvas::fill_box(Rows rows, double x0, double y0, double x1, double y1, Rgb colour, Coverage coverage) {
  const int left = std::max(0, static_cast<int>(std::floor(x0)));
  const int right = std::min(width_ - 1, static_cast<int>(std::ceil(x1)));
  const int top = std::max(rows.top, static_cast<int>(std::floor(y0)));
  const int bottom = std::min(rows.bottom - 1, static_cast<int>(std::ceil(y1)));
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      const double a = coverage(x + 0.5, y + 0.5);
      if (a > 0) blend(x, y, colour, a);
    }
  }
}

void Canvas::line(Rows rows, double x1, double y1, double x2, double y2, double width, Rgb colour) {
  const double dx = x2 - x1, dy = y2 - y1;
  const double length = std::hypot(dx, dy);
  // Written as negations so that NaN is turned away along with zero; the divisions below need a
  // positive length.
  if (!(length > 0) || !(width > 0)) return;
  const double ux = dx / length, uy = dy / length;  // along the line
  const double nx = -uy, ny = ux;                   // across it
  // A line thinner than a pixel is drawn a pixel wide, fainter.
  const double half = std::max(width, 1.0) / 2, strength = std::min(width, 1.0);
  // Pixels whose centres lie farther from the line get nothing.
  const double reach = half + 0.5;
  const int top = std::max(rows.top, static_cast<int>(std::floor(std::min(y1, y2) - reach)));
  const int bottom = std::min(rows.bottom - 1, static_cast<int>(std::ceil(std::max(y1, y2) + reach)));
  const double box_left = std::min(x1, x2) - reach, box_right = std::max(x1, x2) + reach;
  for (int y = top; y <= bottom; ++y) {
    const double cy = y + 0.5;
    // The pixels of this row within `reach` of the line through the ends.
    double from = box_left, to = box_right;
    // Solves for the x where the distance across the line is -reach and +reach; which is the
    // smaller depends on the sign of nx. For a line of width 1 from (0,0) to (100,100), row 50
    // gives 49.09 to 51.91, so pixels 49 to 51 are visited instead of 0 to 100. A nearly
    // horizontal line would divide by almost zero and keeps the whole box.
    if (std::abs(nx) > 1e-12) {
      const double a = x1 + (-reach - ny * (cy - y1)) / nx, b = x1 + (reach - ny * (cy - y1)) / nx;
      from = std::max(from, std::min(a, b));
      to = std::min(to, std::max(a, b));
    }
    // Pixel x has its centre at x + 0.5, so these are the first and last pixels whose centres lie
    // in the span.
    const int left = std::max(0, static_cast<int>(std::ceil(from - 0.5)));
    const int right = std::min(width_ - 1, static_cast<int>(std::floor(to - 0.5)));
    for (int x = left; x <= right; ++x) {
      const double px = x + 0.5 - x1, py = cy - y1;
      const double along = px * ux + py * uy;
      const double across = std::abs(px * nx + py * ny);
      // One factor fades the sides, the other two the ends. With width 2, a centre 1.2 away across
      // the line gets 1 + 0.5 - 1.2 = 0.3.
      const double a = strength * clamp01(half + 0.5 - across) * clamp01(along + 0.5) * clamp01(length - along + 0.5);
      if (a > 0) blend(x, y, colour, a);
    }
  }
}

// The border straddles the radius: radius 15 and border 2 give a black disc to 16, then the fill
// over it to 14. The black must come first or it would hide the fill. A border of twice the radius
// or more leaves only black.
void Canvas::node(Rows rows, double x, double y, double radius, double border, Rgb fill) {
  const double outer = radius + border / 2, inner = radius - border / 2;
  const double reach = outer + 1;
  if (border > 0) {
    fill_box(rows, x - reach, y - reach, x + reach, y + reach, Rgb{0, 0, 0},
             [&](double px, double py) { return clamp01(outer + 0.5 - std::hypot(px - x, py - y)); });
  }
  const double filled = border > 0 ? inner : outer;
  if (filled > 0) {
    fill_box(rows, x - reach, y - reach, x + reach, y + reach, fill,
             [&](double px, double py) { return clamp01(filled + 0.5 - std::hypot(px - x, py - y)); });
  }
}

// Coverage depends on the distance from the circle itself, so the inside is left as it was, unlike
// in node().
void Canvas::ring(Rows rows, double x, double y, double radius, double width, Rgb colour) {
  const double half = std::max(width, 1.0) / 2, strength = std::min(width, 1.0);
  const double reach = radius + half + 1;
  fill_box(rows, x - reach, y - reach, x + reach, y + reach, colour, [&](double px, double py) {
    return strength * clamp01(half + 0.5 - std::abs(std::hypot(px - x, py - y) - radius));
  });
}

void Canvas::triangle(Rows rows, double x1, double y1, double x2, double y2, double x3, double y3, Rgb colour) {
  // Signed distances to the three sides, positive inside whatever the
  // triangle's orientation.
  const double orientation = (x2 - x1) * (y3 - y1) - (y2 - y1) * (x3 - x1) > 0 ? 1.0 : -1.0;
  const auto side = [&](double ax, double ay, double bx, double by, double px, double py) {
    const double length = std::hypot(bx - ax, by - ay);
    // A side without length counts as far outside, so a triangle with two equal corners draws
    // nothing.
    if (!(length > 0)) return -1e9;
    return orientation * ((bx - ax) * (py - ay) - (by - ay) * (px - ax)) / length;
  };
  fill_box(rows, std::min({x1, x2, x3}) - 1, std::min({y1, y2, y3}) - 1, std::max({x1, x2, x3}) + 1,
           std::max({y1, y2, y3}) + 1, colour, [&](double px, double py) {
             // The smallest of the three distances belongs to the nearest side, or is negative
             // when the point is outside.
             const double d =
                 std::min({side(x1, y1, x2, y2, px, py), side(x2, y2, x3, y3, px, py), side(x3, y3, x1, y1, px, py)});
             return clamp01(d + 0.5);
           });
}

namespace {

// libpng reports errors by longjmp: nothing with a destructor lives in this
// function between setjmp and the end of the writing.
bool write_png(png_structp png, png_infop info, std::string *out, int width, int height,
               const std::vector<png_bytep> *rows) {
  // A libpng error in any call below returns here a second time, with a nonzero value, so this
  // must stay ahead of them.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, append_png_bytes, flush_nothing);
  // Fast compression: a picture of a large graph is mostly white, and the
  // best levels cost seconds more for a few per cent.
  png_set_compression_level(png, 1);
  png_set_compression_strategy(png, 3);
  // The filter stores each pixel as its difference from the one to its left, which turns a run of
  // one colour into zeros.
  png_set_filter(png, 0, PNG_FILTER_SUB);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, const_cast<png_bytepp>(rows->data()));
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

std::string Canvas::png() const {
  // The row pointers lead into pixels_ without a copy. They and `out` live here, not in
  // write_png(), so a longjmp skips no destructor.
  std::vector<png_bytep> rows(static_cast<std::size_t>(height_));
  for (int y = 0; y < height_; ++y) {
    rows[static_cast<std::size_t>(y)] =
        const_cast<png_bytep>(&pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) * 3]);
  }
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
  const bool ok = info != nullptr && write_png(png, info, &out, width_, height_, &rows);
  // Runs on success and failure alike, and before the throw, which would otherwise leak the libpng
  // structures.
  png_destroy_write_struct(png == nullptr ? nullptr : &png, info == nullptr ? nullptr : &info);
  if (!ok) throw Failure(_("the PNG picture could not be written"));
  return out;
}

}  // namespace gfcli
