#pragma once
// Pages drawn to PDF and PNG: the one renderer behind superbills and mail-merge letters.
//
// A page is a list of drawing items in points (1/72 inch, origin at the top left). Text is laid
// out once, into a TTextBlock, when the caller creates it, so the caller knows its size before it
// decides where it goes; the page keeps the block and the same drawing code then renders the page
// onto a PDF surface or a PNG image. Fonts come from fontconfig ("DejaVu Sans" unless named).
//
// Rendering never fails silently on a missing font: every block counts the glyphs the font could
// not draw (they would print as empty boxes), and pages and documents add those counts up.
//
// Memory: a TPdfWriter writes each page as it is handed over, so a long run can build one page,
// add it and drop it; TDocument keeps all its pages for callers that want them at hand.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "VEXAShared/RTL/SysUtils.h"

typedef struct _PangoLayout PangoLayout;
typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace VEXA::Printing {

using SysUtils::Exception;
VEXA_DECLARE_EXCEPTION(EPrintingError, Exception);

// US Letter in points.
inline constexpr double LetterWidth = 612.0;
inline constexpr double LetterHeight = 792.0;

struct TFontSpec {
  std::string Family = "DejaVu Sans";
  double Size = 10.0;  // points
  bool Bold = false;
  bool Italic = false;
};

enum class TTextAlign { taLeft, taCenter, taRight };

struct TTextOptions {
  double Width = 0;  // points; 0 = one unbounded line per paragraph (no wrapping)
  TTextAlign Align = TTextAlign::taLeft;
  bool Ellipsize = false;  // with a Width: one line, cut with "..." instead of wrapping
};

// One block of UTF-8 text laid out with one font. Not copyable; pages share it by pointer.
class TTextBlock {
 public:
  TTextBlock(std::string_view Text, const TFontSpec& Font, const TTextOptions& Options = {});
  ~TTextBlock();
  TTextBlock(const TTextBlock&) = delete;
  TTextBlock& operator=(const TTextBlock&) = delete;

  const std::string& Text() const { return FText; }
  // The ink-independent logical size in points: what the block occupies on the page.
  double Width() const { return FWidth; }
  double Height() const { return FHeight; }
  int LineCount() const;
  // Glyphs the font could not draw (shown as boxes); 0 for text the fonts cover.
  int UnknownGlyphs() const { return FUnknownGlyphs; }

  // Draws at (X, Y) = the top left of the block. Used by the page renderer.
  void Draw(cairo_t* Cr, double X, double Y) const;

 private:
  std::string FText;
  PangoLayout* FLayout = nullptr;  // owned
  double FWidth = 0;
  double FHeight = 0;
  int FUnknownGlyphs = 0;
};

using TTextBlockPtr = std::shared_ptr<const TTextBlock>;

// A decoded image (PNG). Drawn scaled into the rectangle the page gives it.
class TImage {
 public:
  static std::shared_ptr<const TImage> FromPNGFile(const std::string& FileName);
  static std::shared_ptr<const TImage> FromPNGBytes(std::string_view Bytes);
  ~TImage();
  TImage(const TImage&) = delete;
  TImage& operator=(const TImage&) = delete;
  int PixelWidth() const;
  int PixelHeight() const;
  cairo_surface_t* Surface() const { return FSurface; }

 private:
  explicit TImage(cairo_surface_t* Surface) : FSurface(Surface) {}
  cairo_surface_t* FSurface;  // owned
};

using TImagePtr = std::shared_ptr<const TImage>;

class TPage {
 public:
  explicit TPage(double Width = LetterWidth, double Height = LetterHeight) : FWidth(Width), FHeight(Height) {}

  double Width() const { return FWidth; }
  double Height() const { return FHeight; }

  // Places a block laid out before; returns its height so callers can move down.
  double AddText(double X, double Y, TTextBlockPtr Block);
  // Lays out and places in one step; returns the height.
  double AddText(double X, double Y, std::string_view Text, const TFontSpec& Font,
                 const TTextOptions& Options = {});
  void AddLine(double X1, double Y1, double X2, double Y2, double LineWidth = 0.5);
  void AddRect(double X, double Y, double W, double H, double LineWidth = 0.5, bool Filled = false);
  void AddImage(double X, double Y, double W, double H, TImagePtr Image);

  // Glyphs of this page's text that no font could draw.
  int UnknownGlyphs() const;
  // All text of the page in drawing order, one block per line (for logs and tests).
  std::string PlainText() const;

  // Draws every item onto Cr, whose user space is this page's points.
  void Render(cairo_t* Cr) const;

 private:
  struct TItem {
    enum TKind { ikText, ikLine, ikRect, ikImage };
    explicit TItem(TKind K) : Kind(K) {}
    TKind Kind;
    double X = 0, Y = 0, X2 = 0, Y2 = 0, LineWidth = 0;
    bool Filled = false;
    TTextBlockPtr Text;
    TImagePtr Image;
  };
  double FWidth, FHeight;
  std::vector<TItem> FItems;
};

// Lays blocks top to bottom in equal columns inside a box of a page. Add() answers false when a
// block does not fit in the remaining columns; the caller then starts a new page and a new flow.
class TColumnFlow {
 public:
  TColumnFlow(double Left, double Top, double Width, double Bottom, int Columns, double Gap = 12.0);
  double ColumnWidth() const { return FColumnWidth; }
  int Column() const { return FColumn; }
  double CurrentY() const { return FY; }
  double CurrentX() const;
  // True while nothing has been placed in the current column.
  bool AtColumnTop() const { return FY <= FTop; }
  // Room left in the current column, in points.
  double Room() const { return FBottom - FY; }
  // Moves to the top of the next column; false when there is none.
  bool NextColumn();
  // Reserves Height points at the current position, moving to the next column when they do not
  // fit, and answers the top left of the space in X, Y; SpaceAfter is added below it. False (nothing
  // reserved) when no column has room left. Something taller than a column goes at the top of an
  // empty one.
  bool Reserve(double Height, double& X, double& Y, double SpaceAfter = 0);
  // Reserves the block's height and places the block there.
  bool Add(TPage& Page, const TTextBlockPtr& Block, double SpaceAfter = 0);

 private:
  double FLeft, FTop, FBottom, FColumnWidth, FGap;
  int FColumns;
  int FColumn = 0;
  double FY;
};

// Writes pages to one PDF file as they come. Close() (or destruction) finishes the file.
class TPdfWriter {
 public:
  explicit TPdfWriter(const std::string& FileName, double Width = LetterWidth, double Height = LetterHeight);
  ~TPdfWriter();
  TPdfWriter(const TPdfWriter&) = delete;
  TPdfWriter& operator=(const TPdfWriter&) = delete;

  void AddPage(const TPage& Page);
  void Close();
  int PageCount() const { return FPageCount; }
  int UnknownGlyphs() const { return FUnknownGlyphs; }

 private:
  std::string FFileName;
  cairo_surface_t* FSurface = nullptr;  // owned until Close
  cairo_t* FCr = nullptr;               // owned until Close
  int FPageCount = 0;
  int FUnknownGlyphs = 0;
};

// One page as a PNG image at Dpi dots per inch on a white background.
void SavePageToPNG(const TPage& Page, const std::string& FileName, double Dpi = 96.0);
std::string PageToPNGBytes(const TPage& Page, double Dpi = 96.0);

// A document that keeps its pages: build, then write all of them.
class TDocument {
 public:
  TPage& AddPage(double Width = LetterWidth, double Height = LetterHeight);
  int PageCount() const { return static_cast<int>(FPages.size()); }
  TPage& Page(int Index) { return *FPages.at(Index); }
  const TPage& Page(int Index) const { return *FPages.at(Index); }
  int UnknownGlyphs() const;

  void SaveToPDF(const std::string& FileName) const;
  // Page i (from 1) goes to PNGFileName(FileName, i, PageCount()); returns the files written.
  std::vector<std::string> SaveToPNG(const std::string& FileName, double Dpi = 96.0) const;

 private:
  std::vector<std::unique_ptr<TPage>> FPages;
};

// "out.png" for a one-page document; "out-1.png", "out-2.png", ... otherwise.
std::string PNGFileName(const std::string& FileName, int PageNumber, int PageCount);

}  // namespace VEXA::Printing
