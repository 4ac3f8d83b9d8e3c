/*
 * Lays out one superbill on letter-size pages and hands each finished page to a callback. TPainter
 * measures the footer first and draws the header, the patient and appointment blocks and the aging
 * table. It then pours the definition's groups of check-box items into three columns through a
 * column flow, starting a continued page whenever the flow is full. DrawSuperbill returns the
 * number of pages emitted.
 */
#include "domain/uSuperbillReport.h"

#include <algorithm>
#include <memory>

#include "domain/uSuperbill.Resources.h"

namespace uSuperbillReport {

using namespace VEXA::Printing;
using namespace uSuperbill::Resources;

namespace {

constexpr double Margin = 36;
// With 36 on each side, the printable width is LetterWidth - 72.
constexpr double Width = LetterWidth - 2 * Margin;
constexpr double ColumnGap = 10;
constexpr int ItemColumns = 3;

TFontSpec Font(double Size, bool Bold = false) { return TFontSpec{"DejaVu Sans", Size, Bold, false}; }

TTextBlockPtr Block(const std::string& Text, double Size, bool Bold = false, double W = 0,
                    TTextAlign Align = TTextAlign::taLeft, bool Ellipsize = false) {
  return std::make_shared<const TTextBlock>(Text, Font(Size, Bold), TTextOptions{W, Align, Ellipsize});
}

// Draws the page's parts and keeps track of where the next line goes.
class TPainter {
 public:
  TPainter(const TSuperbillPageData& Data, const TSuperbillDefinition& Def) : FData(Data), FDef(Def) {
    // A size of 0 or less falls back to 8, then sizes are held to 6..14: 20 becomes 14. The title
    // is 10 + HeaderSize held to 10..20, so the default 3 gives 13.
    FItemSize = std::clamp(FDef.ItemSize > 0 ? FDef.ItemSize : 8, 6, 14);
    FTitleSize = std::clamp(10 + FDef.HeaderSize, 10, 20);
    // Because the thickness is raised to at least 1, a LineThickness of 0 or 1 gives 0.75 and 2
    // gives 1.5.
    FLine = std::max(0.25, 0.75 * std::max(1, FDef.LineThickness));
  }

  // A "Label: value" row inside a box of width W at (X, Y); returns the row's height.
  double LabelRow(TPage& P, double X, double Y, double W, const std::string& Label, const std::string& Value,
                  bool BoldValue = false) {
    constexpr double LabelWidth = 66;
    // One size for both, so that label and value share their baseline.
    auto L = Block(Label, 8.5, true, LabelWidth - 2, TTextAlign::taLeft, true);
    // Both texts are ellipsized to their boxes, so a long value stays on its row. The label box is
    // 2 narrower than its column, which leaves a gap before the value.
    auto V = Block(Value, 8.5, BoldValue, W - LabelWidth, TTextAlign::taLeft, true);
    P.AddText(X, Y, L);
    P.AddText(X + LabelWidth, Y, V);
    return std::max(L->Height(), V->Height());
  }

  double Header(TPage& P, bool Continued) {
    double Y = Margin;
    // Superbill number, top right.
    const double NumberX = Margin + Width - 140;
    P.AddText(NumberX, Y, Block(_sSuperbillNumberLabel, 7.5, true, 140, TTextAlign::taRight));
    if (!FData.SuperbillNumber.empty())
      P.AddText(NumberX, Y + 10, Block(FData.SuperbillNumber, 12, true, 140, TTextAlign::taRight));

    Y += P.AddText(Margin, Y, Block(FData.PracticeName, 13, true, Width - 150, TTextAlign::taLeft, true));
    // Practice address lines appear on the first page only. Continued pages carry the name, title
    // and patient name instead.
    if (!Continued) {
      for (const std::string* S : {&FData.PracticeStreet, &FData.PracticeStreet2, &FData.PracticeCSZ, &FData.PracticePhone})
        if (!S->empty()) Y += P.AddText(Margin, Y, Block(*S, 8.5, false, Width - 150));
    }
    // At least 30 below the top margin, so that the number label and the number under it fit, plus
    // 4.
    Y = std::max(Y, Margin + 30.0) + 4;
    std::string Title = FData.Title;
    if (Continued) Title += _sContinued;
    Y += P.AddText(Margin, Y, Block(Title, FTitleSize, true, Width, TTextAlign::taCenter, true)) + 4;
    if (Continued && FData.HasPatient) Y += LabelRow(P, Margin, Y, Width, _sPatientLabel, FData.PatientName, true);
    P.AddLine(Margin, Y, Margin + Width, Y, FLine);
    return Y + 6;
  }

  double PatientBlocks(TPage& P, double Y0) {
    // Two equal columns with a gap of 20. The left column holds patient facts, the right one the
    // appointment, insurance and copay.
    const double ColW = (Width - 20) / 2;
    const double XL = Margin, XR = Margin + ColW + 20;
    // The name gets the whole width: it may be 50 characters long.
    if (FData.HasPatient) Y0 += LabelRow(P, XL, Y0, Width, _sPatientLabel, FData.PatientName, true);
    double YL = Y0, YR = Y0;
    if (FData.HasPatient) {
      // The chart number follows the patient ID after three blanks, only when there is one.
      YL += LabelRow(P, XL, YL, ColW, _sPatientIDLabel, FData.PatientID + (FData.ChartNumber.empty() ? "" : "   " + std::string(_sChartLabel) + FData.ChartNumber));
      YL += LabelRow(P, XL, YL, ColW, _sAddressLabel, FData.Street);
      // Without a second street line the city-state-zip line moves up into its place.
      if (!FData.Street2.empty()) {
        YL += LabelRow(P, XL, YL, ColW, "", FData.Street2);
        YL += LabelRow(P, XL, YL, ColW, "", FData.CSZ);
      } else {
        YL += LabelRow(P, XL, YL, ColW, "", FData.CSZ);
      }
      YL += LabelRow(P, XL, YL, ColW, _sPhoneLabel, FData.Phone);
      YL += LabelRow(P, XL, YL, ColW, _sSSNLabel, FData.SSN);
      YL += LabelRow(P, XL, YL, ColW, _sBirthDateLabel,
                     FData.BirthDate + (FData.Age.empty() ? "" : "  (" + FData.Age + ")"));
      YL += LabelRow(P, XL, YL, ColW, _sSexLabel, FData.SexName);
      YL += LabelRow(P, XL, YL, ColW, _sProviderLabel, FData.ProviderName);
      YL += LabelRow(P, XL, YL, ColW, _sReferringLabel, FData.ReferringDoctorName);
      YL += LabelRow(P, XL, YL, ColW, _sResponsibleLabel,
                     FData.ResponsibleID.empty() ? FData.ResponsibleName
                                                 : FData.ResponsibleID + " - " + FData.ResponsibleName);
    }

    if (!FData.AppointmentLine.empty())
      YR += P.AddText(XR, YR, Block(FData.AppointmentLine, 9, true, ColW, TTextAlign::taLeft, true));
    if (!FData.ResourceLine.empty()) YR += P.AddText(XR, YR, Block(FData.ResourceLine, 9, false, ColW));
    if (FData.HasPatient) {
      YR += LabelRow(P, XR, YR, ColW, _sLastVisitLabel, FData.LastVisit);
      YR += 4;
      static const char* const Orders[3] = {_sPrimaryLabel, _sSecondaryLabel, _sTertiaryLabel};
      for (size_t I = 0; I < 3; ++I) {
        YR += LabelRow(P, XR, YR, ColW, Orders[I], FData.InsuranceName[I]);
        // The member and group row shows only when details are on and a real insurer is named, not
        // the _sNone text.
        if (FDef.ShowInsuranceDetails && FData.InsuranceName[I] != _sNone)
          YR += LabelRow(P, XR, YR, ColW, "",
                         std::string(_sMemberIDLabel) + FData.InsuranceClaimID[I] + "   " + _sGroupLabel + FData.InsuranceGroup[I]);
      }
      YR += LabelRow(P, XR, YR, ColW, _sCopayLabel, FData.Copay);
    }
    // The next part starts below the taller of the two columns.
    return std::max(YL, YR) + 4;
  }

  double Aging(TPage& P, double Y) {
    if (!FData.HasAging) return Y;
    static const char* const Heads[] = {"", "0-30", "31-60", "61-90", "91-120", "121+", _sAgingPatient, _sAgingInsurance, _sAgingTotal};
    // The nine widths add up to 540, the length of the rule under the headings.
    const double Widths[] = {60, 56, 56, 56, 56, 56, 66, 66, 68};
    auto Row = [&](const std::array<std::string, 9>& Cells, bool Bold) {
      double X = Margin, H = 0;
      for (size_t I = 0; I < Cells.size(); ++I) {
        // The first column is left-aligned and always bold. Amounts are right-aligned, 4 narrower
        // than their column.
        auto B = Block(Cells[I], 8, Bold || I == 0, Widths[I] - 4, I == 0 ? TTextAlign::taLeft : TTextAlign::taRight, true);
        P.AddText(X, Y, B);
        H = std::max(H, B->Height());
        X += Widths[I];
      }
      // The row advances Y by its tallest cell.
      Y += H;
    };
    Row({Heads[0], Heads[1], Heads[2], Heads[3], Heads[4], Heads[5], Heads[6], Heads[7], Heads[8]}, true);
    P.AddLine(Margin, Y, Margin + 540, Y, 0.3);
    Y += 1;
    const auto& PB = FData.PatientBuckets;
    const auto& FB = FData.FamilyBuckets;
    Row({_sAgingPatientRow, PB[0], PB[1], PB[2], PB[3], PB[4], FData.PatientOwes, FData.PatientInsOwes, FData.PatientTotal}, false);
    Row({_sAgingFamilyRow, FB[0], FB[1], FB[2], FB[3], FB[4], FData.FamilyOwes, FData.FamilyInsOwes, FData.FamilyTotal}, false);
    return Y + 4;
  }

  // The footer is measured first so that the items know where to stop.
  void PrepareFooter() {
    std::vector<std::string> Lines;
    if (FDef.ShowDiagnosisExplain) Lines.push_back(_sFooterDiagnosis);
    if (FDef.ShowReferral) Lines.push_back(_sFooterReferral);
    if (FDef.ShowExcuse) Lines.push_back(_sFooterExcuse);
    if (FDef.ShowRecall) Lines.push_back(_sFooterRecall);
    if (FDef.ShowSignature) Lines.push_back(_sFooterSignature);
    FFooter.clear();
    // Compact mode joins every line into one block, separated by four blanks, with 2 of spacing.
    // Otherwise each line is its own block with 8 after it.
    if (FDef.CompactFooter && !Lines.empty()) {
      std::string Joined;
      for (const auto& L : Lines) Joined += (Joined.empty() ? "" : "    ") + L;
      FFooter.push_back(Block(Joined, 8, false, Width));
    } else {
      for (const auto& L : Lines) FFooter.push_back(Block(L, 8.5, false, Width));
    }
    FPrinted = Block(FData.PrintedLine, 7.5, false, Width, TTextAlign::taRight);
    double H = FPrinted->Height() + 6;
    for (const auto& B : FFooter) H += B->Height() + (FDef.CompactFooter ? 2 : 8);
    // Example: a 10-high printed line and two 11-high footer lines in normal mode give H = 10 + 6
    // + 2 * (11 + 8) = 54. The footer then starts 54 above the bottom margin.
    FFooterTop = LetterHeight - Margin - H;
  }

  void Footer(TPage& P) {
    double Y = FFooterTop;
    P.AddLine(Margin, Y, Margin + Width, Y, FLine);
    Y += 6;
    for (const auto& B : FFooter) Y += P.AddText(Margin, Y, B) + (FDef.CompactFooter ? 2 : 8);
    // The printed line sits flush on the bottom margin, whatever the footer lines above take.
    P.AddText(Margin, LetterHeight - Margin - FPrinted->Height(), FPrinted);
  }

  int Draw(const std::function<void(const TPage&)>& EmitPage) {
    PrepareFooter();
    int Pages = 0;
    auto Page = std::make_unique<TPage>();
    double Y = Header(*Page, false);
    Y = PatientBlocks(*Page, Y);
    Y = Aging(*Page, Y);
    Page->AddLine(Margin, Y, Margin + Width, Y, FLine);
    Y += 6;
    // Items stop 4 above the footer rule. Every page uses the same FFooterTop, set once by
    // PrepareFooter.
    auto Flow = std::make_unique<TColumnFlow>(Margin, Y, Width, FFooterTop - 4, ItemColumns, ColumnGap);
    bool PageHasItems = false;

    // Closes the current page with its footer, emits it and counts it. It then starts a continued
    // page whose flow begins under the shorter header.
    auto NewPage = [&] {
      Footer(*Page);
      EmitPage(*Page);
      ++Pages;
      Page = std::make_unique<TPage>();
      double Top = Header(*Page, true);
      Flow = std::make_unique<TColumnFlow>(Margin, Top, Width, FFooterTop - 4, ItemColumns, ColumnGap);
      PageHasItems = false;
    };
    // Reserves Height in the flow, on a new page when this one is full.
    auto Reserve = [&](double Height, double& X, double& YY, double After) {
      if (Flow->Reserve(Height, X, YY, After)) return;
      NewPage();
      // The second reservation's result is not checked; an item too tall for an empty page is
      // placed anyway.
      Flow->Reserve(Height, X, YY, After);
    };

    const double GroupSize = FItemSize + 1.5;
    const double Box = FItemSize * 0.8;
    for (const auto& G : FDef.Groups) {
      // A page break is skipped while the page has no group yet, so no empty page is emitted.
      if (G.PageBreak && PageHasItems) NewPage();
      if (G.ColumnBreak && !Flow->AtColumnTop()) {
        // When no column is left, the break becomes a new page.
        if (!Flow->NextColumn()) NewPage();
      }
      auto Head = Block(G.Name, GroupSize, true, Flow->ColumnWidth(), TTextAlign::taLeft, true);
      double X = 0, YY = 0;
      Reserve(Head->Height() + 1, X, YY, 1);
      Page->AddText(X, YY, Head);
      Page->AddLine(X, YY + Head->Height(), X + Flow->ColumnWidth(), YY + Head->Height(), 0.4);
      PageHasItems = true;
      for (const auto& I : G.Items) {
        std::string Text = I.Code.empty() ? I.Name : I.Code + "  " + I.Name;
        auto B = Block(Text, FItemSize, false, Flow->ColumnWidth() - Box - 4, TTextAlign::taLeft, true);
        // A negative ItemSpacing counts as 0.
        Reserve(std::max(B->Height(), Box), X, YY, std::max(0, FDef.ItemSpacing));
        // The check box is centred vertically on the item text.
        Page->AddRect(X, YY + (B->Height() - Box) / 2, Box, Box, 0.5);
        Page->AddText(X + Box + 4, YY, B);
      }
      Flow->Reserve(0, X, YY, FItemSize * 0.6);  // a little air after a group
    }
    Footer(*Page);
    EmitPage(*Page);
    // Pages counts the pages emitted by NewPage; the final page emitted just above adds one.
    return Pages + 1;
  }

 private:
  // References only. The data and definition must outlive the painter, as they do within
  // DrawSuperbill.
  const TSuperbillPageData& FData;
  const TSuperbillDefinition& FDef;
  int FItemSize;
  double FTitleSize;
  double FLine;
  std::vector<TTextBlockPtr> FFooter;
  TTextBlockPtr FPrinted;
  double FFooterTop = LetterHeight - Margin;
};

}  // namespace

int DrawSuperbill(const TSuperbillPageData& Data, const TSuperbillDefinition& Definition,
                  const std::function<void(const TPage&)>& EmitPage) {
  TPainter Painter(Data, Definition);
  return Painter.Draw(EmitPage);
}

}  // namespace uSuperbillReport
