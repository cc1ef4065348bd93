// A small rasteriser for large pictures: anti-aliased lines, discs with a
// border and arrowheads on an RGB canvas, written as PNG.  Graphviz draws
// through cairo, whose cost grows with each line's bounding box; a picture
// of tens of thousands of long arcs takes minutes there and seconds here.
#ifndef GRAPHFILE_PROGRAMS_GRAPHFILE_RASTER_H
#define GRAPHFILE_PROGRAMS_GRAPHFILE_RASTER_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gfcli {

struct Rgb {
  std::uint8_t r, g, b;
};

// "#rrggbb" as a colour; black for anything else.
Rgb rgb_of(std::string_view hex);

// The rows [top, bottom) of a canvas that one drawing pass may touch:
// passes over different rows may run at once, in separate threads.
struct Rows {
  int top, bottom;
};

class Canvas {
 public:
  // A white canvas of `width` x `height` pixels.
  Canvas(int width, int height);

  // Every row.
  Rows all() const { return {0, height_}; }

  // Each call below draws only within `rows`.

  // A line of `width` pixels from (x1, y1) to (x2, y2), with butt ends.
  void line(Rows rows, double x1, double y1, double x2, double y2, double width, Rgb colour);
  // A disc of `radius` pixels, filled with `fill`, with a black ring of
  // `border` pixels centred on its edge.
  void node(Rows rows, double x, double y, double radius, double border, Rgb fill);
  // A ring of `radius` pixels, `width` pixels wide (an arc from a node to
  // itself).
  void ring(Rows rows, double x, double y, double radius, double width, Rgb colour);
  // A filled triangle.
  void triangle(Rows rows, double x1, double y1, double x2, double y2, double x3, double y3, Rgb colour);

  // The canvas as the bytes of a PNG file.  Throws Failure when libpng
  // fails.
  std::string png() const;

  int width() const { return width_; }
  int height() const { return height_; }

 private:
  void blend(int x, int y, Rgb colour, double alpha) {
    const auto a = static_cast<unsigned>(alpha * 256 + 0.5);
    std::uint8_t *p =
        &pixels_[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 3];
    p[0] = static_cast<std::uint8_t>((p[0] * (256 - a) + colour.r * a) >> 8);
    p[1] = static_cast<std::uint8_t>((p[1] * (256 - a) + colour.g * a) >> 8);
    p[2] = static_cast<std::uint8_t>((p[2] * (256 - a) + colour.b * a) >> 8);
  }
  // Fills the set of pixels whose coverage `coverage(px, py)` gives, over
  // the rows and columns of the box.
  template <typename Coverage>
  void fill_box(Rows rows, double x0, double y0, double x1, double y1, Rgb colour, Coverage coverage);

  int width_, height_;
  std::vector<std::uint8_t> pixels_;  // rows of RGB
};

}  // namespace gfcli

#endif  // GRAPHFILE_PROGRAMS_GRAPHFILE_RASTER_H
