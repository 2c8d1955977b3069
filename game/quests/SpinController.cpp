/*
 * Drives the wheel as one shared angle, angle_, which idle turning and spins both change through
 * SetAngle. The paid, ad and free entry points check their own condition and meet in Spin, which
 * draws the prize first and then computes the angle to stop at. From then until payment
 * choosenRewardIndex holds the drawn index, serving both as the busy flag and as the prize still
 * owed. ReceiveReward clears it and calls the prize's OnReceived, which comes back through the
 * ShowReward overload for its type. StopWheel has to run before another turn starts, or two tweens
 * would write the same angle.
 */
#include "game/quests/SpinController.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/assets/Reflect.h"
#include "engine/assets/SceneLoader.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/tween/Shortcuts.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "game/common/SignalHub.h"
#include "game/common/StoredKeys.h"
#include "game/common/TimeSystem.h"
#include "game/economy/PlayerGlobalInfo.h"
#include "game/mechanics/ClickSounds.h"
#include "game/services/ServiceManager.h"
#include "game/ui/NotEnoughResourcePanel.h"

namespace rb {

RB_COMPONENT(SpinController);
RB_COMPONENT(SpinRewardItem);
RB_COMPONENT(SpinObject);
RB_METHOD(SpinController, SpinByCurrency);
RB_METHOD(SpinController, SpinByAd);
RB_METHOD(SpinController, SpinByFree);
RB_METHOD(SpinController, HideReward);

namespace {
constexpr std::int64_t kTicksPerHour = 36'000'000'000LL;

// std::fmod keeps the sign of its input, so a negative angle needs the extra turn: -30 becomes
// 330, and 725 becomes 5.
float Wrap360(float deg) {
  float a = std::fmod(deg, 360.f);
  return a < 0.f ? a + 360.f : a;
}

// The anchored position that puts a rectangle's pivot on a screen point.
glm::vec2 AnchoredAt(ui::RectTransform& rt, glm::vec2 screen) {
  ui::RectTransform* parent = rt.parentRect();
  if (!parent) return screen;
  glm::vec2 local = parent->ScreenToLocal(screen);
  ui::RectTransform::Frame pf = parent->ComputeFrame();
  // Anchors are fractions of the parent measured from its lower corner, while local points are
  // measured from its pivot. For a 400 x 200 parent with a centred pivot, pmin is (-200, -100),
  // and anchors at 0.5 land on (0, 0), so the result is simply the local point.
  glm::vec2 pmin = -pf.pivot * pf.size;
  glm::vec2 aMin = pmin + rt.anchorMin * pf.size, aMax = pmin + rt.anchorMax * pf.size;
  return local - (aMin + (aMax - aMin) * rt.pivot);
}
}  // namespace

void SpinController::Reflect(Fields& f) {
  f("spinBoard", spinBoard)("spinRewardDatas", spinRewardDatas)("spinRewardItems", spinRewardItems)(
      "sliceRadius", sliceRadius)("rewardModel", rewardModel)("rewardIcon", rewardIcon)("rewardText", rewardText)(
      "rewardPanel", rewardPanel)("price", price)("priceText", priceText)("currency", currency)(
      "spinButton", spinButton)("adButton", adButton)("freeButton", freeButton)("closeRewardButton", closeRewardButton)(
      "coinCurrencyUI", coinCurrencyUI)("gemCurrencyUI", gemCurrencyUI)("minRoll", minRoll)(
      "visualFXTemplate", visualFXTemplate)("visualFXCount", visualFXCount)("notEnoughPanel", notEnoughPanel)(
      "priceColor", priceColor)("shortPriceColor", shortPriceColor)("tickSound", tickSound)("winSound", winSound);
}

void SpinController::Awake() {
  auto wire = [&](Ref<ui::Button>& b, void (SpinController::*fn)()) {
    // Buttons are optional. Those found are kept in wired_ so that OnDestroy can unhook exactly
    // them.
    if (ui::Button* button = b.Get()) {
      button->onClick.Add(this, fn);
      wired_.push_back(b);
    }
  };
  wire(spinButton, &SpinController::SpinByCurrency);
  wire(adButton, &SpinController::SpinByAd);
  wire(freeButton, &SpinController::SpinByFree);
  wire(closeRewardButton, &SpinController::HideReward);
  // The template itself stays hidden; FlyIcons switches on each copy it makes.
  if (ui::Image* t = visualFXTemplate.Get()) t->gameObject().SetActive(false);
}

void SpinController::OnDestroy() {
  for (Ref<ui::Button>& b : wired_)
    if (ui::Button* button = b.Get()) {
      // wired_ does not record which handler a button got, so all four are removed from each.
      button->onClick.Remove(this, &SpinController::SpinByCurrency);
      button->onClick.Remove(this, &SpinController::SpinByAd);
      button->onClick.Remove(this, &SpinController::SpinByFree);
      button->onClick.Remove(this, &SpinController::HideReward);
    }
  wired_.clear();
}

void SpinController::OnEnable() {
  // The flag is not reset, so reopening the screen does not log the same mismatch again.
  if (spinRewardItems.size() != spinRewardDatas.size() && !reportedMismatch_) {
    reportedMismatch_ = true;
    Log::Error("SpinController on \"", gameObject().name, "\": ", spinRewardItems.size(), " slices (spinRewardItems) but ",
               spinRewardDatas.size(), " prizes (spinRewardDatas); only prizes with a slice are drawn");
  }
  choosenRewardIndex = -1;
  Init();
  // Stopping first turns ticking off, so the jump back to 0 makes no sound, and StartIdle must
  // follow SetAngle because it begins from the current angle.
  StopWheel();
  SetAngle(0.f);
  StartIdle();
  // Heard only while enabled. The refresh on the next line catches up with wallet changes made
  // while the screen was closed.
  SignalHub::OnCurrencyChange.Add(this, &SpinController::OnCurrencyChange);
  RefreshSpinButton();
  if (ui::Text* t = priceText.Get()) t->SetText(std::to_string(price));
  RefreshFreeButton();
}

void SpinController::OnDisable() {
  SignalHub::OnCurrencyChange.Remove(this, &SpinController::OnCurrencyChange);
  StopWheel();
  // A spin cut short still pays.
  ReceiveReward();
}

// Null entries stay in the list on purpose: a position here has to equal the index in
// spinRewardDatas, because Spin stores it and ReceiveReward looks it up there. With 8 prizes and 6
// slices the first 6 take part; with no slices at all, all 8 do.
std::vector<SpinRewardData*> SpinController::Prizes() const {
  // Only prizes with a slice can be drawn: the pointer has to be able to stop on them.
  std::size_t n = spinRewardDatas.size();
  if (!spinRewardItems.empty()) n = std::min(n, spinRewardItems.size());
  std::vector<SpinRewardData*> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(spinRewardDatas[i].get());
  return out;
}

// Can exceed the number of prizes. Angles must be divided by the slices drawn, blank ones
// included, or the wheel would stop off target.
int SpinController::SliceCount() const {
  return static_cast<int>(spinRewardItems.empty() ? spinRewardDatas.size() : spinRewardItems.size());
}

void SpinController::Init() {
  const std::size_t n = spinRewardItems.size();
  const float slice = n ? 360.f / static_cast<float>(n) : 360.f;
  for (std::size_t i = 0; i < n; ++i) {
    SpinRewardItem* item = spinRewardItems[i].Get();
    if (!item) continue;
    // A slice beyond the last prize gets null and is shown blank.
    item->Init(i < spinRewardDatas.size() ? spinRewardDatas[i].get() : nullptr);
    // Clockwise from the top: a forward (counter-clockwise) turn of slice * i + half brings this
    // centre under the pointer. The slice's up points out from the centre.
    if (auto* rt = item->gameObject().GetComponent<ui::RectTransform>()) {
      // With 8 slices of 45 degrees, slice 0 sits at 67.5 and slice 2 at -22.5, so turning by 22.5
      // or 112.5 brings them to 90, the top. TargetAngle relies on this same layout; change both
      // together.
      float phi = 90.f - (slice * static_cast<float>(i) + slice * 0.5f);
      float r = glm::radians(phi);
      rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
      rt->anchoredPosition = sliceRadius * glm::vec2(std::cos(r), std::sin(r));
      rt->transform().SetLocalRotation(glm::angleAxis(glm::radians(phi - 90.f), glm::vec3(0.f, 0.f, 1.f)));
    }
  }
}

void SpinController::SetAngle(float deg) {
  angle_ = deg;
  // Idle turning leaves ticking_ false and is silent. With 8 slices, a frame going from 40 to 140
  // degrees moves from slice 0 to slice 3: ticks_ grows by 3 and one sound plays.
  if (ticking_ && !spinRewardItems.empty()) {
    const int slice = static_cast<int>(std::floor(deg / (360.f / static_cast<float>(spinRewardItems.size()))));
    if (slice != lastTickSlice_) {
      // A fast frame passes several pegs; it is heard as one tick.
      ticks_ += std::abs(slice - lastTickSlice_);
      lastTickSlice_ = slice;
      if (FXCentral* fx = FXCentral::Instance()) fx->PlaySound(tickSound);
    }
  }
  if (ui::RectTransform* b = spinBoard.Get())
    b->transform().SetLocalRotation(glm::angleAxis(glm::radians(deg), glm::vec3(0.f, 0.f, 1.f)));
}

void SpinController::StopWheel() {
  ticking_ = false;
  // The pending idle restart has to go too: firing in the middle of a new spin, it would kill the
  // spin's tween and with it the completion that pays the prize.
  autoRotate.Kill();
  autoRotate = Tween();
  wheelTween_.Kill();
  wheelTween_ = Tween();
}

void SpinController::StartIdle() {
  wheelTween_.Kill();
  const float z = angle_;
  // One loop covers exactly a full turn, so the jump from its end back to its start cannot be
  // seen. At 15 seconds a turn this is 24 degrees a second.
  wheelTween_ = DOFloat([this] { return angle_; }, [this](float v) { SetAngle(v); }, z - 360.f, kIdleTurnSeconds)
                    .SetEase(Ease::Linear)
                    .SetLoops(-1)
                    .SetTarget(&gameObject());
}

bool SpinController::FreeSpinReady() {
  // The cast drops any fraction of an hour, so a constant of 23.5 would act as 23.
  // NextFreeSpinTicks casts the same way and has to stay in step with this test.
  return TimeSystem::GetTimeFromMilestone(std::string(StoredKeys::LastTimeGotFreeSpin.name)).count() >
         static_cast<std::int64_t>(kFreeSpinHours) * kTicksPerHour;
}

std::int64_t SpinController::NextFreeSpinTicks() {
  const std::int64_t since =
      TimeSystem::GetTimeFromMilestone(std::string(StoredKeys::LastTimeGotFreeSpin.name)).count();
  const std::int64_t wait = static_cast<std::int64_t>(kFreeSpinHours) * kTicksPerHour;
  const std::int64_t now = TimeSystem::NowTicks();
  // "More than 23 hours": due one tick after the 23 hours are up.
  return since > wait ? now : now + (wait - since) + 1;
}

bool SpinController::CanPay() const {
  // An unset currency means coins. SpinByCurrency repeats this fallback so that the currency
  // checked is the one charged.
  const Currency c = currency ? currency->currencyType : Currency::Coin;
  return PlayerGlobalInfo::GetCurrency(c) >= price;
}

void SpinController::RefreshSpinButton() {
  const bool can = CanPay();
  if (ui::Text* t = priceText.Get()) t->SetColor(can ? priceColor : shortPriceColor);
  // Without a panel to explain, a press that cannot pay would do nothing: grey it out instead.
  if (ui::Button* b = spinButton.Get()) b->interactable = can || notEnoughPanel.Get() != nullptr;
}

void SpinController::RefreshFreeButton() {
  if (ui::Button* b = freeButton.Get()) b->gameObject().SetActive(FreeSpinReady());
}

void SpinController::OnCurrencyChange(Currency, int) { RefreshSpinButton(); }

void SpinController::SpinByCurrency() {
  // Checked before charging. Spin has the same guard, but by then the price would already be gone.
  if (choosenRewardIndex != -1) return;
  const Currency c = currency ? currency->currencyType : Currency::Coin;
  if (!CanPay()) {
    if (NotEnoughResourcePanel* p = notEnoughPanel.Get()) p->ShowWarning(c);
    return;
  }
  PlayerGlobalInfo::UpdateCurrency(c, -price);
  Spin();
}

void SpinController::SpinByAd() {
  if (choosenRewardIndex != -1) return;
  // The ad's answer may come after the screen was closed or destroyed, so the callback holds a Ref
  // and starts the wheel only if the component still exists and is active.
  Ref<SpinController> self(this);
  ServiceManager::ShowReward([self](bool watched) {
    if (SpinController* s = self.Get(); s && watched && s->gameObject().activeInHierarchy()) s->Spin();
  });
}

void SpinController::SpinByFree() {
  if (choosenRewardIndex != -1) return;
  // The button may still be on screen from before the last free spin's refresh.
  if (!FreeSpinReady()) {
    RefreshFreeButton();
    return;
  }
  // Stamped before Spin, whose first step refreshes the free button and so hides it at once.
  TimeSystem::SetTimeMilestone(std::string(StoredKeys::LastTimeGotFreeSpin.name));
  Spin();
}

SpinRewardData* SpinController::PickByRate(const std::vector<SpinRewardData*>& prizes, float r) {
  std::vector<SpinRewardData*> ordered;
  for (SpinRewardData* p : prizes)
    if (p) ordered.push_back(p);
  if (ordered.empty()) return nullptr;
  // Largest first also keeps weightless prizes out: a draw of 0 is met by the first positive
  // weight, so a prize of rate 0 can win only when no rate is positive.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const SpinRewardData* a, const SpinRewardData* b) { return a->rate > b->rate; });
  float sum = 0.f;
  for (SpinRewardData* p : ordered) {
    sum += static_cast<float>(std::max(p->rate, 0));  // a negative weight is no weight
    // For rates 10, 60 and 30 the order is 60, 30, 10. A draw of 75 passes the sum 60 and stops at
    // 90, giving the prize of rate 30.
    if (sum >= r) return p;
  }
  // Reached when r lies above the final sum, for which float rounding is enough.
  return ordered.front();
}

SpinRewardData* SpinController::GetRandomByRate() const {
  std::vector<SpinRewardData*> prizes = Prizes();
  float total = 0.f;
  for (SpinRewardData* p : prizes)
    if (p) total += static_cast<float>(std::max(p->rate, 0));
  return PickByRate(prizes, Random::Range(0.f, total));
}

float SpinController::TargetAngle(int n, int b, int minRoll, float jitter) {
  const float slice = 360.f / static_cast<float>(std::max(n, 1));
  // Prize 2 of 8 with minRoll 3 and no jitter: 1080 + 90 + 22.5 = 1192.5 degrees.
  return static_cast<float>(minRoll) * 360.f + slice * static_cast<float>(b) + slice * 0.5f + jitter;
}

void SpinController::Spin() {
  RefreshFreeButton();
  if (choosenRewardIndex != -1) return;
  std::vector<SpinRewardData*> prizes = Prizes();
  SpinRewardData* prize = GetRandomByRate();
  if (!prize) {
    Log::Error("SpinController on \"", gameObject().name, "\": no prizes on the wheel (spinRewardDatas)");
    return;
  }
  StopWheel();
  // The target is counted from angle 0, not from where the wheel stands, so full turns left by an
  // earlier spin must be removed: 1192.5 becomes 112.5. This happens before ticking starts, so the
  // jump is not counted as passed slices.
  const float a = Wrap360(angle_);
  SetAngle(a);
  ticking_ = true;
  // Starting from the current slice keeps the first frame from counting a boundary that was not
  // crossed.
  lastTickSlice_ =
      static_cast<int>(std::floor(a / (360.f / static_cast<float>(std::max<std::size_t>(spinRewardItems.size(), 1)))));
  // An asset listed in several slices is found at the first of them.
  const int b = static_cast<int>(std::find(prizes.begin(), prizes.end(), prize) - prizes.begin());
  choosenRewardIndex = b;
  const int n = SliceCount();
  // For 8 slices half is 22.5, so the jitter runs from -16.5 to 16.5. A drawn prize implies at
  // least one slice, so n is not 0 here.
  const float half = 180.f / static_cast<float>(n);
  // Slices narrower than the margins (very many prizes) aim at the centre.
  const float jitter = half > kMarginDegrees ? Random::Range(kMarginDegrees - half, half - kMarginDegrees) : 0.f;
  const float target = TargetAngle(n, b, minRoll, jitter);
  auto get = [this] { return angle_; };
  auto set = [this](float v) { SetAngle(v); };
  // A quick push of 50 degrees in one second, then eight seconds slowing down to the target. The
  // push ends below 410 degrees, so with minRoll of 2 or more the second turn always runs forward.
  wheelTween_ =
      DOFloat(get, set, a + 50.f, 1.f)
          .SetEase(Ease::OutExpo)
          .SetTarget(&gameObject())
          .OnComplete([this, get, set, target] {
            // The second turn takes over wheelTween_, so StopWheel reaches whichever of the two is
            // running.
            wheelTween_ =
                DOFloat(get, set, target, 8.f).SetEase(Ease::OutQuint).SetTarget(&gameObject()).OnComplete([this] {
                  wheelTween_ = Tween();
                  ticking_ = false;
                  if (FXCentral* fx = FXCentral::Instance()) fx->PlaySound(winSound);
                  ReceiveReward();
                  // The wheel rests on the prize for a while. Payment has already cleared the busy
                  // flag, so a new spin may start during this wait, and its StopWheel cancels the
                  // restart.
                  autoRotate = DelayedCall(kRestartIdleSeconds, [this] {
                                 autoRotate = Tween();
                                 StartIdle();
                               }).SetTarget(&gameObject());
                });
          });
}

void SpinController::ReceiveReward() {
  if (choosenRewardIndex == -1) return;
  const int index = choosenRewardIndex;
  choosenRewardIndex = -1;  // before paying: a prize that closes the screen pays once
  if (index < 0 || static_cast<std::size_t>(index) >= spinRewardDatas.size()) return;
  SpinRewardData* prize = spinRewardDatas[static_cast<std::size_t>(index)].get();
  if (!prize) return;
  // Recorded before OnReceived, because the shop item payout appends to lastPrize_.
  lastPrize_ = spinRewardDatas[static_cast<std::size_t>(index)].path;
  lastPrizeAmount_ = prize->amount;
  prize->OnReceived(*this);
}

void SpinController::ShowReward(SpinCurrencyReward& reward) {
  // The wallet is credited before the icons, which are decoration only: FlyIcons may return early
  // without affecting the payment.
  PlayerGlobalInfo::UpdateCurrency(reward.CurrencyType(), reward.amount);
  FlyIcons(reward);
}

void SpinController::FlyIcons(const SpinCurrencyReward& reward) {
  ui::Image* tmpl = visualFXTemplate.Get();
  if (!tmpl || !gameObject().activeInHierarchy()) return;
  // From the slice that was drawn (it turned with the wheel).
  glm::vec2 from{0.f};
  // The slice is recognised by the address of its prize asset. If several show it the last one is
  // used; if none does, the icons start at screen point (0, 0).
  for (const Ref<SpinRewardItem>& it : spinRewardItems)
    if (SpinRewardItem* item = it.Get(); item && item->spinRewardData() == &reward)
      if (auto* rt = item->gameObject().GetComponent<ui::RectTransform>()) from = rt->ScreenRect().center();
  ui::RectTransform* toUi = reward.CurrencyType() == Currency::Coin ? coinCurrencyUI.Get() : gemCurrencyUI.Get();
  const std::string icon = reward.currency ? reward.currency->currencyIcon : reward.icon;
  for (int i = 0; i < visualFXCount; ++i) {
    GameObject* copy = Instantiate(tmpl->gameObject(), &transform());
    copy->SetActive(true);
    auto* rt = copy->GetComponent<ui::RectTransform>();
    auto* img = copy->GetComponent<ui::Image>();
    if (!rt || !img) {
      Destroy(copy);
      continue;
    }
    img->SetEmoji(icon);
    // Flying icons must not catch presses meant for the buttons beneath them.
    img->raycastTarget = false;
    rt->SetAnchoredPosition(AnchoredAt(*rt, from));
    const glm::vec2 spread(static_cast<float>(Random::Range(-100, 100)), static_cast<float>(Random::Range(-100, 100)));
    // Without a counter to fly to, the icon returns to its starting point. Both ends are fixed
    // here, before the scatter moves it.
    const glm::vec2 to = toUi ? AnchoredAt(*rt, toUi->ScreenRect().center()) : rt->anchoredPosition;
    // The tweens outlive this call, so they reach the copy's parts through Refs and do nothing
    // once those are gone.
    Ref<ui::RectTransform> r(rt);
    Ref<ui::Image> im(img);
    auto get = [r] { return r ? r->GetAnchoredPosition() : glm::vec2(0.f); };
    auto set = [r](glm::vec2 p) {
      if (r) r->SetAnchoredPosition(p);
    };
    DOAnchorPos(get, set, rt->anchoredPosition + spread, 0.5f)
        .SetEase(Ease::OutQuint)
        .SetTarget(copy)
        .OnComplete([copy, get, set, to, im] {
          DOAnchorPos(get, set, to, 2.f).SetEase(Ease::OutQuint).SetTarget(copy).OnComplete([copy] {
            Destroy(copy, 0.5f);
          });
          DOFade([im] { return im ? im->GetAlpha() : 0.f; },
                 [im](float a) {
                   if (im) im->SetAlpha(a);
                 },
                 0.f, 2.f)
              .SetEase(Ease::OutQuint)
              .SetTarget(copy);
        });
  }
}

void SpinController::ShowPanel(const std::string& text) {
  if (ui::Text* t = rewardText.Get()) t->SetText(text);
  GameObject* panel = rewardPanel.Get();
  if (!panel) return;
  panel->SetActive(true);
  if (auto* g = panel->GetComponent<ui::CanvasGroup>()) {
    Ref<ui::CanvasGroup> cg(g);
    // A hiding fade may still be running, and its completion would switch the panel off again.
    panelFade_.Kill();
    g->alpha = 0.f;
    panelFade_ = DOFade([cg] { return cg ? cg->alpha : 1.f; },
                        [cg](float a) {
                          if (cg) cg->alpha = a;
                        },
                        1.f, 0.5f)
                     .SetTarget(panel);
  }
}

void SpinController::ShowReward(SpinShopItemReward& reward) {
  const ShopItemData* item = reward.TodayReward();
  if (!item) {
    // Every item of the slice is owned already: coins instead, so a win is still a win.
    if (reward.fallbackCoins > 0) PlayerGlobalInfo::UpdateCurrency(Currency::Coin, reward.fallbackCoins);
    lastPrize_ += ":coins";
    ShowPanel(
        std::string("You got <color=#BA1F1F>").append(std::to_string(reward.fallbackCoins)).append(" coins</color>"));
    return;
  }
  item->UnlockImmediately();
  const std::string name = item->ItemName();
  lastPrize_.append(":").append(name);
  const std::string display = item->DisplayTexture();
  if (ui::Image* m = rewardModel.Get()) {
    // Exactly one of the two pictures is shown: the display texture when the item has one, its
    // icon otherwise.
    m->gameObject().SetActive(!display.empty());
    if (!display.empty()) m->SetEmoji(display);
  }
  if (ui::Image* i = rewardIcon.Get()) {
    i->gameObject().SetActive(display.empty());
    if (display.empty()) i->SetEmoji(item->Icon());
  }
  ShowPanel(std::string("You got <color=#BA1F1F>").append(name).append("</color>"));
  Init();  // the slice now offers the next item not owned
}

void SpinController::HideReward() {
  GameObject* panel = rewardPanel.Get();
  if (!panel) return;
  auto* g = panel->GetComponent<ui::CanvasGroup>();
  // Nothing can be seen fading without a canvas group or on an inactive panel, so it is switched
  // off directly.
  if (!g || !panel->activeInHierarchy()) {
    panel->SetActive(false);
    return;
  }
  Ref<ui::CanvasGroup> cg(g);
  Ref<GameObject> p(panel);
  panelFade_.Kill();
  panelFade_ = DOFade([cg] { return cg ? cg->alpha : 0.f; },
                      [cg](float a) {
                        if (cg) cg->alpha = a;
                      },
                      0.f, 0.5f)
                   .SetTarget(panel)
                   .OnComplete([p] {
                     if (p) p->SetActive(false);
                   });
}

// --- slices and decorations ----------------------------------------------------------------------

void SpinRewardItem::Reflect(Fields& f) { f("icon", icon)("rewardAmount", rewardAmount); }

void SpinRewardItem::Init(SpinRewardData* data) {
  // The pointer is kept so FlyIcons can find the slice of a paid prize. Null data clears both
  // picture and amount, and an amount of 0 shows no number.
  data_ = data;
  if (ui::Image* i = icon.Get()) i->SetEmoji(data ? data->Icon() : std::string());
  if (ui::Text* t = rewardAmount.Get())
    t->SetText(data && data->amount > 0 ? std::to_string(data->amount) : std::string());
}

void SpinObject::Reflect(Fields& f) {
  f("xAngle", xAngle)("yAngle", yAngle)("zAngle", zAngle)("lockRotationsObject", lockRotationsObject)("isSpinning",
                                                                                                      isSpinning);
}

void SpinObject::Update() {
  if (!isSpinning) return;
  const float dt = Time::deltaTime;
  // Multiplying on the right turns the object about its own axes, and scaling by the frame time
  // keeps the speed independent of frame rate.
  transform().SetLocalRotation(transform().localRotation() *
                               glm::quat(glm::radians(glm::vec3(xAngle, yAngle, zAngle) * dt)));
  // Done after the turn, which carries child objects along. The quaternion is the identity, w
  // first, set as world rotation.
  for (Ref<GameObject>& g : lockRotationsObject)
    if (GameObject* o = g.Get()) o->transform().SetRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
}

}  // namespace rb
