#pragma once
// Layout groups place their active children (top-left anchored) inside their own rectangle,
// less padding; a ContentSizeFitter sizes its rectangle to the preferred size of its layout
// group or text. The UiSystem applies layout every frame before hit testing and drawing.
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"

namespace rb::ui {

class RectTransform;

struct RectOffset {
  float left = 0.f, right = 0.f, top = 0.f, bottom = 0.f;
  void Reflect(Fields& f);
};

// Overrides the size a layout group uses for this object, or takes it out of the layout.
class LayoutElement : public Component {
 public:
  bool ignoreLayout = false;
  float preferredWidth = -1.f;  // negative: use the current size
  float preferredHeight = -1.f;
  float flexibleWidth = -1.f;  // positive: shares the spare space when the group controls size
  float flexibleHeight = -1.f;
  void Reflect(Fields& f) override;
};

class LayoutGroup : public Component {
 public:
  RectOffset padding;
  TextAnchor childAlignment = TextAnchor::UpperLeft;
  void Reflect(Fields& f) override;
  // Positions (and maybe sizes) the children.
  virtual void ApplyLayout() = 0;
  // The size that fits every child, padding included.
  virtual glm::vec2 PreferredSize() const = 0;

 protected:
  std::vector<RectTransform*> LayoutChildren() const;
  // Places a child with its top-left corner at `topLeft` (from this rect's top-left, y down).
  static void Place(RectTransform& child, glm::vec2 topLeft, glm::vec2 size);
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
 public:
  float spacing = 0.f;
  bool childControlWidth = false;
  bool childControlHeight = false;
  bool childForceExpandWidth = false;
  bool childForceExpandHeight = false;
  void Reflect(Fields& f) override;
  void ApplyLayout() override;
  glm::vec2 PreferredSize() const override;

 protected:
  explicit HorizontalOrVerticalLayoutGroup(bool vertical) : vertical_(vertical) {}

 private:
  bool vertical_;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
};

class GridLayoutGroup : public LayoutGroup {
 public:
  enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };
  glm::vec2 cellSize{100.f, 100.f};
  glm::vec2 spacing{0.f, 0.f};
  Constraint constraint = Constraint::Flexible;
  int constraintCount = 2;
  void Reflect(Fields& f) override;
  void ApplyLayout() override;
  glm::vec2 PreferredSize() const override;

 private:
  glm::ivec2 ColumnsRows(int n, float innerWidth) const;
};

class ContentSizeFitter : public Component {
 public:
  enum class FitMode { Unconstrained, PreferredSize };
  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;
  void Reflect(Fields& f) override;
  void ApplyFit();
};

// The size a layout uses for a child: LayoutElement, else text's preferred size when it fits
// its content, else the current rectangle size.
glm::vec2 PreferredSizeOf(const RectTransform& rt);

}  // namespace rb::ui
