/*
 * Implements the page renderer. Pango shapes text once, when a TTextBlock is built on a shared
 * measuring context; TPage only records drawing items with their coordinates. TPage::Render
 * replays those items onto any cairo context whose user space is points, so the PDF writer and the
 * PNG functions share one drawing path. TColumnFlow hands out positions for blocks by height and
 * reports when the page is full. TPdfWriter emits each page as it arrives and must be closed to
 * finish the file, while TDocument keeps its pages and writes them all; cairo failures become
 * EPrintingError.
 */
#include "printing/VEXA.Printing.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstring>

namespace VEXA::Printing {

namespace {

// All blocks are laid out on one context whose metrics do not depend on the target: 72 units per
// inch (one unit = one point) and no hinting, so a block measures the same on the PDF and on a
// PNG of any resolution. Created on first use; lives as long as the process (the font map does).
PangoContext* MeasuringContext() {
  // A function-local static lambda runs once, even with concurrent first callers, and the context
  // is never freed.
  static PangoContext* Context = [] {
    PangoFontMap* FontMap = pango_cairo_font_map_get_default();
    PangoContext* C = pango_font_map_create_context(FontMap);
    pango_cairo_context_set_resolution(C, 72.0);
    cairo_font_options_t* Options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(Options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(Options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(C, Options);
    cairo_font_options_destroy(Options);
    return C;
  }();
  return Context;
}

// Turns any cairo error into an EPrintingError whose message is What followed by cairo's own error
// text.
void CheckStatus(cairo_status_t Status, const std::string& What) {
  if (Status != CAIRO_STATUS_SUCCESS) {
    throw EPrintingError(What + ": " + cairo_status_to_string(Status));
  }
}

// Cairo's write callback for PNG streams: each chunk is appended to the std::string passed as
// Closure, and it never reports failure.
cairo_status_t WriteToString(void* Closure, const unsigned char* Data, unsigned int Length) {
  static_cast<std::string*>(Closure)->append(reinterpret_cast<const char*>(Data), Length);
  return CAIRO_STATUS_SUCCESS;
}

// Read cursor over the PNG bytes for FromPNGBytes; Pos counts bytes already handed to cairo and
// never exceeds Bytes.size().
struct TReadState {
  std::string_view Bytes;
  size_t Pos = 0;
};

cairo_status_t ReadFromView(void* Closure, unsigned char* Data, unsigned int Length) {
  auto* State = static_cast<TReadState*>(Closure);
  // Written as a subtraction so Pos + Length cannot overflow; with 10 bytes, Pos 8 and Length 4, 2
  // < 4 fails and nothing is copied.
  if (State->Bytes.size() - State->Pos < Length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(Data, State->Bytes.data() + State->Pos, Length);
  State->Pos += Length;
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

// ---- TTextBlock ---------------------------------------------------------------------------------

TTextBlock::TTextBlock(std::string_view Text, const TFontSpec& Font, const TTextOptions& Options)
    : FText(Text) {
  // Pango requires valid UTF-8, so bad input is rejected here before any layout exists.
  if (!g_utf8_validate(FText.data(), static_cast<gssize>(FText.size()), nullptr)) {
    throw EPrintingError("TTextBlock: text is not valid UTF-8");
  }
  FLayout = pango_layout_new(MeasuringContext());
  PangoFontDescription* Desc = pango_font_description_new();
  pango_font_description_set_family(Desc, Font.Family.c_str());
  // Pango sizes are in units of PANGO_SCALE (1024 per point), so 10 pt becomes 10240.
  pango_font_description_set_size(Desc, static_cast<int>(Font.Size * PANGO_SCALE));
  pango_font_description_set_weight(Desc, Font.Bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(Desc, Font.Italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_layout_set_font_description(FLayout, Desc);
  pango_font_description_free(Desc);

  // With Width 0 or below no width is set, so each paragraph stays one line and the block's width
  // comes from the measured text.
  if (Options.Width > 0) {
    pango_layout_set_width(FLayout, static_cast<int>(Options.Width * PANGO_SCALE));
    if (Options.Ellipsize) {
      pango_layout_set_ellipsize(FLayout, PANGO_ELLIPSIZE_END);
      pango_layout_set_height(FLayout, -1);  // one line
    } else {
      // Breaks at word boundaries and falls back to breaking inside a word that is wider than the
      // whole width.
      pango_layout_set_wrap(FLayout, PANGO_WRAP_WORD_CHAR);
    }
  }
  switch (Options.Align) {
    case TTextAlign::taLeft: pango_layout_set_alignment(FLayout, PANGO_ALIGN_LEFT); break;
    case TTextAlign::taCenter: pango_layout_set_alignment(FLayout, PANGO_ALIGN_CENTER); break;
    case TTextAlign::taRight: pango_layout_set_alignment(FLayout, PANGO_ALIGN_RIGHT); break;
  }
  pango_layout_set_text(FLayout, FText.data(), static_cast<int>(FText.size()));

  int W = 0, H = 0;
  // The size comes back in Pango units; an H of 12288 gives a block height of 12 points.
  pango_layout_get_size(FLayout, &W, &H);
  // An aligned block occupies its whole width, whatever its text.
  FWidth = Options.Width > 0 ? Options.Width : static_cast<double>(W) / PANGO_SCALE;
  FHeight = static_cast<double>(H) / PANGO_SCALE;
  // Counted once at construction, so the page and document totals only add up stored numbers.
  FUnknownGlyphs = pango_layout_get_unknown_glyphs_count(FLayout);
}

TTextBlock::~TTextBlock() {
  if (FLayout) g_object_unref(FLayout);
}

int TTextBlock::LineCount() const { return pango_layout_get_line_count(FLayout); }

void TTextBlock::Draw(cairo_t* Cr, double X, double Y) const {
  // Save and restore keep the move_to from leaving a current point on the caller's context.
  cairo_save(Cr);
  cairo_move_to(Cr, X, Y);
  // The layout keeps the measuring context's metrics; cairo's matrix maps points to the target.
  pango_cairo_show_layout(Cr, FLayout);
  cairo_restore(Cr);
}

// ---- TImage -------------------------------------------------------------------------------------

std::shared_ptr<const TImage> TImage::FromPNGFile(const std::string& FileName) {
  // On failure cairo returns an error surface rather than null, which still has to be destroyed
  // before throwing.
  cairo_surface_t* S = cairo_image_surface_create_from_png(FileName.c_str());
  cairo_status_t Status = cairo_surface_status(S);
  if (Status != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(S);
    throw EPrintingError("Cannot read image " + FileName + ": " + cairo_status_to_string(Status));
  }
  // Built with new because the constructor is private and std::make_shared cannot reach it.
  return std::shared_ptr<const TImage>(new TImage(S));
}

std::shared_ptr<const TImage> TImage::FromPNGBytes(std::string_view Bytes) {
  // State lives on the stack because cairo calls ReadFromView only during this call.
  TReadState State{Bytes, 0};
  cairo_surface_t* S = cairo_image_surface_create_from_png_stream(ReadFromView, &State);
  cairo_status_t Status = cairo_surface_status(S);
  if (Status != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(S);
    throw EPrintingError(std::string("Cannot read image: ") + cairo_status_to_string(Status));
  }
  return std::shared_ptr<const TImage>(new TImage(S));
}

TImage::~TImage() { cairo_surface_destroy(FSurface); }

int TImage::PixelWidth() const { return cairo_image_surface_get_width(FSurface); }
int TImage::PixelHeight() const { return cairo_image_surface_get_height(FSurface); }

// ---- TPage --------------------------------------------------------------------------------------

double TPage::AddText(double X, double Y, TTextBlockPtr Block) {
  SysUtils::Assert(Block != nullptr, "AddText: no text block", "VEXA.Printing");
  // The height is read first because Block is moved into the item below.
  double H = Block->Height();
  TItem Item(TItem::ikText);
  Item.X = X;
  Item.Y = Y;
  Item.Text = std::move(Block);
  FItems.push_back(std::move(Item));
  return H;
}

double TPage::AddText(double X, double Y, std::string_view Text, const TFontSpec& Font,
                      const TTextOptions& Options) {
  return AddText(X, Y, std::make_shared<const TTextBlock>(Text, Font, Options));
}

void TPage::AddLine(double X1, double Y1, double X2, double Y2, double LineWidth) {
  TItem Item(TItem::ikLine);
  Item.X = X1;
  Item.Y = Y1;
  Item.X2 = X2;
  Item.Y2 = Y2;
  Item.LineWidth = LineWidth;
  FItems.push_back(std::move(Item));
}

void TPage::AddRect(double X, double Y, double W, double H, double LineWidth, bool Filled) {
  TItem Item(TItem::ikRect);
  Item.X = X;
  Item.Y = Y;
  // For rectangles X2 and Y2 hold width and height, not a second corner; AddImage uses them the
  // same way.
  Item.X2 = W;
  Item.Y2 = H;
  Item.LineWidth = LineWidth;
  Item.Filled = Filled;
  FItems.push_back(std::move(Item));
}

void TPage::AddImage(double X, double Y, double W, double H, TImagePtr Image) {
  SysUtils::Assert(Image != nullptr, "AddImage: no image", "VEXA.Printing");
  TItem Item(TItem::ikImage);
  Item.X = X;
  Item.Y = Y;
  Item.X2 = W;
  Item.Y2 = H;
  Item.Image = std::move(Image);
  FItems.push_back(std::move(Item));
}

int TPage::UnknownGlyphs() const {
  int N = 0;
  for (const TItem& Item : FItems) {
    // Text items always hold a block, because AddText asserts it is non-null.
    if (Item.Kind == TItem::ikText) N += Item.Text->UnknownGlyphs();
  }
  return N;
}

std::string TPage::PlainText() const {
  std::string S;
  for (const TItem& Item : FItems) {
    if (Item.Kind != TItem::ikText) continue;
    // One newline per block; a wrapped or multi-paragraph block keeps only its own embedded
    // breaks.
    S += Item.Text->Text();
    S += '\n';
  }
  return S;
}

void TPage::Render(cairo_t* Cr) const {
  cairo_save(Cr);
  // Every item draws in black; the outer save/restore gives the caller back its source and line
  // width.
  cairo_set_source_rgb(Cr, 0, 0, 0);
  for (const TItem& Item : FItems) {
    switch (Item.Kind) {
      case TItem::ikText: Item.Text->Draw(Cr, Item.X, Item.Y); break;
      case TItem::ikLine:
        // The width is set per item because the previous item may have left a different one.
        cairo_set_line_width(Cr, Item.LineWidth);
        cairo_move_to(Cr, Item.X, Item.Y);
        cairo_line_to(Cr, Item.X2, Item.Y2);
        cairo_stroke(Cr);
        break;
      case TItem::ikRect:
        cairo_rectangle(Cr, Item.X, Item.Y, Item.X2, Item.Y2);
        // A filled rectangle ignores LineWidth and draws no outline.
        if (Item.Filled) {
          cairo_fill(Cr);
        } else {
          cairo_set_line_width(Cr, Item.LineWidth);
          cairo_stroke(Cr);
        }
        break;
      case TItem::ikImage: {
        int PW = Item.Image->PixelWidth(), PH = Item.Image->PixelHeight();
        // Zero-sized images or target rectangles are skipped, which also keeps the scale below
        // from dividing by zero.
        if (PW <= 0 || PH <= 0 || Item.X2 <= 0 || Item.Y2 <= 0) break;
        cairo_save(Cr);
        cairo_translate(Cr, Item.X, Item.Y);
        // The image's pixels are stretched to the target rectangle; a 300x150 pixel image in a
        // 150x75 point box scales by 0.5 both ways.
        cairo_scale(Cr, Item.X2 / PW, Item.Y2 / PH);
        cairo_set_source_surface(Cr, Item.Image->Surface(), 0, 0);
        cairo_paint(Cr);
        cairo_restore(Cr);
        break;
      }
    }
  }
  cairo_restore(Cr);
}

// ---- TColumnFlow --------------------------------------------------------------------------------

TColumnFlow::TColumnFlow(double Left, double Top, double Width, double Bottom, int Columns, double Gap)
    : FLeft(Left), FTop(Top), FBottom(Bottom), FGap(Gap), FColumns(std::max(1, Columns)), FY(Top) {
  // Columns is clamped to at least 1; a width of 500 with 2 columns and a 12-point gap gives (500
  // - 12) / 2 = 244 points per column.
  FColumnWidth = (Width - FGap * (FColumns - 1)) / FColumns;
}

// With those numbers, column 1 starts at Left + 1 * (244 + 12) = Left + 256.
double TColumnFlow::CurrentX() const { return FLeft + FColumn * (FColumnWidth + FGap); }

bool TColumnFlow::NextColumn() {
  if (FColumn + 1 >= FColumns) {
    // Parking FY at the bottom makes every later Reserve fail without moving columns again.
    FY = FBottom;  // nothing more fits on this page
    return false;
  }
  ++FColumn;
  FY = FTop;
  return true;
}

bool TColumnFlow::Reserve(double Height, double& X, double& Y, double SpaceAfter) {
  // The loop moves on only while the block overflows and the column already holds something. With
  // Top 72, Bottom 720 and FY 700, a 40-point block moves to the next column at 72; a block of 800
  // points at FY 72 stays there and overflows the bottom.
  while (FY + Height > FBottom && FY > FTop) {
    if (!NextColumn()) return false;
  }
  // Also refuses when the position sits at or below the bottom, as with a box whose Top is not
  // above its Bottom.
  if (FY >= FBottom) return false;
  X = CurrentX();
  Y = FY;
  // SpaceAfter may push FY past the bottom; the next Reserve then moves to a new column.
  FY += Height + SpaceAfter;
  return true;
}

bool TColumnFlow::Add(TPage& Page, const TTextBlockPtr& Block, double SpaceAfter) {
  double X = 0, Y = 0;
  // On failure nothing is added to the page, but the flow has been left at the bottom of its last
  // column.
  if (!Reserve(Block->Height(), X, Y, SpaceAfter)) return false;
  Page.AddText(X, Y, Block);
  return true;
}

// ---- Output -------------------------------------------------------------------------------------

TPdfWriter::TPdfWriter(const std::string& FileName, double Width, double Height) : FFileName(FileName) {
  // Width and Height only size the first page; AddPage resets the size for each page it writes.
  FSurface = cairo_pdf_surface_create(FileName.c_str(), Width, Height);
  cairo_status_t Status = cairo_surface_status(FSurface);
  if (Status != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(FSurface);
    FSurface = nullptr;
    throw EPrintingError("Cannot create " + FileName + ": " + cairo_status_to_string(Status));
  }
  // A context that failed to create is not checked here; its status surfaces in AddPage's check.
  FCr = cairo_create(FSurface);
}

TPdfWriter::~TPdfWriter() {
  try {
    Close();
  } catch (...) {
    // A destructor cannot report; Close() called by the owner does.
  }
}

void TPdfWriter::AddPage(const TPage& Page) {
  SysUtils::Assert(FCr != nullptr, "TPdfWriter.AddPage: writer closed", "VEXA.Printing");
  // The size has to be set before anything is drawn on the current PDF page.
  cairo_pdf_surface_set_size(FSurface, Page.Width(), Page.Height());
  Page.Render(FCr);
  // Emits the finished page and starts a fresh one on the same surface.
  cairo_show_page(FCr);
  CheckStatus(cairo_status(FCr), "Writing " + FFileName);
  // Counts only advance after the status check, so a failed page is not counted.
  ++FPageCount;
  FUnknownGlyphs += Page.UnknownGlyphs();
}

void TPdfWriter::Close() {
  // Makes Close safe to call twice, which the destructor relies on after an explicit Close.
  if (!FSurface) return;
  // The context is destroyed before the surface is finished so its drawing is flushed into the
  // file.
  cairo_destroy(FCr);
  FCr = nullptr;
  cairo_surface_finish(FSurface);
  // The status is read before the surface is destroyed, and the throw comes only after both
  // objects are released and the pointers cleared.
  cairo_status_t Status = cairo_surface_status(FSurface);
  cairo_surface_destroy(FSurface);
  FSurface = nullptr;
  CheckStatus(Status, "Writing " + FFileName);
}

namespace {

// Renders a page onto a new white image surface; the caller destroys it.
cairo_surface_t* RenderImage(const TPage& Page, double Dpi) {
  SysUtils::Assert(Dpi > 0 && Dpi <= 1200, "PNG resolution out of range", "VEXA.Printing");
  double Scale = Dpi / 72.0;
  // Points become pixels rounded to nearest: a Letter page at 96 dpi is 816 x 1056; max(1, ...)
  // avoids a zero-sized surface.
  int W = std::max(1, static_cast<int>(Page.Width() * Scale + 0.5));
  int H = std::max(1, static_cast<int>(Page.Height() * Scale + 0.5));
  // RGB24 has no alpha, so the white paint below gives the background.
  cairo_surface_t* S = cairo_image_surface_create(CAIRO_FORMAT_RGB24, W, H);
  cairo_t* Cr = cairo_create(S);
  cairo_set_source_rgb(Cr, 1, 1, 1);
  cairo_paint(Cr);
  // The scale comes after the background paint, so TPage::Render can draw in points.
  cairo_scale(Cr, Scale, Scale);
  Page.Render(Cr);
  cairo_status_t Status = cairo_status(Cr);
  cairo_destroy(Cr);
  // On failure the surface is destroyed first, then CheckStatus throws.
  if (Status != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(S);
    CheckStatus(Status, "Rendering page");
  }
  return S;
}

}  // namespace

void SavePageToPNG(const TPage& Page, const std::string& FileName, double Dpi) {
  cairo_surface_t* S = RenderImage(Page, Dpi);
  // The write status is kept, the surface released, then any error thrown.
  cairo_status_t Status = cairo_surface_write_to_png(S, FileName.c_str());
  cairo_surface_destroy(S);
  CheckStatus(Status, "Writing " + FileName);
}

std::string PageToPNGBytes(const TPage& Page, double Dpi) {
  cairo_surface_t* S = RenderImage(Page, Dpi);
  std::string Bytes;
  cairo_status_t Status = cairo_surface_write_to_png_stream(S, WriteToString, &Bytes);
  cairo_surface_destroy(S);
  CheckStatus(Status, "Writing PNG");
  return Bytes;
}

// ---- TDocument ----------------------------------------------------------------------------------

TPage& TDocument::AddPage(double Width, double Height) {
  // Pages are held by unique_ptr so the returned reference stays valid when the vector grows.
  FPages.push_back(std::make_unique<TPage>(Width, Height));
  return *FPages.back();
}

int TDocument::UnknownGlyphs() const {
  int N = 0;
  for (const auto& P : FPages) N += P->UnknownGlyphs();
  return N;
}

void TDocument::SaveToPDF(const std::string& FileName) const {
  // The PDF opens at the first page's size, or Letter when there are no pages.
  double W = FPages.empty() ? LetterWidth : FPages.front()->Width();
  double H = FPages.empty() ? LetterHeight : FPages.front()->Height();
  TPdfWriter Writer(FileName, W, H);
  for (const auto& P : FPages) Writer.AddPage(*P);
  // Closed explicitly so write errors throw here instead of being swallowed by the writer's
  // destructor.
  Writer.Close();
}

std::vector<std::string> TDocument::SaveToPNG(const std::string& FileName, double Dpi) const {
  std::vector<std::string> Files;
  // A document without pages writes nothing and returns an empty list.
  for (int I = 0; I < PageCount(); ++I) {
    Files.push_back(PNGFileName(FileName, I + 1, PageCount()));
    SavePageToPNG(*FPages[I], Files.back(), Dpi);
  }
  return Files;
}

std::string PNGFileName(const std::string& FileName, int PageNumber, int PageCount) {
  if (PageCount <= 1) return FileName;
  std::string Ext = SysUtils::ExtractFileExt(FileName);
  // Splits off the extension so the page number goes before it: "out.png" as page 2 of 3 gives
  // "out-2.png".
  std::string Base = FileName.substr(0, FileName.size() - Ext.size());
  if (Ext.empty()) Ext = ".png";
  return Base + "-" + std::to_string(PageNumber) + Ext;
}

}  // namespace VEXA::Printing
