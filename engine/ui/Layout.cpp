/*
 * Measures and places the children of row, column and grid groups, and resizes rectangles to fit
 * their content. A group filters its children, takes each one's wanted size (a grid uses its cell
 * size instead), aligns the block in the padded area and writes the result into the children's
 * RectTransform fields. No other layout state is kept, so a later pass starts from the sizes the
 * last one wrote. Run ApplyFit on children before parents, and ApplyLayout on parents before
 * children, because each reads sizes the other levels have just set.
 */
#include "engine/ui/Layout.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Reflect.h"
#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiRegister.h"

namespace rb::ui {

// The macro builds the registrar's name from the current line, so every registration needs a line
// of its own.
RB_UI_COMPONENT(LayoutElement);
RB_UI_COMPONENT(HorizontalLayoutGroup);
RB_UI_COMPONENT(VerticalLayoutGroup);
RB_UI_COMPONENT(GridLayoutGroup);
RB_UI_COMPONENT(ContentSizeFitter);

// The unnamed pointer parameter only selects the overload by enum type. Keep the names in the
// order of the enumerators.
const std::vector<std::string>& EnumNames(GridLayoutGroup::Constraint*) {
  static const std::vector<std::string> n{"Flexible", "FixedColumnCount", "FixedRowCount"};
  return n;
}
const std::vector<std::string>& EnumNames(ContentSizeFitter::FitMode*) {
  static const std::vector<std::string> n{"Unconstrained", "PreferredSize"};
  return n;
}
// Only declared here, so that reflecting childAlignment below can find the names for TextAnchor.
const std::vector<std::string>& EnumNames(TextAnchor*);

void RectOffset::Reflect(Fields& f) { f("left", left)("right", right)("top", top)("bottom", bottom); }

void LayoutElement::Reflect(Fields& f) {
  f("ignoreLayout", ignoreLayout)("preferredWidth", preferredWidth)("preferredHeight", preferredHeight)(
      "flexibleWidth", flexibleWidth)("flexibleHeight", flexibleHeight);
}

// Starts from the current size and lets an enabled LayoutElement replace each axis on its own.
// Zero is a real override; only a negative value keeps the current size. For a child without an
// override, the size Place wrote in one pass is therefore the starting size in the next.
glm::vec2 PreferredSizeOf(const RectTransform& rt) {
  glm::vec2 s = rt.size();
  if (LayoutElement* le = rt.gameObject().GetComponent<LayoutElement>(); le && le->enabled()) {
    if (le->preferredWidth >= 0.f) s.x = le->preferredWidth;
    if (le->preferredHeight >= 0.f) s.y = le->preferredHeight;
  }
  return s;
}

// A missing or disabled LayoutElement gives -1, the same as an unset weight, so the caller needs
// one test: greater than zero.
static float Flexible(const RectTransform& rt, int axis) {
  LayoutElement* le = rt.gameObject().GetComponent<LayoutElement>();
  if (!le || !le->enabled()) return -1.f;
  return axis == 0 ? le->flexibleWidth : le->flexibleHeight;
}

void LayoutGroup::Reflect(Fields& f) { f("padding", padding)("childAlignment", childAlignment); }

// Tests activeSelf rather than the whole parent chain, so a group can still be measured under an
// inactive parent. Both measuring and placing use this list, which keeps their child counts and
// order the same.
std::vector<RectTransform*> LayoutGroup::LayoutChildren() const {
  std::vector<RectTransform*> out;
  for (Transform* t : transform().children()) {
    GameObject& g = t->gameObject();
    if (!g.activeSelf()) continue;
    RectTransform* rt = g.GetComponent<RectTransform>();
    if (!rt) continue;
    if (LayoutElement* le = g.GetComponent<LayoutElement>(); le && le->enabled() && le->ignoreLayout) continue;
    out.push_back(rt);
  }
  return out;
}

// Pins both anchors to the parent's top-left, so sizeDelta is the whole size, then converts the
// corner to a pivot position with y up. With topLeft (10,20), size (100,40) and a centred pivot,
// anchoredPosition becomes (60,-40). The child's previous anchors are overwritten.
void LayoutGroup::Place(RectTransform& child, glm::vec2 topLeft, glm::vec2 size) {
  child.anchorMin = child.anchorMax = {0.f, 1.f};
  child.sizeDelta = size;
  child.anchoredPosition = {topLeft.x + child.pivot.x * size.x, -(topLeft.y + (1.f - child.pivot.y) * size.y)};
}

void HorizontalOrVerticalLayoutGroup::Reflect(Fields& f) {
  LayoutGroup::Reflect(f);
  f("spacing", spacing)("childControlWidth", childControlWidth)("childControlHeight", childControlHeight)(
      "childForceExpandWidth", childForceExpandWidth)("childForceExpandHeight", childForceExpandHeight);
}

// Adds sizes along the main axis m and takes the largest across it, on c. Spacing counts only the
// gaps between children, so an empty group comes to its padding alone.
glm::vec2 HorizontalOrVerticalLayoutGroup::PreferredSize() const {
  int m = vertical_ ? 1 : 0, c = 1 - m;
  glm::vec2 s{0.f};
  auto kids = LayoutChildren();
  for (RectTransform* k : kids) {
    glm::vec2 p = PreferredSizeOf(*k);
    s[m] += p[m];
    s[c] = std::max(s[c], p[c]);
  }
  if (!kids.empty()) s[m] += spacing * static_cast<float>(kids.size() - 1);
  return s + glm::vec2(padding.left + padding.right, padding.top + padding.bottom);
}

void HorizontalOrVerticalLayoutGroup::ApplyLayout() {
  auto* self = gameObject().GetComponent<RectTransform>();
  if (!self) return;
  auto kids = LayoutChildren();
  if (kids.empty()) return;
  // Indexing the vectors by m (main axis) and c (cross axis) lets one routine serve both rows and
  // columns.
  int m = vertical_ ? 1 : 0, c = 1 - m;
  glm::vec2 inner = self->size() - glm::vec2(padding.left + padding.right, padding.top + padding.bottom);
  glm::vec2 origin{padding.left, padding.top};
  // Alignment as fractions of the spare space, x to the right and y downwards.
  glm::vec2 align{static_cast<float>(static_cast<int>(childAlignment) % 3) * 0.5f,
                  static_cast<float>(static_cast<int>(childAlignment) / 3) * 0.5f};
  bool controlMain = vertical_ ? childControlHeight : childControlWidth;
  bool forceMain = vertical_ ? childForceExpandHeight : childForceExpandWidth;
  bool controlCross = vertical_ ? childControlWidth : childControlHeight;
  bool forceCross = vertical_ ? childForceExpandWidth : childForceExpandHeight;

  std::vector<glm::vec2> sizes;
  float total = spacing * static_cast<float>(kids.size() - 1);
  for (RectTransform* k : kids) {
    sizes.push_back(PreferredSizeOf(*k));
    total += sizes.back()[m];
  }
  // Negative when the children overflow. Neither expansion branch runs then, and the alignment
  // spreads the overflow: -40 with centring starts the first child at -20.
  float spare = inner[m] - total;
  float lead = 0.f, slotExtra = 0.f;
  // With size control, spare space goes into the children by weight. For an inner width of 300,
  // children of 100 and 50 and spacing 10, spare is 140; weights 1 and 3 add 35 and 105, giving
  // 135 + 10 + 155 = 300. A child without a positive weight counts as 1 when expansion is forced,
  // else 0.
  if (spare > 0.f && controlMain) {
    std::vector<float> flex;
    float flexSum = 0.f;
    for (RectTransform* k : kids) {
      float fl = Flexible(*k, m);
      flex.push_back(fl > 0.f ? fl : forceMain ? 1.f : 0.f);
      flexSum += flex.back();
    }
    if (flexSum > 0.f)
      for (std::size_t i = 0; i < kids.size(); ++i) sizes[i][m] += spare * flex[i] / flexSum;
    else
      lead = spare * align[m];
  } else if (spare > 0.f && forceMain) {
    // Without size control the children keep their size and each gets a wider slot. In the same
    // example each slot gains 70, and centring puts the children at 35 and 215.
    slotExtra = spare / static_cast<float>(kids.size());
  } else {
    lead = spare * align[m];
  }

  float pos = lead;
  for (std::size_t i = 0; i < kids.size(); ++i) {
    glm::vec2 s = sizes[i];
    // Stretching across the group needs both flags; otherwise the child keeps its wanted size and
    // is only aligned.
    if (controlCross && forceCross) s[c] = inner[c];
    glm::vec2 tl{0.f};
    tl[m] = pos + slotExtra * align[m];
    tl[c] = (inner[c] - s[c]) * align[c];
    Place(*kids[i], origin + tl, s);
    pos += s[m] + slotExtra + spacing;
  }
}

void GridLayoutGroup::Reflect(Fields& f) {
  LayoutGroup::Reflect(f);
  f("cellSize", cellSize)("spacing", spacing)("constraint", constraint)("constraintCount", constraintCount);
}

// Rounds up so a partly filled last line counts: 7 children in 3 fixed columns need 3 rows. The
// column count is at least 1, which ApplyLayout relies on when it divides by it.
glm::ivec2 GridLayoutGroup::ColumnsRows(int n, float innerWidth) const {
  int cols = 1, rows = 1, k = std::max(1, constraintCount);
  if (constraint == Constraint::FixedColumnCount) {
    cols = k;
    rows = (n + cols - 1) / cols;
  } else if (constraint == Constraint::FixedRowCount) {
    rows = k;
    cols = (n + rows - 1) / rows;
  } else {
    float step = cellSize.x + spacing.x;
    // One spacing is added to the width because the last column has no gap after it. Cells of 100
    // with spacing 10 fit 3 times in 320, as 330 / 110 is 3; the small addition keeps rounding
    // from turning that into 2.
    cols = step > 0.f ? std::max(1, static_cast<int>(std::floor((innerWidth + spacing.x + 1e-3f) / step))) : 1;
    // Without this cap, unused columns would widen the block and shift the alignment of a short
    // single row.
    cols = std::min(cols, std::max(n, 1));
    rows = (n + cols - 1) / cols;
  }
  return {std::max(cols, 1), std::max(rows, 0)};
}

// With the Flexible constraint the column count comes from the current width, so the preferred
// height depends on how wide the rectangle is now.
glm::vec2 GridLayoutGroup::PreferredSize() const {
  auto* self = gameObject().GetComponent<RectTransform>();
  int n = static_cast<int>(LayoutChildren().size());
  float innerW = self ? self->size().x - padding.left - padding.right : 0.f;
  glm::ivec2 cr = ColumnsRows(n, innerW);
  glm::vec2 block{cr.x * cellSize.x + std::max(cr.x - 1, 0) * spacing.x,
                  cr.y * cellSize.y + std::max(cr.y - 1, 0) * spacing.y};
  return block + glm::vec2(padding.left + padding.right, padding.top + padding.bottom);
}

void GridLayoutGroup::ApplyLayout() {
  auto* self = gameObject().GetComponent<RectTransform>();
  if (!self) return;
  auto kids = LayoutChildren();
  if (kids.empty()) return;
  glm::vec2 inner = self->size() - glm::vec2(padding.left + padding.right, padding.top + padding.bottom);
  glm::ivec2 cr = ColumnsRows(static_cast<int>(kids.size()), inner.x);
  glm::vec2 block{cr.x * cellSize.x + std::max(cr.x - 1, 0) * spacing.x,
                  cr.y * cellSize.y + std::max(cr.y - 1, 0) * spacing.y};
  glm::vec2 align{static_cast<float>(static_cast<int>(childAlignment) % 3) * 0.5f,
                  static_cast<float>(static_cast<int>(childAlignment) / 3) * 0.5f};
  // The block is aligned as a whole, so a short last row starts at the block's left edge instead
  // of being centred by itself.
  glm::vec2 start = glm::vec2(padding.left, padding.top) + (inner - block) * align;
  for (std::size_t i = 0; i < kids.size(); ++i) {
    int col = static_cast<int>(i) % cr.x, row = static_cast<int>(i) / cr.x;
    Place(*kids[i], start + glm::vec2(col, row) * (cellSize + spacing), cellSize);
  }
}

void ContentSizeFitter::Reflect(Fields& f) { f("horizontalFit", horizontalFit)("verticalFit", verticalFit); }

// An enabled layout group wins over a Text on the same object. With neither, pref stays the
// current size and fitting leaves the size as it is. Both axes are measured before either is
// written, so setting the width does not affect the height used here.
void ContentSizeFitter::ApplyFit() {
  auto* rt = gameObject().GetComponent<RectTransform>();
  if (!rt) return;
  glm::vec2 pref = rt->size();
  if (auto* g = gameObject().GetComponent<LayoutGroup>(); g && g->enabled())
    pref = g->PreferredSize();
  else if (auto* t = gameObject().GetComponent<Text>())
    pref = {t->preferredWidth(), t->preferredHeight()};
  if (horizontalFit == FitMode::PreferredSize) rt->SetSizeWithCurrentAnchors(0, pref.x);
  if (verticalFit == FitMode::PreferredSize) rt->SetSizeWithCurrentAnchors(1, pref.y);
}

}  // namespace rb::ui
