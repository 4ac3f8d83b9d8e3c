/*
 * Tests the printing library from text measurement to finished files. Text blocks are measured
 * before placement, column flows place them on pages, and pages are written to PDF or PNG. The
 * results are then read back: PDFs through pdftotext, PNG images by counting pixels that are not
 * white. Each test gets a fresh temporary directory from the fixture, and TearDown removes it, so
 * file names may repeat from test to test.
 */
#include "printing/VEXA.Printing.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "printing/tests/PdfText.h"

namespace fs = std::filesystem;
using namespace VEXA::Printing;

namespace {

class PrintingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place, so the template must be a writable buffer;
    // std::string::data() gives one.
    std::string Tmpl = (fs::temp_directory_path() / "printing-XXXXXX").string();
    // A fatal failure here makes gtest skip the test body, so no test writes into a directory that
    // was never made.
    ASSERT_NE(mkdtemp(Tmpl.data()), nullptr);
    FDir = Tmpl;
  }
  // Deletes every PDF and PNG the test wrote, together with the directory.
  void TearDown() override { fs::remove_all(FDir); }
  std::string File(const std::string& Name) const { return (FDir / Name).string(); }

  fs::path FDir;
};

// The fraction of pixels of an image that are not white.
double InkRatio(const std::string& PngBytes) {
  auto Image = TImage::FromPNGBytes(PngBytes);
  cairo_surface_t* S = Image->Surface();
  // Flushing makes pending drawing reach the pixel memory before it is read directly.
  cairo_surface_flush(S);
  const unsigned char* Data = cairo_image_surface_get_data(S);
  int Stride = cairo_image_surface_get_stride(S);
  long Ink = 0;
  for (int Y = 0; Y < Image->PixelHeight(); ++Y) {
    // Rows are addressed by the stride, which may be larger than four bytes times the width.
    const auto* Row = reinterpret_cast<const uint32_t*>(Data + Y * Stride);
    for (int X = 0; X < Image->PixelWidth(); ++X) {
      // Only the low 24 bits (red, green and blue) are compared; the top byte is ignored.
      if ((Row[X] & 0xFFFFFF) != 0xFFFFFF) ++Ink;
    }
  }
  // For example, a 612x792 image whose left half is filled gives 242352 / 484704 = 0.5.
  return static_cast<double>(Ink) / (Image->PixelWidth() * Image->PixelHeight());
}

TEST_F(PrintingTest, PdfPagesCarryTheirOwnTextReadableBack) {
  TDocument Doc;
  const std::string Accented = "Zoë Ångström-Müller, Señora Çelik";
  Doc.AddPage().AddText(72, 72, "First page " + Accented, {"DejaVu Sans", 12, true});
  TPage& Second = Doc.AddPage();
  Second.AddText(72, 72, "Second page", {});
  Second.AddLine(72, 100, 540, 100);
  Second.AddRect(72, 110, 100, 20);
  Doc.SaveToPDF(File("doc.pdf"));

  // The accented text and the bold font must all be covered by some font.
  EXPECT_EQ(Doc.UnknownGlyphs(), 0);
  auto Pages = PdfText::Pages(File("doc.pdf"));
  ASSERT_EQ(Pages.size(), 2u);
  EXPECT_NE(Pages[0].find("First page " + Accented), std::string::npos) << Pages[0];
  // The first page's text must not contain the second page's text.
  EXPECT_EQ(Pages[0].find("Second page"), std::string::npos);
  EXPECT_NE(Pages[1].find("Second page"), std::string::npos);
}

TEST_F(PrintingTest, UnknownGlyphsAreCountedForTextNoFontCovers) {
  // U+0378 is unassigned: no font has a glyph for it, so it would print as a box.
  TTextBlock Missing("A\xCD\xB8" "B", {});
  // A and B have glyphs, so only the middle character counts.
  EXPECT_EQ(Missing.UnknownGlyphs(), 1);
  TTextBlock Covered("Ünïcödé € £ ½ — “quoted”", {});
  EXPECT_EQ(Covered.UnknownGlyphs(), 0);

  TPage Page;
  Page.AddText(0, 0, std::make_shared<const TTextBlock>("A\xCD\xB8", TFontSpec{}));
  Page.AddText(0, 20, "fine", {});
  // The page adds up its blocks: 1 from the first and 0 from the second.
  EXPECT_EQ(Page.UnknownGlyphs(), 1);
}

TEST_F(PrintingTest, BlocksAreMeasuredBeforeTheyArePlaced) {
  TTextBlock Regular("Superbill Number", {"DejaVu Sans", 10, false});
  TTextBlock Bold("Superbill Number", {"DejaVu Sans", 10, true});
  TTextBlock Large("Superbill Number", {"DejaVu Sans", 20, false});
  EXPECT_GT(Regular.Width(), 0);
  EXPECT_GT(Bold.Width(), Regular.Width());
  // Twice the font size gives about twice the width, within 10 percent.
  EXPECT_NEAR(Large.Width(), 2 * Regular.Width(), Regular.Width() * 0.1);
  EXPECT_GT(Large.Height(), Regular.Height());
  EXPECT_EQ(Regular.LineCount(), 1);

  const std::string Long = "99213 Office visit, established patient, moderate complexity, 25 minutes";
  TTextBlock Wrapped(Long, {}, {100, TTextAlign::taLeft, false});
  EXPECT_GT(Wrapped.LineCount(), 1);
  // Height grows with the line count: about one single-line height per line.
  EXPECT_NEAR(Wrapped.Height(), Wrapped.LineCount() * Regular.Height(), Regular.Height() * 0.5);
  // A wrapped block reports the wrap width as its width, not the width of its longest line.
  EXPECT_DOUBLE_EQ(Wrapped.Width(), 100);

  TTextBlock Cut(Long, {}, {100, TTextAlign::taLeft, true});
  // With the last option set, the text stays on one line instead of wrapping.
  EXPECT_EQ(Cut.LineCount(), 1);
  EXPECT_NEAR(Cut.Height(), Regular.Height(), 0.01);

  TTextBlock TwoLines("one\ntwo", {});
  EXPECT_EQ(TwoLines.LineCount(), 2);
}

TEST_F(PrintingTest, InvalidTextIsRefused) {
  // These bytes are not valid UTF-8, so the constructor throws.
  EXPECT_THROW(TTextBlock("bad \xC3(", {}), EPrintingError);
}

TEST_F(PrintingTest, ColumnFlowFillsColumnsInOrderAndStopsWhenFull) {
  TPage Page;
  auto Block = std::make_shared<const TTextBlock>("item", TFontSpec{});
  const double H = Block->Height();
  // Room for exactly three blocks per column, two columns.
  TColumnFlow Flow(36, 100, 300, 100 + 3 * H + 0.1, 2, 12);
  // The width minus one gap, split between the columns: (300 - 12) / 2 = 144.
  EXPECT_DOUBLE_EQ(Flow.ColumnWidth(), (300 - 12) / 2.0);
  std::vector<std::pair<int, double>> Placed;
  int Added = 0;
  while (Flow.Add(Page, Block)) {
    ++Added;
    // Stops the loop if Add never refuses.
    ASSERT_LE(Added, 6);
  }
  EXPECT_EQ(Added, 6);
  EXPECT_EQ(Flow.Column(), 1);
  // The flow stays in the full second column, at x = 36 + 144 + 12 = 192.
  EXPECT_DOUBLE_EQ(Flow.CurrentX(), 36 + (300 - 12) / 2.0 + 12);

  // Three columns, with no gap given.
  TColumnFlow Breaks(36, 100, 300, 700, 3);
  EXPECT_TRUE(Breaks.Add(Page, Block));
  EXPECT_TRUE(Breaks.NextColumn());
  // A new column starts again at the flow's top, y = 100.
  EXPECT_DOUBLE_EQ(Breaks.CurrentY(), 100);
  EXPECT_TRUE(Breaks.NextColumn());
  // There is no fourth column, so the flow cannot move on from the third.
  EXPECT_FALSE(Breaks.NextColumn());
  // Once past the last column, the flow accepts no more blocks.
  EXPECT_FALSE(Breaks.Add(Page, Block));

  // Reserving space answers where it is: the second column starts at the top again.
  TColumnFlow Spaces(36, 100, 300, 130, 2, 12);
  double X = 0, Y = 0;
  EXPECT_TRUE(Spaces.AtColumnTop());
  // The column holds 30 points, from 100 to 130. After 20 points at y 100, a second 20 no longer
  // fits, so it goes to the top of column two at x 36 + 144 + 12. A third finds neither room nor
  // another column.
  ASSERT_TRUE(Spaces.Reserve(20, X, Y, 5));
  EXPECT_DOUBLE_EQ(X, 36);
  EXPECT_DOUBLE_EQ(Y, 100);
  ASSERT_TRUE(Spaces.Reserve(20, X, Y));
  EXPECT_DOUBLE_EQ(X, 36 + 144 + 12);
  EXPECT_DOUBLE_EQ(Y, 100);
  EXPECT_FALSE(Spaces.AtColumnTop());
  EXPECT_FALSE(Spaces.Reserve(20, X, Y));

  // A block taller than a column still lands at the top of an empty column.
  auto Tall = std::make_shared<const TTextBlock>("a\nb\nc\nd\ne", TFontSpec{});
  // The column has room for exactly one single-line block.
  TColumnFlow Short(36, 100, 300, 100 + H, 1);
  // An empty column takes a block of any height.
  EXPECT_TRUE(Short.Add(Page, Tall));
  // The tall block has filled the only column.
  EXPECT_FALSE(Short.Add(Page, Block));
}

TEST_F(PrintingTest, ColumnsReadBackSideBySide) {
  TPage Page;
  TColumnFlow Flow(36, 72, 540, 720, 2, 20);
  Flow.Add(Page, std::make_shared<const TTextBlock>("LEFTCOLUMN", TFontSpec{}));
  Flow.NextColumn();
  Flow.Add(Page, std::make_shared<const TTextBlock>("RIGHTCOLUMN", TFontSpec{}));
  TPdfWriter Writer(File("cols.pdf"));
  Writer.AddPage(Page);
  Writer.Close();
  // Layout mode keeps the text's positions on the page, so text in columns side by side appears on
  // one line.
  auto Pages = PdfText::Pages(File("cols.pdf"), true);
  ASSERT_EQ(Pages.size(), 1u);
  // With the layout kept, both columns share one line of text, left before right.
  size_t L = Pages[0].find("LEFTCOLUMN"), R = Pages[0].find("RIGHTCOLUMN");
  ASSERT_NE(L, std::string::npos);
  ASSERT_NE(R, std::string::npos);
  EXPECT_LT(L, R);
  // With no newline between the two words, they are on the same line.
  EXPECT_EQ(Pages[0].substr(L, R - L).find('\n'), std::string::npos);
}

TEST_F(PrintingTest, PngPagesHaveTheResolutionAskedForAndShowTheDrawing) {
  TPage Page;
  // At 36 dpi, an empty page has no ink at all.
  EXPECT_DOUBLE_EQ(InkRatio(PageToPNGBytes(Page, 36)), 0.0);
  // 306 points is half of the 612-point page width.
  Page.AddRect(0, 0, 306, 792, 0, true);  // the left half, filled
  std::string Bytes = PageToPNGBytes(Page, 72);
  ASSERT_GT(Bytes.size(), 8u);
  // Bytes 1 to 3 of the PNG signature spell PNG.
  EXPECT_EQ(Bytes.substr(1, 3), "PNG");
  auto Image = TImage::FromPNGBytes(Bytes);
  // At 72 dpi, one pixel stands for one point.
  EXPECT_EQ(Image->PixelWidth(), 612);
  EXPECT_EQ(Image->PixelHeight(), 792);
  EXPECT_NEAR(InkRatio(Bytes), 0.5, 0.01);

  SavePageToPNG(Page, File("half.png"), 144);
  auto Large = TImage::FromPNGFile(File("half.png"));
  // At 144 dpi the size doubles: 1224 x 1584.
  EXPECT_EQ(Large->PixelWidth(), 1224);
  EXPECT_EQ(Large->PixelHeight(), 1584);

  TPage Text;
  Text.AddText(72, 72, "Ink", {"DejaVu Sans", 40, true});
  double Ink = InkRatio(PageToPNGBytes(Text, 72));
  EXPECT_GT(Ink, 0.0);
  // Even large bold text covers only a small share of a page.
  EXPECT_LT(Ink, 0.05);
}

TEST_F(PrintingTest, ImagesAreDrawnIntoTheirRectangle) {
  TPage Black;
  Black.AddRect(0, 0, 10, 10, 0, true);
  auto Image = TImage::FromPNGBytes(PageToPNGBytes(Black, 72));  // a 612x792 page, black corner

  TPage Page;
  // Drawn at its own size, the image is not scaled, so its black corner stays 10x10 pixels.
  Page.AddImage(0, 0, 612, 792, Image);  // the same size: the corner stays 10x10
  double Ratio = InkRatio(PageToPNGBytes(Page, 72));
  // The expected value is 100 black pixels out of 612*792, with 20 pixels of leeway either way.
  EXPECT_NEAR(Ratio, 100.0 / (612 * 792), 20.0 / (612 * 792));

  TPdfWriter Writer(File("image.pdf"));
  Writer.AddPage(Page);
  Writer.Close();
  // Only checks that a non-empty PDF was written.
  EXPECT_GT(fs::file_size(File("image.pdf")), 0u);

  EXPECT_THROW(TImage::FromPNGBytes("not a png"), EPrintingError);
  EXPECT_THROW(TImage::FromPNGFile(File("missing.png")), EPrintingError);
}

TEST_F(PrintingTest, WriterCountsPagesAndReportsUnwritableFiles) {
  {
    TPdfWriter Writer(File("many.pdf"));
    for (int I = 1; I <= 3; ++I) {
      // Swapping width and height gives a landscape page.
      TPage Page(LetterHeight, LetterWidth);  // landscape pages are fine too
      Page.AddText(72, 72, "Page " + std::to_string(I), {});
      Writer.AddPage(Page);
    }
    EXPECT_EQ(Writer.PageCount(), 3);
    EXPECT_EQ(Writer.UnknownGlyphs(), 0);
  }  // closed by the destructor
  // The file is read only after the writer's scope has ended and the destructor has closed it.
  auto Pages = PdfText::Pages(File("many.pdf"));
  ASSERT_EQ(Pages.size(), 3u);
  for (int I = 0; I < 3; ++I) {
    SCOPED_TRACE(I);
    EXPECT_NE(Pages[I].find("Page " + std::to_string(I + 1)), std::string::npos);
  }

  // The directory does not exist, so the constructor throws.
  EXPECT_THROW(TPdfWriter(File("no-such-dir/out.pdf")), EPrintingError);
}

TEST_F(PrintingTest, DocumentWritesOnePngPerPage) {
  struct TCase {
    std::string Name;
    int Page, Count;
    std::string Expected;
  };
  // A single page keeps the name as it is. With several pages, "-N" goes before the extension.
  // Only the last dot of the file name counts, so "a.b.png" becomes "a.b-3.png" and "dir.x/out"
  // gets ".png" added. The case of the extension is kept.
  const TCase Cases[] = {
      {"out.png", 1, 1, "out.png"},   {"out.png", 2, 3, "out-2.png"},     {"dir.x/out", 1, 2, "dir.x/out-1.png"},
      {"a.b.png", 3, 3, "a.b-3.png"}, {"preview.PNG", 1, 2, "preview-1.PNG"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(PNGFileName(C.Name, C.Page, C.Count), C.Expected);
  }

  TDocument Doc;
  Doc.AddPage().AddText(10, 10, "one", {});
  Doc.AddPage().AddText(10, 10, "two", {});
  auto Files = Doc.SaveToPNG(File("preview.png"), 30);
  ASSERT_EQ(Files.size(), 2u);
  for (const auto& F : Files) {
    SCOPED_TRACE(F);
    EXPECT_TRUE(fs::exists(F));
    // 612 points at 30 dpi is 255 pixels, rounded to the nearest pixel.
    EXPECT_EQ(TImage::FromPNGFile(F)->PixelWidth(), static_cast<int>(612 * 30 / 72.0 + 0.5));
  }
}

}  // namespace
