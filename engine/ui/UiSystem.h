#pragma once
// The UI module: lays out every canvas, routes pointer input to the topmost raycast target and
// builds the draw list the renderer puts over the 3D scene.
//
// Add it to the engine after Input (engine.AddModule<Input>(); engine.AddModule<UiSystem>()).
// The renderer finds it as a module (it is the UiOverlaySource) and asks for the draw list
// after the 3D pass.
// It installs the Input pointer hook, so every touch reaches the UI first in the frame's input
// phase; a press that lands on a raycast target is taken by the UI and hidden from the world.
//
// Draw order: root canvases by sortingOrder (ties by scene order), inside a canvas parents
// before children and siblings in order; then the open screens of the screen stack, in the order
// they opened. Hit testing runs the same order backwards and stops at the topmost modal screen.
// Escape (and the phone's back button) is the stack's Back, in the frame's input phase.
#include <map>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScreenStack.h"
#include "engine/ui/UiDrawList.h"

namespace rb::ui {

class Canvas;
class Graphic;

class UiSystem : public EngineModule, public UiOverlaySource {
 public:
  UiSystem();
  ~UiSystem() override;

  void BeginFrame() override;
  FramePhase framePhase() const override { return FramePhase::UI; }
  void BuildDrawList(UiDrawList& out, int screenWidth, int screenHeight) override;

  // Applies layout groups and size fitters of every canvas.
  void UpdateLayout();
  // The topmost raycast target under a screen point (null if none).
  GameObject* Raycast(glm::vec2 screen);
  bool IsPointerOverUI(glm::vec2 screen) { return Raycast(screen) != nullptr; }
  // Handles one touch (normally called through the Input hook); true if the UI takes it.
  bool HandleTouch(const Touch& t);

  // The screens opened over one another; Back and modal input blocking.
  ScreenStack& screens() { return screens_; }

  // Screen pixels a pointer must travel before a drag starts.
  float dragThreshold = 10.f;

  static UiSystem* Instance();

 private:
  struct Item {
    Graphic* graphic;
    Rect screen;
    Rect clip;
    bool clipped;
    float alpha;
    bool blocks;
    float pxPerUnit;
    // A turned rectangle: `screen` is where it sits unturned; the real pixels are
    // pivot + turn * (unturned - pivot).
    bool rotated = false;
    glm::vec2 pivot{0.f};
    glm::mat2 turn{1.f};
    bool Hits(glm::vec2 p) const;
  };
  // An open screen met while drawing its canvas: drawn after everything else, from here.
  struct Deferred {
    ScreenPanel* panel;
    Transform* transform;
    bool hasParentFrame;
    RectTransform::Frame parentFrame;
    Rect clip;
    bool clipped;
    float alpha;
    bool blocks;
    float ppu;
  };
  void Collect(std::vector<Item>& out);
  void Visit(Transform& t, const RectTransform::Frame* parent, std::vector<Item>& out, Rect clip, bool clipped,
             float alpha, bool blocks, float ppu, ScreenPanel* visiting);
  std::vector<Canvas*> SortedRootCanvases();

  std::map<int, PointerEventData> pointers_;
  std::vector<Item> items_;
  std::vector<Deferred> deferred_;
  // Items before this index lie under the topmost modal screen and take no pointer input.
  std::size_t hitFloor_ = 0;
  ScreenStack screens_;
};

}  // namespace rb::ui
