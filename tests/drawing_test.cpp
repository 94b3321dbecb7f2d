// The display's drawing: the raw fill, keyed and clipped copies, the blended
// highlight, the canvas's rectangles, and the choice of display mode.
#include <gtest/gtest.h>

#include "platform/components/canvas.h"
#include "platform/components/display.h"
#include "platform/base/errors.h"
#include "platform/components/imagelist.h"
#include "platform/drawing/surface.h"

namespace brastelon {
namespace {

// Draws small pictures into surfaces in memory and compares the 16-bit pixels with values worked
// out beforehand. A picture is put into a TPictureCollectionItem, and MakeSurface has to run
// before Draw or DrawAlpha can show it. The surface is first filled with a known value, which
// tells afterwards which pixels were left alone. The later tests cover finding images by name,
// canvas rectangles, colour and font size conversion, and ChooseDisplayMode, which works on plain
// lists of sizes. Solid stores three bytes a pixel with no padding between rows.
Picture Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  Picture p;
  p.Width = w;
  p.Height = h;
  for (int i = 0; i < w * h; ++i) p.Rgb.insert(p.Rgb.end(), {r, g, b});
  return p;
}

TEST(Drawing, FillStoresTheRawValueUnconverted) {
  Surface s(8, 4);
  // 200 is 0x00C8 and goes in as the pixel itself. Read as 5-6-5 it means red 0, green 6, blue 8,
  // not a grey of 200.
  s.Fill(200);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(s.Pixel(x, y), 0x00C8);
}

TEST(Drawing, KeyColourIsSkippedAndEverythingElseReplaces) {
  Picture p = Solid(3, 1, 255, 0, 0);  // red key ...
  // At three bytes a pixel, bytes 3 to 5 are the pixel at x = 1.
  p.Rgb[3] = 10, p.Rgb[4] = 20, p.Rgb[5] = 30;  // ... with one other pixel in the middle
  TPictureCollectionItem item;
  item.Picture = p;
  item.Transparent = true;
  item.TransparentColor = RGB(255, 0, 0);
  item.MakeSurface();
  Surface dest(3, 1);
  dest.Fill(200);
  item.Draw(&dest, 0, 0, 0);
  EXPECT_EQ(dest.Pixel(0, 0), 200);
  EXPECT_EQ(dest.Pixel(1, 0), To565(10, 20, 30));
  EXPECT_EQ(dest.Pixel(2, 0), 200);
}

// A 4x4 picture whose pixel value tells where it came from, drawn clipped.
TEST(Drawing, ClippedDrawKeepsTheVisiblePartInPlace) {
  struct Case {
    int x, y;
  };
  // The positions cut the item at each side and at corners: at (-2, 0) the two left columns are
  // lost, at (5, 1) the rightmost one, and at (-3, -3) and (7, 7) a single pixel remains.
  for (const Case c : {Case{-2, 0}, Case{0, -3}, Case{5, 1}, Case{-1, 6}, Case{-3, -3}, Case{7, 7}}) {
    Picture p;
    p.Width = p.Height = 4;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) p.Rgb.insert(p.Rgb.end(), {uint8_t(x * 64), uint8_t(y * 64), 8});
    TPictureCollectionItem item;
    item.Picture = p;
    item.MakeSurface();
    Surface dest(8, 8);
    dest.Fill(1);
    item.Draw(&dest, c.x, c.y, 0);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        // Back from the surface to the picture: with the item at x = -2, surface column 0 must
        // show picture column 2. A copy that clipped the target but not the source would show
        // column 0 there.
        const int px = x - c.x, py = y - c.y;
        const bool inside = px >= 0 && px < 4 && py >= 0 && py < 4;
        const uint16_t want = inside ? To565(uint8_t(px * 64), uint8_t(py * 64), 8) : 1;
        ASSERT_EQ(dest.Pixel(x, y), want) << "item at " << c.x << "," << c.y << " pixel " << x << "," << y;
      }
  }
}

TEST(Drawing, FarOffOrWithoutSurfaceDrawsNothing) {
  TPictureCollectionItem item;
  item.Picture = Solid(4, 4, 255, 255, 255);
  Surface dest(8, 8);
  dest.Fill(1);
  item.Draw(&dest, 0, 0, 0);  // no surface yet: the display is not initialised
  item.MakeSurface();
  // These three positions touch the surface without overlapping it: column 8 is the first beyond
  // the right edge, and an item 4 wide at -4 ends at column -1.
  item.Draw(&dest, 8, 0, 0);
  item.Draw(&dest, 0, 8, 0);
  item.Draw(&dest, -4, 0, 0);
  item.Draw(&dest, 2000000000, -2000000000, 0);
  item.Draw(&dest, 0, 0, 1);  // only pattern 0 exists
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(dest.Pixel(x, y), 1);
}

TEST(Drawing, HighlightBlendGivesTheStoredChannels) {
  TPictureCollectionItem highlight;
  highlight.Picture = Solid(10, 10, 7, 218, 253);  // (0, 216, 248) once in 5-6-5
  highlight.MakeSurface();
  Surface dest(640, 480);
  dest.Fill(200);  // (0, 24, 64)
  // The right and bottom edges are exclusive, so the band is rows 180 to 199; the 10x10 picture
  // has to cover all 640 columns of it.
  highlight.DrawAlpha(&dest, {0, 180, 640, 200}, 0, 155);
  // The highlight weighs 155/256 and the fill 101/256. Green: (216 * 155 + 24 * 101) / 256 = 140,
  // stored as 35; blue: (248 * 155 + 64 * 101) / 256 = 175, stored as 21. Cutting each green
  // product short before adding gives 130 + 9 = 139, stored as 34, so the order of rounding
  // matters.
  const uint16_t band = uint16_t((0 << 11) | (35 << 5) | 21);
  for (int x : {0, 1, 320, 639}) {
    EXPECT_EQ(dest.Pixel(x, 180), band);
    EXPECT_EQ(dest.Pixel(x, 199), band);
    EXPECT_EQ(dest.Pixel(x, 179), 200);
    EXPECT_EQ(dest.Pixel(x, 200), 200);
  }
}

TEST(Drawing, BlendRectangleIsClippedToTheSurface) {
  TPictureCollectionItem highlight;
  highlight.Picture = Solid(10, 10, 255, 255, 255);
  highlight.MakeSurface();
  Surface dest(4, 4);
  dest.Fill(0);
  highlight.DrawAlpha(&dest, {-5, -5, 2, 2}, 0, 155);
  highlight.DrawAlpha(&dest, {3, 3, 100, 100}, 0, 155);
  highlight.DrawAlpha(&dest, {2, 0, 2, 4}, 0, 155);  // empty
  // Over a fill of 0 just the highlight's share is left. White is 248, 252, 248 once in 5-6-5,
  // which gives 150, 152, 150.
  const uint16_t mixed = To565(uint8_t(248 * 155 / 256), uint8_t(252 * 155 / 256), uint8_t(248 * 155 / 256));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      // The first rectangle leaves columns and rows 0 and 1, the second the pixel (3, 3). They do
      // not overlap, so no pixel is blended twice.
      const bool covered = (x < 2 && y < 2) || (x == 3 && y == 3);
      ASSERT_EQ(dest.Pixel(x, y), covered ? mixed : 0) << x << "," << y;
    }
}

TEST(Drawing, ItemsAreFoundWithoutRegardToCase) {
  TDXImageList list;
  list.Items.Add("raketka");
  // Comparing addresses shows that both spellings lead to the same stored item, not to two equal
  // ones.
  EXPECT_EQ(&list.Items.Find("RaKeTkA"), &list.Items.Find("raketka"));
  try {
    list.Items.Find("nothing");
    FAIL();
  } catch (const PlatformError& e) {
    EXPECT_STREQ(e.what(), "Image 'nothing' not found");
  }
}

// Rows of a rectangle drawn on a white field: P pen, B brush, . untouched.
std::vector<std::string> Draw(TCanvas& canvas, Surface& s, int l, int t, int r, int b) {
  // White again before each rectangle, so nothing of an earlier call is left in the rows.
  s.Fill(0xFFFF);
  canvas.Rectangle(l, t, r, b);
  std::vector<std::string> rows;
  for (int y = 0; y < s.Height(); ++y) {
    std::string row;
    for (int x = 0; x < s.Width(); ++x) {
      const uint16_t v = s.Pixel(x, y);
      // '?' stands for a colour that is none of the three, so a wrong conversion cannot pass for
      // an untouched pixel.
      row += v == 0xFFFF ? '.' : v == To565(255, 0, 0) ? 'P' : v == To565(0, 0, 255) ? 'B' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(Drawing, CanvasRectangleFollowsTheWindowsRules) {
  Surface s(6, 5);
  TCanvas canvas(s, 96);
  canvas.Pen.Color = RGB(255, 0, 0);
  canvas.Brush.Color = RGB(0, 0, 255);
  // Right and bottom are exclusive: from 1 to 5 the rectangle covers columns and rows 1 to 4, with
  // the pen's border inside that area.
  EXPECT_EQ(Draw(canvas, s, 1, 1, 5, 5), (std::vector<std::string>{"......", ".PPPP.", ".PBBP.", ".PBBP.", ".PPPP."}));
  canvas.Brush.SetStyle(bsClear);
  // Changing the style to clear also resets the brush colour to white. Setting blue again does not
  // make the brush solid: the middle of the next rectangle stays untouched.
  EXPECT_EQ(canvas.Brush.Color, clWhite);
  canvas.Brush.Color = RGB(0, 0, 255);
  EXPECT_EQ(Draw(canvas, s, 0, 0, 3, 3), (std::vector<std::string>{"PPP...", "P.P...", "PPP...", "......", "......"}));
  canvas.Brush.SetStyle(bsSolid);
  EXPECT_EQ(Draw(canvas, s, 2, 0, 2, 5), (std::vector<std::string>(5, "......")));  // no width
  // The left, right and bottom borders fall outside the 6x5 surface, which leaves the top border
  // in row 3 and the filling in row 4.
  EXPECT_EQ(Draw(canvas, s, -2, 3, 9, 9), (std::vector<std::string>{"......", "......", "......", "PPPPPP", "BBBBBB"}));
  // The canvas remains held after drawing, until Release is called.
  EXPECT_TRUE(canvas.Held());
  canvas.Release();
  EXPECT_FALSE(canvas.Held());
}

TEST(Drawing, NoneColouredPenIsDrawnWhite) {
  EXPECT_EQ(CanvasColorTo565(clNone), 0xFFFF);
  EXPECT_EQ(CanvasColorTo565(clBlack), 0);
}

TEST(Drawing, FontSizeInPointsBecomesPixelsAtTheScreensDensity) {
  Surface s(1, 1);
  TCanvas canvas(s, 96);
  canvas.Font.Size = 20;
  // A point is 1/72 inch, so 20 points at 96 dots per inch are 26.67 pixels, rounded to 27.
  EXPECT_EQ(canvas.FontPixelHeight(), 27);
}

TEST(DisplayModeChoice, TakesExactElseFirstLargerSameRatioElseAnyLarger) {
  using M = DisplayMode;
  struct Case {
    M requested;
    std::vector<M> modes;
    std::optional<M> chosen;
  };
  // In the width-first case 1024x576 is too low for 600 rows, and 900x700 wins by its smaller
  // width although it has more pixels than 1024x600 (630,000 against 614,400).
  const std::vector<Case> cases = {
      {{640, 480}, {{800, 600}, {640, 480}}, M{640, 480}},
      {{800, 600}, {{1280, 1024}, {1024, 768}, {640, 480}}, M{1024, 768}},    // same ratio before a smaller other
      {{800, 600}, {{1280, 720}, {1600, 1200}}, M{1600, 1200}},             // same ratio first, even if larger
      {{800, 600}, {{1280, 720}, {1920, 1080}}, M{1280, 720}},              // then any larger, ascending
      {{800, 600}, {{1024, 600}, {1024, 576}, {900, 700}}, M{900, 700}},    // width first, then height
      {{800, 600}, {{1024, 500}, {640, 480}}, std::nullopt},                // nothing high enough
      {{640, 480}, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = ChooseDisplayMode(c.requested, c.modes);
    EXPECT_EQ(got.has_value(), c.chosen.has_value());
    // The values are read when both sides have one; a missing mode on one side has already failed
    // the check above.
    if (got && c.chosen) {
      EXPECT_EQ(*got, *c.chosen) << c.requested.Width << "x" << c.requested.Height;
    }
  }
}

}  // namespace
}  // namespace brastelon
