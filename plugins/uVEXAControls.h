#pragma once
// The little of a window toolkit that plug-in items need to be described and shown: bitmaps and
// image lists, keyboard shortcuts, menu entries, and components/forms with an owner and a parent.
// There is no real toolkit under it; a host that draws windows maps these onto its own widgets.

#include "VEXAShared/RTL/Interfaces.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace uVEXAControls {

// An image as 32-bit pixels, row by row. Empty when it has no pixels.
class TBitmap {
 public:
  TBitmap() = default;
  TBitmap(int AWidth, int AHeight, std::vector<uint32_t> APixels);

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  const std::vector<uint32_t>& Pixels() const { return FPixels; }
  bool Empty() const { return FPixels.empty(); }
  void Assign(const TBitmap& Source);
  bool operator==(const TBitmap& Other) const = default;

 private:
  int FWidth = 0;
  int FHeight = 0;
  std::vector<uint32_t> FPixels;
};

// A list of images; entries are copies of the bitmaps added.
class TImageList {
 public:
  // The position of the new image.
  int Add(const TBitmap& Image);
  int Count() const { return static_cast<int>(FImages.size()); }
  const TBitmap& Images(int Index) const { return FImages.at(static_cast<size_t>(Index)); }

 private:
  std::vector<TBitmap> FImages;
};

// Keyboard shortcut: the key code in the low byte, modifier bits above it. 0 means none.
using TShortCut = uint16_t;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;

// "Ctrl+Shift+S", "F5", "Alt+Del", "Ctrl+PgDn": modifiers (any letter case) joined with '+' ahead of
// one key name. Anything that is not a shortcut gives 0.
TShortCut TextToShortCut(std::string_view Text);
// The canonical text of a shortcut ("Ctrl+S"); "" for 0 or an unknown key.
std::string ShortCutToText(TShortCut ShortCut);

// A menu entry with its sub-entries (owned). A separator is an entry captioned "-".
class TMenuItem {
 public:
  std::string Caption;
  TShortCut ShortCut = 0;
  int ImageIndex = -1;
  std::function<void()> OnClick;

  bool IsLine() const { return Caption == "-"; }
  TMenuItem& Add(std::string ACaption);
  void Clear() { FItems.clear(); }
  int Count() const { return static_cast<int>(FItems.size()); }
  TMenuItem& Items(int Index) { return *FItems.at(static_cast<size_t>(Index)); }
  const TMenuItem& Items(int Index) const { return *FItems.at(static_cast<size_t>(Index)); }
  void Click() const {
    if (OnClick) OnClick();
  }

 private:
  std::vector<std::unique_ptr<TMenuItem>> FItems;
};

class TWinControl;

// Something that may own other components: freeing the owner frees what it owns. Components answer
// interface queries (a form may implement interfaces of its own) but are not reference counted.
class TComponent : public Interfaces::TVEXAInterfacedObjectNoRef {
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;

  std::string Name;
  TComponent* Owner() const { return FOwner; }
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int Index) const { return FComponents.at(static_cast<size_t>(Index)); }
  // Moves the component into this one's ownership (out of any earlier owner's).
  void InsertComponent(TComponent* AComponent);
  // Gives up ownership without freeing.
  void RemoveComponent(TComponent* AComponent);

 private:
  TComponent* FOwner = nullptr;
  std::vector<TComponent*> FComponents;  // owned
};

// A control that can sit inside another one.
class TWinControl : public TComponent {
 public:
  using TComponent::TComponent;
  ~TWinControl() override;

  TWinControl* Parent() const { return FParent; }
  void SetParent(TWinControl* AParent);
  int ControlCount() const { return static_cast<int>(FControls.size()); }
  TWinControl* Controls(int Index) const { return FControls.at(static_cast<size_t>(Index)); }
  bool Visible() const { return FVisible; }
  void Show() { FVisible = true; }
  void Hide() { FVisible = false; }

 private:
  TWinControl* FParent = nullptr;
  std::vector<TWinControl*> FControls;  // not owned: the owner frees them
  bool FVisible = false;
};

class TForm : public TWinControl {
 public:
  using TWinControl::TWinControl;
  std::string Caption;
};

}  // namespace uVEXAControls
