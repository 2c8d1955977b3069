#include "game/gameflow/LevelItem.h"

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Picture.h"
#include "engine/tween/Shortcuts.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "game/gameflow/LevelSelectScene.h"
#include "game/ui/UiId.h"

namespace rb {

RB_COMPONENT(LevelItem);
RB_METHOD(LevelItem, OnClick);
RB_METHOD(LevelItem, OnPurchase);

void LevelItem::Reflect(Fields& f) {
  f("rectTransform", rectTransform);
  f("sceneIndex", sceneIndex, NameOf("scene"));
  f("levelName", levelName);
  f("picture", picture);
  f("grayOverlay", grayOverlay);
  f("borderNormal", borderNormal);
  f("borderHighlight", borderHighlight);
  f("lockOverlay", lockOverlay);
  f("shopPrice", shopPrice);
  f("shopIcon", shopIcon);
  f("purchaseBtn", purchaseBtn);
}

void LevelItem::Awake() {
  if (!rectTransform) rectTransform = Ref<ui::RectTransform>(GetComponent<ui::RectTransform>());
  if (auto* b = GetComponent<ui::Button>()) b->onClick.Add(this, &LevelItem::OnClick);
  if (auto* b = purchaseBtn.Get()) b->onClick.Add(this, &LevelItem::OnPurchase);
}

void LevelItem::Start() {
  if (auto* r = PurchaseRect()) {
    purchaseRest_ = r->GetAnchoredPosition();
    haveRest_ = true;
  }
  SetState(selected_);
  UpdateLockState();
}

void LevelItem::OnDestroy() {
  tween.Kill();
  if (auto* b = GetComponent<ui::Button>()) b->onClick.Remove(this, &LevelItem::OnClick);
  if (auto* b = purchaseBtn.Get()) b->onClick.Remove(this, &LevelItem::OnPurchase);
}

void LevelItem::Setup(int buildIndex, const std::string& name, const std::string& picturePath) {
  sceneIndex = buildIndex;
  gameObject().name = "Room " + std::to_string(buildIndex);
  if (auto* t = levelName.Get()) t->SetText(name);
  if (auto* img = picture.Get(); img && !picturePath.empty() && AssetDatabase::Exists(picturePath)) {
    try {
      img->SetPicture(AssetDatabase::Load<Picture>(picturePath));
      img->color = glm::vec4(1.f);
    } catch (const AssetError& e) {
      Log::Error("room selection: ", e.what());  // the entry keeps its placeholder
    }
  }
  // Scripts press the entry and its buy button by these names.
  const std::string id = "menu/room/" + std::to_string(buildIndex);
  auto tag = [](GameObject& g, const std::string& v) {
    UiId* u = g.GetComponent<UiId>();
    if (!u) u = g.AddComponent<UiId>();
    u->id = v;
  };
  tag(gameObject(), id);
  if (auto* b = purchaseBtn.Get()) tag(b->gameObject(), id + "/buy");
}

ui::RectTransform* LevelItem::PurchaseRect() const {
  auto* b = purchaseBtn.Get();
  return b ? b->gameObject().GetComponent<ui::RectTransform>() : nullptr;
}

bool LevelItem::IsLocking() const { return false; }

void LevelItem::SetState(bool isSelecting) {
  selected_ = isSelecting;
  if (auto* g = grayOverlay.Get()) g->SetActive(!isSelecting);
  if (auto* g = borderNormal.Get()) g->SetActive(!isSelecting);
  if (auto* g = borderHighlight.Get()) g->SetActive(isSelecting);
  // A shake cut short leaves the button where it was authored, not wherever the shake had it.
  if (tween.IsActive()) {
    tween.Kill();
    if (auto* r = PurchaseRect(); r && haveRest_) r->SetAnchoredPosition(purchaseRest_);
  }
}

void LevelItem::OnClick() {
  if (LevelSelectScene* menu = LevelSelectScene::Instance()) menu->SelectLevel(this);
}

void LevelItem::OnPurchase() {}

void LevelItem::TryToBreakLock() {
  if (tween.IsActive()) return;
  ui::RectTransform* r = PurchaseRect();
  if (!r) return;
  if (!haveRest_) {
    purchaseRest_ = r->GetAnchoredPosition();
    haveRest_ = true;
  }
  Ref<ui::RectTransform> ref(r);
  tween = DOShakeAnchorPos([ref] { return ref ? ref->GetAnchoredPosition() : glm::vec2(0.f); },
                           [ref](glm::vec2 p) {
                             if (ref) ref->SetAnchoredPosition(p);
                           },
                           kShakeSeconds, 10.f, 20, 90.f, false, true)
              .SetTarget(this);
}

void LevelItem::UpdateLockState() {
  if (auto* g = lockOverlay.Get()) g->SetActive(IsLocking());
}

}  // namespace rb
