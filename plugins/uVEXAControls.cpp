/*
 * Provides the bitmap, image list, shortcut and menu helpers, plus the ownership and parent links
 * between components. TBitmap checks its pixel count against its size, and TImageList stores
 * copies of bitmaps. TextToShortCut and ShortCutToText convert between shortcut text and a
 * TShortCut value, using the same key and modifier tables. TComponent keeps an owner/owned list
 * whose destructor deletes everything owned, while TWinControl keeps a separate parent/child list
 * that only unlinks, never deletes.
 */
#include "plugins/uVEXAControls.h"

#include "VEXAShared/RTL/SysUtils.h"

#include <algorithm>
#include <array>
#include <utility>

namespace uVEXAControls {

// The pixel count must equal width times height, so a 2 by 3 bitmap needs exactly 6 entries.
TBitmap::TBitmap(int AWidth, int AHeight, std::vector<uint32_t> APixels)
    : FWidth(AWidth), FHeight(AHeight), FPixels(std::move(APixels)) {
  SysUtils::Assert(AWidth >= 0 && AHeight >= 0 &&
                       FPixels.size() == static_cast<size_t>(AWidth) * static_cast<size_t>(AHeight),
                   "TBitmap: pixel count does not match the size", "uVEXAControls");
}

// Copies the size and all pixels, replacing what was held before.
void TBitmap::Assign(const TBitmap& Source) {
  FWidth = Source.FWidth;
  FHeight = Source.FHeight;
  FPixels = Source.FPixels;
}

// Stores a copy of the image and returns Count() - 1 after the append, so the first image added
// gets 0.
int TImageList::Add(const TBitmap& Image) {
  FImages.push_back(Image);
  return Count() - 1;
}

// ---- Shortcuts ----------------------------------------------------------------------------------

namespace {

struct TKeyName {
  const char* Name;
  uint8_t Key;
};

// Virtual key codes of the named keys; letters and digits are their ASCII codes, F1.. from 0x70.
constexpr std::array<TKeyName, 16> KeyNames = {{
    {"BkSp", 0x08},
    {"Tab", 0x09},
    {"Enter", 0x0D},
    {"Esc", 0x1B},
    {"Space", 0x20},
    {"PgUp", 0x21},
    {"PgDn", 0x22},
    {"End", 0x23},
    {"Home", 0x24},
    {"Left", 0x25},
    {"Up", 0x26},
    {"Right", 0x27},
    {"Down", 0x28},
    {"Ins", 0x2D},
    {"Del", 0x2E},
    {"Pause", 0x13},
}};

struct TModifierName {
  const char* Name;  // including the '+'
  TShortCut Bit;
};
constexpr std::array<TModifierName, 3> ModifierNames = {
    {{"Shift+", scShift}, {"Ctrl+", scCtrl}, {"Alt+", scAlt}}};

// Returns a key code or -1. A single letter is folded to upper case, so "a" gives 'A'. "F5" passes
// the 1..12 check and gives 0x70 + 5 - 1 = 0x74. The check on Name[1] rejects signed forms such as
// "F+1". Other names are matched case-insensitively against KeyNames.
int KeyFromName(std::string_view Name) {
  if (Name.size() == 1) {
    char C = Name[0];
    if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 'a' + 'A');
    if ((C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9')) return static_cast<unsigned char>(C);
    return -1;
  }
  if ((Name[0] == 'F' || Name[0] == 'f') && Name.size() <= 3) {
    int N = 0;
    if (SysUtils::TryStrToInt(Name.substr(1), N) && N >= 1 && N <= 12 && Name[1] != '+' && Name[1] != '-')
      return 0x70 + N - 1;
  }
  for (const auto& K : KeyNames)
    if (SysUtils::SameText(Name, K.Name)) return K.Key;
  return -1;
}

}  // namespace

TShortCut TextToShortCut(std::string_view Text) {
  TShortCut Modifiers = 0;
  std::string_view Rest = Text;
  bool Found = true;
  // Strips modifier prefixes in any order and any number of times, so "ctrl+shift+A" and
  // "Ctrl+Ctrl+A" both parse. The strict '>' keeps at least one character after each prefix, so
  // "Ctrl+" alone is not stripped and then fails as a key name.
  while (Found) {
    Found = false;
    for (const auto& M : ModifierNames) {
      std::string_view Prefix = M.Name;
      if (Rest.size() > Prefix.size() && SysUtils::SameText(Rest.substr(0, Prefix.size()), Prefix)) {
        Modifiers |= M.Bit;
        Rest.remove_prefix(Prefix.size());
        Found = true;
      }
    }
  }
  // Empty or unknown key text gives 0 rather than an error.
  if (Rest.empty()) return 0;
  int Key = KeyFromName(Rest);
  if (Key < 0) return 0;
  return static_cast<TShortCut>(Modifiers | static_cast<TShortCut>(Key));
}

// Only the low 8 bits name the key, and modifiers are always written in Shift, Ctrl, Alt order; an
// unnamed key code gives "" even when modifier bits are set.
std::string ShortCutToText(TShortCut ShortCut) {
  uint8_t Key = static_cast<uint8_t>(ShortCut & 0xFF);
  std::string Name;
  if ((Key >= 'A' && Key <= 'Z') || (Key >= '0' && Key <= '9')) {
    Name = std::string(1, static_cast<char>(Key));
  } else if (Key >= 0x70 && Key < 0x70 + 12) {
    Name = "F" + std::to_string(Key - 0x70 + 1);
  } else {
    for (const auto& K : KeyNames)
      if (K.Key == Key) Name = K.Name;
  }
  if (Name.empty()) return "";
  std::string Text;
  for (const auto& M : ModifierNames)
    if (ShortCut & M.Bit) Text += M.Name;
  return Text + Name;
}

// Returns the new child by reference. The child is owned through a unique_ptr in FItems, so the
// reference stays valid when FItems grows.
TMenuItem& TMenuItem::Add(std::string ACaption) {
  FItems.push_back(std::make_unique<TMenuItem>());
  FItems.back()->Caption = std::move(ACaption);
  return *FItems.back();
}

// ---- Components ---------------------------------------------------------------------------------

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) AOwner->InsertComponent(this);
}

// Terminates because each deleted child's destructor calls RemoveComponent on this owner,
// shrinking FComponents.
TComponent::~TComponent() {
  // Free what we own, last created first; each one takes itself out of FComponents.
  while (!FComponents.empty()) delete FComponents.back();
  if (FOwner) FOwner->RemoveComponent(this);
}

// Re-inserting a component under the same owner does nothing; under a new owner it first leaves
// the old owner's list, so a component is in at most one list.
void TComponent::InsertComponent(TComponent* AComponent) {
  if (AComponent->FOwner == this) return;
  if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
  AComponent->FOwner = this;
  FComponents.push_back(AComponent);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  auto It = std::find(FComponents.begin(), FComponents.end(), AComponent);
  if (It == FComponents.end()) return;
  FComponents.erase(It);
  AComponent->FOwner = nullptr;
}

// Children are unlinked, not deleted, so they stop pointing at this control; it then leaves its
// own parent's list.
TWinControl::~TWinControl() {
  for (TWinControl* Child : FControls) Child->FParent = nullptr;
  SetParent(nullptr);
}

// Setting the same parent again does nothing; otherwise the control leaves the old parent's
// FControls and is appended to the new one's.
void TWinControl::SetParent(TWinControl* AParent) {
  if (FParent == AParent) return;
  if (FParent) {
    auto& Siblings = FParent->FControls;
    Siblings.erase(std::remove(Siblings.begin(), Siblings.end(), this), Siblings.end());
  }
  FParent = AParent;
  if (FParent) FParent->FControls.push_back(this);
}

}  // namespace uVEXAControls
