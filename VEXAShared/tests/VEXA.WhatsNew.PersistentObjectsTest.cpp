/*
 * Tests of the what's-new data objects: item sorting, the module list's ID lookup, per-priority
 * counts, item copying, the string persistence round trip and the shared constant tables. Lists
 * are filled through Add and checked through indexing, Count and the persistent string writer and
 * reader.
 */
#include "VEXAShared/VEXA.WhatsNew.PersistentObjects.h"

#include <gtest/gtest.h>

#include "VEXAShared/RTL/DateUtils.h"
#include "VEXAShared/VEXA.WhatsNew.Consts.h"

using namespace VEXA::WhatsNew::PersistentObjects;
using namespace VEXA::PersistentObjects;
using DateUtils::EncodeDate;

namespace {
// Collects the item descriptions in list order, so a sort result can be compared in one
// expectation.
std::vector<std::string> Descriptions(const TVEXAWhatsNew& W) {
  std::vector<std::string> D;
  for (const TVEXAWhatsNewItem* I : *W.ItemList) D.push_back(I->Description);
  return D;
}
}  // namespace

TEST(VEXAWhatsNewPersistentObjects, SortByModuleThenDayThenDescriptionIgnoringCase) {
  TVEXAWhatsNew W;
  W.ModuleList->Add("Common", "Common");
  W.ModuleList->Add("Billing", "Billing");
  auto* Items = W.ItemList.get();
  Items->Add(1, "Billing early", "1", EncodeDate(2020, 1, 1), wnctNew, wnprNormal, "Billing", 0);
  Items->Add(2, "B common", "1", EncodeDate(2021, 6, 1) + 0.9, wnctFix, wnprHigh, "Common", 0);
  Items->Add(3, "a common", "1", EncodeDate(2021, 6, 1) + 0.1, wnctFix, wnprNormal, "Common", 0);
  Items->Add(4, "older common", "1", EncodeDate(2021, 5, 1), wnctImproved, wnprNormal, "Common", 0);
  // Nowhere is not in the module list and sorts before every listed module, even though its date
  // is the latest. Listed modules follow their list order, Common before Billing.
  Items->Add(5, "unlisted module", "1", EncodeDate(2030, 1, 1), wnctNew, wnprNormal, "Nowhere", 0);
  // Items 2 and 3 share a day, so the descriptions decide their order without regard to case; a
  // case-sensitive order would put "B common" first.
  W.SortItems();
  EXPECT_EQ(Descriptions(W), (std::vector<std::string>{"unlisted module", "older common", "a common",
                                                       "B common", "Billing early"}));
}

TEST(VEXAWhatsNewPersistentObjects, ModuleIndexRebuildsAfterAddAndRefusesDuplicates) {
  TVEXAWhatsNewModuleList L;
  L.Add("A", "Alpha");
  EXPECT_EQ(L.IndexOfByID("B"), -1);
  L.Add("B", "Beta");
  EXPECT_EQ(L.IndexOfByID("B"), 1);
  EXPECT_EQ(L.FindByID("A")->Name, "Alpha");
  EXPECT_EQ(L.FindByID("a"), nullptr);  // case-sensitive
  // Add accepts the duplicate ID; the clash only shows when a lookup by that ID raises EListError.
  L.Add("A", "again");
  EXPECT_THROW(L.IndexOfByID("A"), SysUtils::EListError);
}

TEST(VEXAWhatsNewPersistentObjects, PriorityCountsAndCopy) {
  TVEXAWhatsNewItemList L;
  // Counts are {normal, high}: one normal item and two high ones give {1, 2}.
  EXPECT_EQ(L.GetPriorityCounts(), (TVEXAWhatsNewItemListPriorityCounts{0, 0}));
  L.Add(1, "x", "v", 0, wnctNew, wnprHigh, "M", 5);
  L.Add(2, "y", "v", 0, wnctNew, wnprNormal, "M", 0);
  L.Add(3, "z", "v", 0, wnctNew, wnprHigh, "M", 0);
  EXPECT_EQ(L.GetPriorityCounts(), (TVEXAWhatsNewItemListPriorityCounts{1, 2}));
  TVEXAWhatsNewItem Copy;
  Copy.CopyFrom(*L[0]);
  // Comparing the serialised text checks every persisted field of the copy at once.
  EXPECT_EQ(TVEXAPersistentWriterString().WriteObjectToString(Copy),
            TVEXAPersistentWriterString().WriteObjectToString(*L[0]));
}

TEST(VEXAWhatsNewPersistentObjects, NotesRoundTripThroughTheTextForm) {
  TVEXAWhatsNew Out;
  Out.ModuleList->Add("Common", "Common");
  Out.ItemList->Add(7, "Line one\r\nline two", "1.2.3.4", EncodeDate(2024, 2, 29), wnctImproved, wnprHigh,
                    "Common", 11);
  const std::string Text = TVEXAPersistentWriterString().WriteObjectToString(Out);
  // The text form begins with the module count, each module's ID and name, then the item count,
  // one CRLF-ended line per value: 3 + 8 + 8 + 3 = 22 characters.
  EXPECT_EQ(Text.substr(0, 22), "1\r\nCommon\r\nCommon\r\n1\r\n");
  TVEXAWhatsNew In;
  TVEXAPersistentReaderString().ReadObjectFromString(Text, In);
  ASSERT_EQ(In.ItemList->Count(), 1);
  // Unlike the XML form, this form keeps the CRLF inside the description.
  EXPECT_EQ((*In.ItemList)[0]->Description, "Line one\r\nline two");
  EXPECT_EQ((*In.ItemList)[0]->ChangeType, wnctImproved);
  EXPECT_EQ((*In.ItemList)[0]->Date, EncodeDate(2024, 2, 29));
  // Clear empties both the item list and the module list.
  In.Clear();
  EXPECT_EQ(In.ItemList->Count(), 0);
  EXPECT_EQ(In.ModuleList->Count(), 0);
}

TEST(VEXAWhatsNewConsts, TablesAndFileNames) {
  using namespace VEXA::WhatsNew::Consts;
  auto* C = VEXAWhatsNewConsts();
  // Repeated calls return the same pointer, so the tables are shared rather than rebuilt.
  EXPECT_EQ(C, VEXAWhatsNewConsts());
  EXPECT_EQ(C->CompressedFileName, "whatsnew.dat");
  EXPECT_EQ(C->RawFileName, "whatsnew.xml");
  EXPECT_EQ(C->CommonChangeDescriptor, "Common");
  ASSERT_EQ(C->ChangeTypes->Count(), 4);
  EXPECT_EQ(C->ChangeTypes->Fixed->ID(), "F");
  EXPECT_EQ(C->ChangeTypes->Fixed->Typed(), wnctFix);
  EXPECT_EQ(C->ChangeTypes->GetItemName(wnctNew), "New");
  // The four change types are indexed from Unknown at 0 to New at 3.
  EXPECT_EQ(C->ChangeTypes->GetItem(0)->Name(), "Unknown");
  EXPECT_EQ(C->ChangeTypes->GetItem(3)->Name(), "New");
  EXPECT_EQ(C->Priorities->High->ID(), "H");
  EXPECT_EQ(C->Priorities->GetItemName(wnprNormal), "Normal");
}
