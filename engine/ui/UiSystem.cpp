/*
 * Routes touches, the wheel and Escape to UI objects and builds the UI's draw list. Raycast and
 * BuildDrawList both run UpdateLayout and then Collect, so hit testing and drawing share one list
 * of items in the same back-to-front order. Collect walks the sorted root canvases with Visit and
 * holds open screens back until the rest is listed. HandleTouch raycasts when a finger goes down
 * and keeps its event data in pointers_ until release or cancel, so later moves go to the objects
 * chosen at the press.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"

namespace rb::ui {
namespace {

UiSystem* g_instance = nullptr;

// Hierarchy path of an object: root index, then sibling indices (for stable ordering).
std::vector<int> PathOf(const Transform& t) {
  std::vector<int> p;
  const Transform* cur = &t;
  for (; cur->parent(); cur = cur->parent()) p.push_back(cur->GetSiblingIndex());
  p.push_back(cur->gameObject().RootIndex());
  // Indices were gathered from the object upwards. Reversed, they compare in hierarchy order: {0,
  // 2} comes before {1, 0}, and a parent {0} before its child {0, 2}.
  std::reverse(p.begin(), p.end());
  return p;
}

// Climbs from start, itself included, and returns the nearest object with a live, enabled
// component implementing I. A null start gives null.
template <class I>
GameObject* FindHandler(GameObject* start) {
  for (Transform* t = start ? &start->transform() : nullptr; t; t = t->parent()) {
    for (auto& c : t->gameObject().components())
      if (!c->IsDestroying() && c->isActiveAndEnabled() && dynamic_cast<I*>(c.get())) return &t->gameObject();
  }
  return nullptr;
}

// The handler's name in the log line of a handler that failed.
template <class I>
constexpr const char* HandlerCall() {
  if constexpr (std::is_same_v<I, IPointerDownHandler>) return "OnPointerDown";
  else if constexpr (std::is_same_v<I, IPointerUpHandler>) return "OnPointerUp";
  else if constexpr (std::is_same_v<I, IPointerClickHandler>) return "OnPointerClick";
  else if constexpr (std::is_same_v<I, IBeginDragHandler>) return "OnBeginDrag";
  else if constexpr (std::is_same_v<I, IDragHandler>) return "OnDrag";
  else if constexpr (std::is_same_v<I, IEndDragHandler>) return "OnEndDrag";
  else return "OnScroll";
}

// Sends an event to every enabled handler on the object (a handler may destroy things). A
// handler that throws (a click listener of a button, say) is disabled; the others still hear it.
template <class I, class F>
void Execute(GameObject* g, F&& fn) {
  if (!g) return;
  // Handlers are gathered as Refs before any is called, because a handler may change the component
  // list. Each is checked again just before its call, since an earlier one may have destroyed or
  // disabled it.
  std::vector<Ref<Component>> targets;
  for (auto& c : g->components())
    if (dynamic_cast<I*>(c.get())) targets.emplace_back(c.get());
  for (auto& r : targets)
    if (Component* c = r.Get(); c && !c->IsDestroying() && c->isActiveAndEnabled())
      Component::Guarded(c, HandlerCall<I>(), [&] { fn(*dynamic_cast<I*>(c)); });
}

}  // namespace

UiSystem::UiSystem() {
  g_instance = this;
  // The hook captures this, so the destructor has to clear it before the object goes away.
  Input::SetPointerHook([this](const Touch& t) { return HandleTouch(t); });
}

UiSystem::~UiSystem() {
  // If a newer UiSystem has taken over, the instance and hook belong to it and must stay.
  if (g_instance == this) {
    g_instance = nullptr;
    Input::SetPointerHook(nullptr);
  }
}

UiSystem* UiSystem::Instance() { return g_instance; }

// Escape is handled before the wheel, so the wheel's raycast already sees the stack as Back left
// it.
void UiSystem::BeginFrame() {
  // Runs after Input's BeginFrame (modules run in the order added): touches were already routed
  // through the hook; the wheel goes to the scroll handler under the mouse.
  if (Input::GetKeyDown(Key::Escape)) screens_.Back();
  glm::vec2 wheel = Input::mouseScrollDelta();
  if (wheel != glm::vec2(0.f)) {
    if (GameObject* target = FindHandler<IScrollHandler>(Raycast(Input::mousePosition())))
      Execute<IScrollHandler>(target, [&](IScrollHandler& h) { h.OnScroll(wheel); });
  }
}

std::vector<Canvas*> UiSystem::SortedRootCanvases() {
  std::vector<std::pair<std::vector<int>, Canvas*>> roots;
  for (Canvas* c : Canvas::All())
    if (c->isActiveAndEnabled() && c->isRootCanvas()) roots.emplace_back(PathOf(c->transform()), c);
  // A lower sortingOrder is drawn first and so lies underneath; equal orders fall back to
  // hierarchy position.
  std::stable_sort(roots.begin(), roots.end(), [](auto& a, auto& b) {
    if (a.second->sortingOrder != b.second->sortingOrder) return a.second->sortingOrder < b.second->sortingOrder;
    return a.first < b.first;
  });
  std::vector<Canvas*> out;
  for (auto& r : roots) out.push_back(r.second);
  return out;
}

void UiSystem::UpdateLayout() {
  for (Canvas* c : SortedRootCanvases()) {
    // Fitters bottom-up (a parent's size may depend on its children), then groups top-down.
    std::vector<Transform*> order;
    // An explicit stack gives a parent-first order; read backwards, it has children before their
    // parents, as the fitters need.
    std::vector<Transform*> stack{&c->transform()};
    while (!stack.empty()) {
      Transform* t = stack.back();
      stack.pop_back();
      if (!t->gameObject().activeInHierarchy()) continue;
      order.push_back(t);
      // Pushed in reverse so that the first sibling is popped first.
      for (auto it = t->children().rbegin(); it != t->children().rend(); ++it) stack.push_back(*it);
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it)
      if (auto* f = (*it)->gameObject().GetComponent<ContentSizeFitter>(); f && f->enabled()) f->ApplyFit();
    for (Transform* t : order)
      if (auto* g = t->gameObject().GetComponent<LayoutGroup>(); g && g->enabled()) g->ApplyLayout();
  }
}

// Walks parent before children and siblings in order, so later items lie on top. Clip, alpha and
// blocks are passed by value, so a mask or group affects its own subtree and not its siblings.
void UiSystem::Visit(Transform& t, const RectTransform::Frame* parent, std::vector<Item>& out, Rect clip,
                     bool clipped, float alpha, bool blocks, float ppu, ScreenPanel* visiting) {
  GameObject& g = t.gameObject();
  if (!g.activeInHierarchy()) return;
  // An open screen is set aside with the state it inherits here, so drawing it later keeps its
  // position, clip and alpha. The visiting argument keeps the screen from being set aside again
  // when Collect comes back for it.
  if (ScreenPanel* panel = g.GetComponent<ScreenPanel>();
      panel && panel != visiting && panel->enabled() && screens_.Contains(*panel)) {
    Deferred d{panel, &t, parent != nullptr, parent ? *parent : RectTransform::Frame{}, clip, clipped, alpha, blocks, ppu};
    deferred_.push_back(d);
    return;
  }
  RectTransform* rt = g.GetComponent<RectTransform>();
  if (CanvasGroup* cg = g.GetComponent<CanvasGroup>(); cg && cg->enabled()) {
    // Group alphas multiply down the tree: 0.5 inside 0.5 gives 0.25. With ignoreParentGroups the
    // inner group starts afresh at 0.5, and its blocksRaycasts replaces the inherited value too.
    float a = std::clamp(cg->alpha, 0.f, 1.f);
    if (cg->ignoreParentGroups) {
      alpha = a;
      blocks = cg->blocksRaycasts;
    } else {
      alpha *= a;
      blocks = blocks && cg->blocksRaycasts;
    }
  }
  // Frames are built top-down; an object without a rectangle passes its parent's on.
  RectTransform::Frame fr;
  if (rt) fr = parent ? rt->ChildFrame(*parent) : rt->ComputeFrame();
  const RectTransform::Frame* own = rt ? &fr : parent;
  Rect screen = rt ? RectTransform::ScreenRectOf(fr) : Rect{};  // the box around it when turned
  // fr.scale already holds the scales of the parents, so children are handed the plain ppu;
  // passing localPpu on would count those scales twice. The abs keeps the value positive for
  // mirrored rectangles.
  float localPpu = rt ? ppu * std::abs(fr.scale.x) : ppu;
  Mask* mask = g.GetComponent<Mask>();
  bool masking = mask && mask->enabled() && rt;
  if (Graphic* gr = g.GetComponent<Graphic>(); gr && gr->enabled() && rt) {
    Item item{gr, screen, clip, clipped, alpha, blocks, localPpu};
    if (fr.rotated) {
      // A turned item stores its unturned rectangle plus the pivot and turn, which Hits and the
      // mesh builder apply. The clip below still uses the box around the turned corners.
      item.screen = RectTransform::ScreenRectOf(RectTransform::Unrotated(fr));
      item.rotated = true;
      item.pivot = RectTransform::ScreenPivot(fr);
      item.turn = RectTransform::ScreenTurn(fr);
    }
    if (masking && !mask->showMaskGraphic) item.alpha = 0.f;  // still hit-testable
    out.push_back(item);
  }
  if (masking) {
    // Nested masks narrow the clip to their overlap. This happens after the mask's own graphic was
    // added, so that graphic keeps the outer clip and only the children get the new one.
    clip = clipped ? clip.Intersect(screen) : screen;
    clipped = true;
  }
  for (Transform* ch : t.children()) Visit(*ch, own, out, clip, clipped, alpha, blocks, ppu, visiting);
}

void UiSystem::Collect(std::vector<Item>& out) {
  out.clear();
  deferred_.clear();
  for (Canvas* c : SortedRootCanvases())
    Visit(c->transform(), nullptr, out, Rect{}, false, 1.f, true, c->ScaleFactor(), nullptr);
  // Open screens last, lowest on the stack first. A screen inside another is only met while its
  // parent is drawn, so each round takes the lowest one met so far.
  ScreenPanel* modal = screens_.TopModal();
  // Items with an index below hitFloor_ cannot be hit. It starts at the end of the ordinary UI and
  // moves to the modal panel's first item once that panel is reached; with 10 items listed before
  // it, indices 0 to 9 are blocked.
  hitFloor_ = modal ? out.size() : 0;  // a modal screen that is never drawn still blocks
  std::vector<ScreenPanel*> done;
  while (true) {
    const Deferred* next = nullptr;
    int nextIndex = 0;
    for (const Deferred& d : deferred_) {
      // Entries stay in deferred_ after they are drawn, so done is what lets the loop end.
      if (std::find(done.begin(), done.end(), d.panel) != done.end()) continue;
      int i = screens_.IndexOf(*d.panel);
      if (!next || i < nextIndex) {
        next = &d;
        nextIndex = i;
      }
    }
    if (!next) break;
    // A copy is needed because growth of the vector could leave next dangling.
    Deferred d = *next;  // Visit may add to deferred_
    done.push_back(d.panel);
    if (d.panel == modal) hitFloor_ = out.size();
    Visit(*d.transform, d.hasParentFrame ? &d.parentFrame : nullptr, out, d.clip, d.clipped, d.alpha, d.blocks, d.ppu,
          d.panel);
  }
}

bool UiSystem::Item::Hits(glm::vec2 p) const {
  if (!rotated) return screen.Contains(p);
  // A turn matrix that cannot be inverted has flattened the item, so there is nothing to hit.
  if (std::abs(glm::determinant(turn)) < 1e-12f) return false;
  // Instead of testing a turned shape, the point is turned back about the pivot and tested against
  // the upright rectangle.
  return screen.Contains(pivot + glm::inverse(turn) * (p - pivot));
}

// Refreshes the layout and the items, then searches from the topmost item down, so the result fits
// the current state of the objects and not the last drawn frame.
GameObject* UiSystem::Raycast(glm::vec2 p) {
  UpdateLayout();
  Collect(items_);
  for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
    // The distance to rend is the item's index plus one. With a floor of 10, index 10 gives 11 and
    // is tested, while index 9 gives 10 and ends the search.
    if (static_cast<std::size_t>(items_.rend() - it) <= hitFloor_) break;  // under a modal screen
    // Graphics that do not take raycasts are passed over, so the point can reach what lies beneath
    // them.
    if (!it->graphic->raycastTarget || !it->blocks) continue;
    if (!it->Hits(p)) continue;
    if (it->clipped && !it->clip.Contains(p)) continue;
    return &it->graphic->gameObject();
  }
  return nullptr;
}

// Returns true when the UI takes the touch. A finger that went down outside the UI has no entry in
// pointers_, so its later moves return false even when they pass over UI.
bool UiSystem::HandleTouch(const Touch& t) {
  if (t.phase == TouchPhase::Began) {
    // A finger id reused without its release (a lost up event) lets go of the old press first.
    if (auto old = pointers_.find(t.fingerId); old != pointers_.end()) {
      PointerEventData& e = old->second;
      Execute<IPointerUpHandler>(e.pointerPress.Get(), [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
      if (e.dragging) Execute<IEndDragHandler>(e.pointerDrag.Get(), [&](IEndDragHandler& h) { h.OnEndDrag(e); });
      pointers_.erase(old);
    }
    GameObject* hit = Raycast(t.position);
    // Beside a modal screen a press goes nowhere, and not through to the world either.
    if (!hit) return screens_.TopModal() != nullptr;
    PointerEventData e;
    e.pointerId = t.fingerId;
    e.position = e.pressPosition = t.position;
    e.pointerCurrentRaycast = hit;
    // The press goes to the nearest press handler. Without one, the nearest click handler is
    // remembered instead, so an object that only handles clicks can still be clicked.
    GameObject* press = FindHandler<IPointerDownHandler>(hit);
    if (press) Execute<IPointerDownHandler>(press, [&](IPointerDownHandler& h) { h.OnPointerDown(e); });
    else press = FindHandler<IPointerClickHandler>(hit);
    e.pointerPress = press;
    // The drag target is searched for separately from the press, so a button inside a list can
    // take the press while the list takes the drag.
    GameObject* drag = FindHandler<IDragHandler>(hit);
    if (!drag) drag = FindHandler<IBeginDragHandler>(hit);
    e.pointerDrag = drag;
    // Stored even when no handler was found: a hit on a plain raycast target still claims the
    // finger until it is released.
    pointers_[t.fingerId] = e;
    return true;
  }
  auto it = pointers_.find(t.fingerId);
  if (it == pointers_.end()) return false;
  PointerEventData& e = it->second;
  e.delta = t.position - e.position;
  e.position = t.position;
  bool ending = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;

  // Measured from where the press began, not from the last event, so slow movement adds up to a
  // drag as well.
  if (!e.dragging && e.pointerDrag && glm::length(t.position - e.pressPosition) >= dragThreshold) {
    e.dragging = true;
    Execute<IBeginDragHandler>(e.pointerDrag.Get(), [&](IBeginDragHandler& h) { h.OnBeginDrag(e); });
    // Another object taking the drag (a list under a button) releases the press: no click.
    if (e.pointerPress.Get() != e.pointerDrag.Get()) {
      Execute<IPointerUpHandler>(e.pointerPress.Get(), [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
      // With the press cleared, the release below sends no second OnPointerUp.
      e.pointerPress = nullptr;
      e.eligibleForClick = false;
    }
  }
  // The move that crosses the threshold gets OnBeginDrag and then OnDrag in the same call.
  if (e.dragging && e.delta != glm::vec2(0.f))
    Execute<IDragHandler>(e.pointerDrag.Get(), [&](IDragHandler& h) { h.OnDrag(e); });

  if (ending) {
    GameObject* press = e.pointerPress.Get();
    Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
    // A canceled touch still gets OnPointerUp, and OnEndDrag if dragging, but no click.
    if (t.phase == TouchPhase::Ended && e.eligibleForClick && press) {
      GameObject* now = Raycast(t.position);
      e.pointerCurrentRaycast = now;
      // Compares handlers rather than raycast targets: pressing a button's label and releasing on
      // its background is still a click, as both lead to the same button.
      if (now && FindHandler<IPointerClickHandler>(now) == press)
        Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
    }
    if (e.dragging) Execute<IEndDragHandler>(e.pointerDrag.Get(), [&](IEndDragHandler& h) { h.OnEndDrag(e); });
    pointers_.erase(it);
  }
  return true;
}

void UiSystem::BuildDrawList(UiDrawList& out, int screenWidth, int screenHeight) {
  out.Clear();
  UpdateLayout();
  Collect(items_);
  // Items are laid out in Screen pixels, while the target may differ in size. A target 2560 wide
  // with Screen::width 1280 gives a factor of 2; an unset screen size gives 1.
  glm::vec2 scale{Screen::width > 0 ? static_cast<float>(screenWidth) / static_cast<float>(Screen::width) : 1.f,
                  Screen::height > 0 ? static_cast<float>(screenHeight) / static_cast<float>(Screen::height) : 1.f};
  UiMeshBuilder mb(out, scale);
  for (const Item& it : items_) {
    // Fully transparent items stay in items_ for hit testing and are left out only here.
    if (it.alpha <= 0.f) continue;
    if (it.clipped) {
      // Rounded outwards so that partly covered edge pixels are kept: 10.4 to 20.2 becomes 10 to
      // 21, a width of 11. An empty clip drops the item, so a width below zero, which means no
      // clip, is not passed on from here.
      glm::vec2 a = glm::floor(it.clip.min), b = glm::ceil(it.clip.max);
      if (b.x <= a.x || b.y <= a.y) continue;
      mb.SetClip(glm::ivec4(static_cast<int>(a.x), static_cast<int>(a.y), static_cast<int>(b.x - a.x),
                            static_cast<int>(b.y - a.y)));
    } else {
      mb.SetClip({0, 0, -1, -1});
    }
    Graphic& g = *it.graphic;
    glm::vec4 tint = g.color * g.stateTint;
    tint.a *= it.alpha;
    if (tint.a <= 0.f) continue;
    if (it.rotated) mb.SetTurn(it.pivot, it.turn);
    else mb.ClearTurn();
    g.Populate(mb, it.screen, tint, it.pxPerUnit);
  }
}

}  // namespace rb::ui
