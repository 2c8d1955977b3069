/*
 * Builds two widget trees in code, the house ad screen and the consent form, and then keeps them
 * in step with their services by polling. Each LateUpdate compares what the network or the consent
 * service reports with what is on screen and switches objects where the two differ. Input travels
 * the other way: a tap or Back is passed to the service, and the picture follows on a later poll.
 * Start has to build the tree first, so a duplicate component that skips Build keeps a null root
 * and its LateUpdate does nothing. Consent runs through nested callbacks that end in ApplyConsent.
 */
#include "game/services/HouseAdScreen.h"

#include <cmath>

#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Image.h"
#include "engine/services/HouseAdNetwork.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScreenStack.h"
#include "engine/ui/Widgets.h"
#include "game/services/AdConfig.h"
#include "game/services/ServiceManager.h"

namespace rb {

RB_COMPONENT(HouseAdScreen);
RB_COMPONENT(ConsentForm);

namespace {

// Anchors are fractions of the parent, and size is added to the span between them. Anchors {0,0}
// to {1,1} with size {0,0} therefore cover the parent, while {-80, 28} on anchors stretched across
// the 1560-wide card gives a bar 1480 wide and 28 high.
ui::RectTransform* Rect(GameObject* g, glm::vec2 aMin, glm::vec2 aMax, glm::vec2 pos, glm::vec2 size,
                        glm::vec2 pivot = {0.5f, 0.5f}) {
  auto* rt = g->AddComponent<ui::RectTransform>();
  rt->anchorMin = aMin;
  rt->anchorMax = aMax;
  rt->pivot = pivot;
  rt->anchoredPosition = pos;
  rt->sizeDelta = size;
  return rt;
}

GameObject* Child(GameObject* parent, const char* name) { return CreateObject(name, &parent->transform()); }

// raycast decides whether the image takes touches. It is off by default so that decoration does
// not get in the way of what lies under it; backdrops and buttons have to ask for it.
ui::Image* Fill(GameObject* g, glm::vec4 color, bool raycast = false) {
  auto* img = g->AddComponent<ui::Image>();
  img->color = color;
  img->raycastTarget = raycast;
  return img;
}

ui::Text* Label(GameObject* g, const std::string& text, float size, ui::TextAnchor align, bool bold = false,
                glm::vec4 color = {1.f, 1.f, 1.f, 1.f}) {
  auto* t = g->AddComponent<ui::Text>();
  t->text = text;
  t->fontSize = size;
  t->alignment = align;
  t->fontStyle = bold ? ui::Text::FontStyle::Bold : ui::Text::FontStyle::Normal;
  t->color = color;
  // Text takes no touches, so a tap on a button's label reaches the button's own image underneath.
  t->raycastTarget = false;
  t->verticalOverflow = ui::Text::VerticalOverflow::Overflow;
  return t;
}

// Puts a stretched label inside a filled, touchable box. The pivot is left at the centre, so pos
// is the middle of the button and not a corner. label receives the text object for later changes
// and may be null.
ui::Button* MakeButton(GameObject* parent, const char* name, glm::vec2 aMin, glm::vec2 aMax, glm::vec2 pos,
                       glm::vec2 size, glm::vec4 color, const std::string& text, float fontSize, ui::Text** label) {
  GameObject* b = Child(parent, name);
  Rect(b, aMin, aMax, pos, size);
  Fill(b, color, true);
  auto* button = b->AddComponent<ui::Button>();
  GameObject* l = Child(b, "Label");
  Rect(l, {0.f, 0.f}, {1.f, 1.f}, {0.f, 0.f}, {0.f, 0.f});
  ui::Text* t = Label(l, text, fontSize, ui::TextAnchor::MiddleCenter, true);
  if (label) *label = t;
  return button;
}

// Headline, Body and CardColor each give rewarded and app-open ads their own look and let the
// default cover other formats. A new format falls into the interstitial look until it gets a case
// in all three.
const char* Headline(AdFormat f) {
  switch (f) {
    case AdFormat::Rewarded:
      return "Watch to the end for your reward";
    case AdFormat::AppOpen:
      return "Welcome back to Rubble";
    default:
      return "Rubble: every room, every weapon";
  }
}

const char* Body(AdFormat f) {
  switch (f) {
    case AdFormat::Rewarded:
      return "Stay until the bar is full. Closing early keeps the reward back.";
    case AdFormat::AppOpen:
      return "The rooms are where you left them. Pick a weapon and carry on.";
    default:
      return "Knock down walls, melt furniture, flood the kitchen. A house ad from the Rubble team.";
  }
}

glm::vec4 CardColor(AdFormat f) {
  switch (f) {
    case AdFormat::Rewarded:
      return {0.20f, 0.13f, 0.30f, 1.f};
    case AdFormat::AppOpen:
      return {0.11f, 0.27f, 0.22f, 1.f};
    default:
      return {0.12f, 0.17f, 0.29f, 1.f};
  }
}

// One screen of each kind draws: every scene brings a global data object, and the later copies
// are on their way out.
Ref<HouseAdScreen> g_adScreen;
Ref<ConsentForm> g_consentForm;

}  // namespace

// --- art ------------------------------------------------------------------------------------

std::shared_ptr<Texture> HouseAdScreen::MakeArt(int seed) {
  // 160 by 90 pixels in cells of 10 makes a wall grid of 16 by 9 cells. The result depends on
  // nothing but seed, so the same seed gives the same picture.
  constexpr int W = 160, H = 90, Cell = 10;
  auto tex = std::make_shared<Texture>();
  // Without smoothing the pixels keep hard edges when the picture is enlarged, here from 160 to
  // 840 units across.
  tex->linearFilter = false;
  tex->image.Resize(W, H);
  const glm::vec3 palette[] = {{0.85f, 0.33f, 0.24f}, {0.93f, 0.66f, 0.23f}, {0.36f, 0.62f, 0.38f},
                               {0.29f, 0.49f, 0.78f}, {0.66f, 0.42f, 0.74f}, {0.82f, 0.80f, 0.74f}};
  const glm::vec2 hole{W * 0.62f, H * 0.55f};
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      std::uint8_t* p = tex->image.At(x, y);
      // Sky behind the wall.
      glm::vec3 c = glm::mix(glm::vec3(0.95f, 0.78f, 0.55f), glm::vec3(0.35f, 0.55f, 0.85f), float(y) / H);
      const int cx = x / Cell, cy = y / Cell;
      const float d = glm::length(glm::vec2(x, y) - hole);
      // The hole's radius varies between 18 and 30 pixels. The sine takes cell numbers and not
      // pixel positions, so it is constant within a cell and the edge breaks off unevenly from
      // cell to cell. Rows 0 to 15 (H / 6) stay free of wall and show sky.
      const bool wall = y > H / 6 && d > 24.f + 6.f * std::sin(float(cx * 7 + cy * 3 + seed));
      if (wall) {
        // Multiplication binds tighter than ^, so three products are mixed. Every pixel of a cell
        // gets the same h and so the same colour. The products are signed ints: with seed up to 25
        // they stay in range, and the seeds passed in this code should be kept small for that
        // reason.
        unsigned h = static_cast<unsigned>(cx * 73856093 ^ cy * 19349663 ^ seed * 83492791);
        // Bits above the lowest eight choose one of four brightness steps, 0.85, 0.90, 0.95 or
        // 1.0, separately from the remainder that picks the colour.
        c = palette[h % 6] * (0.85f + 0.15f * float((h >> 8) % 4) / 3.f);
        if (x % Cell == 0 || y % Cell == 0) c *= 0.7f;  // the seams between voxels
      } else if (d < 40.f && ((x * 31 + y * 17 + seed) % 23) == 0) {
        c = palette[(x + y) % 6];  // flying debris
      }
      // The clamp comes before the cast because converting a float outside the range of uint8_t is
      // undefined. The cast cuts off the fraction: 0.5 becomes 127.
      p[0] = static_cast<std::uint8_t>(std::clamp(c.r, 0.f, 1.f) * 255.f);
      p[1] = static_cast<std::uint8_t>(std::clamp(c.g, 0.f, 1.f) * 255.f);
      p[2] = static_cast<std::uint8_t>(std::clamp(c.b, 0.f, 1.f) * 255.f);
      p[3] = 255;
    }
  return tex;
}

// --- ads ------------------------------------------------------------------------------------

HouseAdNetwork* HouseAdScreen::Network() const { return dynamic_cast<HouseAdNetwork*>(ServiceManager::Network()); }

// The first live instance takes the slot and builds. One that is being destroyed no longer counts,
// so a new scene's copy can take over from it. A copy that returns here keeps full_ null and draws
// nothing.
void HouseAdScreen::Start() {
  if (HouseAdScreen* s = g_adScreen.Get(); s && s != this && !s->IsDestroying()) return;
  g_adScreen = Ref<HouseAdScreen>(this);
  Build();
}

void HouseAdScreen::Build() {
  // Full-screen ads.
  full_ = Child(&gameObject(), "House Ad");
  Rect(full_, {0.f, 0.f}, {1.f, 1.f}, {0.f, 0.f}, {0.f, 0.f});
  // The backdrop takes touches, so the game behind the ad does not receive them.
  Fill(full_, {0.02f, 0.02f, 0.03f, 0.94f}, true);
  auto* panel = full_->AddComponent<ui::ScreenPanel>();
  panel->modal = true;
  panel->closeOnBack = false;  // Back is the close button: it waits for the countdown
  // Back and the Close button share one handler, so both put the decision to the network.
  panel->onBack.Add(this, &HouseAdScreen::OnClose);

  // LateUpdate finds this object by the name "Card" to recolour it; the two strings have to match.
  GameObject* card = Child(full_, "Card");
  Rect(card, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.f, 0.f}, {1560.f, 880.f});
  Fill(card, CardColor(AdFormat::Interstitial));

  GameObject* art = Child(card, "Art");
  // The pivot is the centre, so x is a 40 margin plus half of the 840 width. The picture spans 40
  // to 880, and the text column, 580 wide and ending 40 from the right edge, starts at 940.
  Rect(art, {0.f, 0.5f}, {0.f, 0.5f}, {40.f + 420.f, 10.f}, {840.f, 472.f});
  auto* artImg = Fill(art, {1.f, 1.f, 1.f, 1.f}, true);
  artImg->SetSprite(MakeArt(1));
  art_ = Ref<ui::Image>(artImg);
  auto* tap = art->AddComponent<ui::Button>();
  tap->onClick.Add(this, &HouseAdScreen::OnAdTapped);
  adBody_ = Ref<ui::Button>(tap);

  GameObject* badge = Child(card, "Badge");
  Rect(badge, {0.f, 1.f}, {0.f, 1.f}, {40.f, -30.f}, {420.f, 56.f}, {0.f, 1.f});
  Fill(badge, {0.95f, 0.78f, 0.25f, 1.f});
  GameObject* badgeText = Child(badge, "Text");
  Rect(badgeText, {0.f, 0.f}, {1.f, 1.f}, {0.f, 0.f}, {0.f, 0.f});
  // The two escaped bytes are a middle dot in UTF-8. The space after them matters: a hex escape
  // swallows any hex digits that follow directly.
  Label(badgeText, "AD  \xc2\xb7  Rubble house ad", 28.f, ui::TextAnchor::MiddleCenter, true, {0.1f, 0.1f, 0.1f, 1.f});

  GameObject* title = Child(card, "Title");
  Rect(title, {1.f, 0.5f}, {1.f, 0.5f}, {-40.f, 170.f}, {580.f, 220.f}, {1.f, 0.5f});
  title_ = Ref<ui::Text>(Label(title, "", 54.f, ui::TextAnchor::MiddleLeft, true));
  GameObject* body = Child(card, "Body");
  Rect(body, {1.f, 0.5f}, {1.f, 0.5f}, {-40.f, -110.f}, {580.f, 240.f}, {1.f, 0.5f});
  body_ = Ref<ui::Text>(Label(body, "", 34.f, ui::TextAnchor::UpperLeft, false, {0.88f, 0.9f, 0.95f, 1.f}));

  GameObject* back = Child(card, "Progress");
  Rect(back, {0.f, 0.f}, {1.f, 0.f}, {0.f, 120.f}, {-80.f, 28.f});
  barBack_ = Ref<ui::Image>(Fill(back, {0.f, 0.f, 0.f, 0.45f}));
  GameObject* bar = Child(back, "Fill");
  Rect(bar, {0.f, 0.f}, {1.f, 1.f}, {0.f, 0.f}, {0.f, 0.f});
  auto* barImg = Fill(bar, {0.98f, 0.80f, 0.22f, 1.f});
  barImg->imageType = ui::Image::Type::Filled;
  barImg->fillMethod = ui::Image::FillMethod::Horizontal;
  bar_ = Ref<ui::Image>(barImg);

  GameObject* timer = Child(card, "Timer");
  // The right edge sits 340 from the card's side. The Close button is centred 180 from that side
  // and 280 wide, so it reaches 320, which leaves a gap of 20 between them.
  Rect(timer, {1.f, 1.f}, {1.f, 1.f}, {-340.f, -30.f}, {420.f, 80.f}, {1.f, 1.f});
  timer_ = Ref<ui::Text>(Label(timer, "", 32.f, ui::TextAnchor::MiddleRight, false, {0.85f, 0.85f, 0.9f, 1.f}));

  ui::Text* closeLabel = nullptr;
  auto* close = MakeButton(card, "Close", {1.f, 1.f}, {1.f, 1.f}, {-180.f, -70.f}, {280.f, 84.f},
                           {0.85f, 0.24f, 0.2f, 1.f}, "Close", 32.f, &closeLabel);
  close->onClick.Add(this, &HouseAdScreen::OnClose);
  close_ = Ref<ui::Button>(close);
  closeLabel_ = Ref<ui::Text>(closeLabel);

  GameObject* notice = Child(card, "Notice");
  Rect(notice, {0.f, 0.f}, {1.f, 0.f}, {0.f, 50.f}, {-80.f, 50.f});
  notice_ = Ref<ui::Text>(Label(notice, "", 24.f, ui::TextAnchor::MiddleCenter, false, {0.7f, 0.72f, 0.78f, 1.f}));
  // Built hidden; LateUpdate shows it once the network reports an active ad.
  full_->SetActive(false);

  // The banner strip at the bottom of rooms.
  banner_ = Child(&gameObject(), "House Banner");
  // Thin, and it takes no touches: controls under it stay usable.
  const bool right = AdConfig::Load()->bannerPosition == "centreRight";
  if (right)
    Rect(banner_, {1.f, 0.5f}, {1.f, 0.5f}, {0.f, 0.f}, {640.f, 64.f}, {1.f, 0.5f});
  else
    Rect(banner_, {0.f, 0.f}, {1.f, 0.f}, {0.f, 0.f}, {0.f, 64.f}, {0.5f, 0.f});
  Fill(banner_, {0.f, 0.f, 0.f, 1.f}, false);
  GameObject* bArt = Child(banner_, "Art");
  // Offsets count from the strip's centre. On the right, the 640 strip reaches 320 each way: art
  // takes -310 to -210 and text -190 to 310. At the bottom, art takes -470 to -370 and text -310
  // to 510.
  Rect(bArt, {0.5f, 0.5f}, {0.5f, 0.5f}, {right ? -260.f : -420.f, 0.f}, {100.f, 56.f});
  Fill(bArt, {1.f, 1.f, 1.f, 1.f})->SetSprite(MakeArt(7));
  GameObject* bText = Child(banner_, "Text");
  Rect(bText, {0.5f, 0.5f}, {0.5f, 0.5f}, {right ? 60.f : 100.f, 0.f}, {right ? 500.f : 820.f, 56.f});
  Label(bText, right ? "Rubble: smash every room" : "Rubble: smash every room  \xc2\xb7  house ad", 28.f,
        ui::TextAnchor::MiddleLeft, true, {0.95f, 0.85f, 0.4f, 1.f});
  banner_->SetActive(false);
}

// Asks the hierarchy and not the button's own flag. When an ad ends, LateUpdate hides the root and
// returns early, so the button's own flag can still be set from that ad.
bool HouseAdScreen::closeShown() const { return close_ && close_->gameObject().activeInHierarchy(); }

bool HouseAdScreen::bannerShown() const { return banner_ && banner_->activeSelf(); }

// Hides nothing itself. It asks the network to close, and LateUpdate takes the screen down once
// showing() is no longer active.
void HouseAdScreen::OnClose() {
  if (HouseAdNetwork* n = Network()) n->Close();
}

void HouseAdScreen::OnAdTapped() {
  if (HouseAdNetwork* n = Network()) n->Click();
}

// Runs each frame and writes active flags on change only. Build makes both roots together, so the
// check on full_ covers banner_ as well.
void HouseAdScreen::LateUpdate() {
  if (!full_) return;
  HouseAdNetwork* n = Network();
  const bool up = n && n->showing().active;
  // Handled before the early return below, because the banner's visibility does not depend on a
  // full-screen ad being up.
  if (banner_->activeSelf() != (n && n->bannerVisible())) banner_->SetActive(n && n->bannerVisible());
  if (!up) {
    if (full_->activeSelf()) full_->SetActive(false);
    headline_.clear();
    // Forgetting the format makes the next ad refill its texts even when it has the same format,
    // which also refreshes the personalised notice.
    lastFormat_ = -1;
    return;
  }
  const HouseAdNetwork::Showing& s = n->showing();
  if (!full_->activeSelf()) full_->SetActive(true);
  // Texts, colour and art are set when the format changes and not every frame, since MakeArt fills
  // a whole new texture each time.
  if (lastFormat_ != static_cast<int>(s.format)) {
    lastFormat_ = static_cast<int>(s.format);
    headline_ = Headline(s.format);
    if (auto* t = title_.Get()) t->SetText(headline_);
    if (auto* t = body_.Get()) t->SetText(Body(s.format));
    if (auto* card = full_->transform().Find("Card"))
      if (auto* img = card->gameObject().GetComponent<ui::Image>()) img->color = CardColor(s.format);
    // Spreads the seeds by format value: 0 gives 3, 1 gives 8, 2 gives 13.
    if (auto* a = art_.Get()) a->SetSprite(MakeArt(lastFormat_ * 5 + 3));
    if (auto* t = notice_.Get())
      t->SetText(std::string("Test ad: made-up revenue, no real money. Ads are ") +
                 (n->personalised() ? "picked for you (you allowed it)." : "not personalised."));
  }
  const bool rewarded = s.format == AdFormat::Rewarded;
  if (auto* b = barBack_.Get()) b->gameObject().SetActive(rewarded);
  const float watch = n->config().rewardedWatchSeconds;
  // With 10 s to watch, 4 s elapsed fills 0.4 of the bar. Later values stay at 1, and a watch time
  // of zero gives a full bar instead of a division by zero.
  if (auto* b = bar_.Get()) b->SetFillAmount(watch > 0.f ? std::min(1.f, s.elapsed / watch) : 1.f);
  std::string timer, close;
  if (rewarded) {
    // Rounding up keeps the count from reading 0 while time is left: 4.2 shows 5 and 0.1 shows 1.
    timer = s.rewardEarned ? "Reward earned!" : "Reward in " + std::to_string(int(std::ceil(s.timeLeft))) + " s";
    close = s.rewardEarned ? "Collect" : "Skip (no reward)";
  } else {
    timer = s.canClose ? "" : "Close in " + std::to_string(int(std::ceil(s.timeLeft)));
    close = "Close  X";
  }
  if (auto* t = timer_.Get()) t->SetText(timer);
  if (auto* t = closeLabel_.Get()) t->SetText(close);
  if (auto* c = close_.Get())
    if (c->gameObject().activeSelf() != s.canClose) c->gameObject().SetActive(s.canClose);
}

// --- consent --------------------------------------------------------------------------------

namespace {
// Looked up afresh by each method that needs it, and null while no module is current, so callers
// have to check.
LocalConsent* Consent() {
  ServiceManagerModule* m = ServiceManagerModule::Current();
  return m ? m->consent() : nullptr;
}
// Passes the choice on only when the status is settled. With any other status the network keeps
// the setting it has.
void ApplyConsent(LocalConsent& c) {
  const ConsentStatus s = c.Status();
  if (s != ConsentStatus::Obtained && s != ConsentStatus::NotRequired) return;
  if (IAdNetwork* n = ServiceManager::Network()) n->SetPersonalised(c.PersonalisedAdsAllowed());
}
}  // namespace

// Build comes before the check for a consent service, so the panel exists for LateUpdate even when
// there is no service yet.
void ConsentForm::Start() {
  if (ConsentForm* f = g_consentForm.Get(); f && f != this && !f->IsDestroying()) return;
  g_consentForm = Ref<ConsentForm>(this);
  Build();
  LocalConsent* c = Consent();
  if (!c) return;
  ConsentRequest request;
  request.debugGeography = DebugGeography::EEA;
  request.testDeviceIds = {"rubble-test-device"};
  request.tagForUnderAgeOfConsent = false;
  Ref<ConsentForm> self(this);
  // self lets the answer arrive after this form is gone, in which case no form is loaded. c is a
  // plain pointer, so the service has to outlive its callbacks.
  c->RequestInfoUpdate(request, [self, c](const std::string& error) {
    if (!error.empty()) {
      Log::Error("Consent: the consent information could not be updated: ", error);
      return;
    }
    // Comes before the form check so that a status already settled reaches the network even when
    // no form follows.
    ApplyConsent(*c);
    if (c->IsFormAvailable())
      if (ConsentForm* f = self.Get()) f->LoadForm();
  });
}

// Loads, shows and, after a dismissal without error, calls itself again. The round ends at the
// status check: once the status has left Required, the reload shows nothing. Still Required means
// the form comes back. An error ends the chain with a log line.
void ConsentForm::LoadForm() {
  LocalConsent* c = Consent();
  if (!c) return;
  Ref<ConsentForm> self(this);
  c->LoadForm([self, c](const std::string& error) {
    if (!error.empty()) {
      Log::Error("Consent: the consent form could not be loaded: ", error);
      return;
    }
    if (c->Status() != ConsentStatus::Required) return;
    c->ShowForm([self, c](const std::string& dismissError) {
      if (!dismissError.empty()) {
        Log::Error("Consent: the consent form failed: ", dismissError);
        return;
      }
      ApplyConsent(*c);
      if (ConsentForm* f = self.Get()) f->LoadForm();
    });
  });
}

void ConsentForm::Build() {
  panel_ = Child(&gameObject(), "Consent Form");
  Rect(panel_, {0.f, 0.f}, {1.f, 1.f}, {0.f, 0.f}, {0.f, 0.f});
  Fill(panel_, {0.f, 0.f, 0.f, 0.7f}, true);
  auto* screen = panel_->AddComponent<ui::ScreenPanel>();
  screen->modal = true;
  screen->closeOnBack = false;  // an answer is needed; Back does not skip it
  GameObject* card = Child(panel_, "Card");
  Rect(card, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.f, 0.f}, {1200.f, 720.f});
  Fill(card, {0.96f, 0.95f, 0.92f, 1.f});
  GameObject* title = Child(card, "Title");
  Rect(title, {0.f, 1.f}, {1.f, 1.f}, {0.f, -90.f}, {-120.f, 100.f});
  Label(title, "Your privacy", 60.f, ui::TextAnchor::MiddleCenter, true, {0.12f, 0.12f, 0.16f, 1.f});
  GameObject* body = Child(card, "Body");
  Rect(body, {0.f, 0.5f}, {1.f, 0.5f}, {0.f, 60.f}, {-140.f, 300.f});
  Label(body,
        "Rubble shows ads to stay free. May we pick ads for you from how you play? Either way you see "
        "the same number of ads, and everything the game reports is written to analytics.jsonl in its "
        "data folder, where you can read it. You can change your mind by clearing the game's data.",
        32.f, ui::TextAnchor::UpperLeft, false, {0.2f, 0.2f, 0.25f, 1.f});
  ui::Text* l = nullptr;
  // The centres are 270 either side of the middle and the buttons 460 wide, so they span 40 to 500
  // on each side, with 80 between them and room to the card's edge at 600.
  auto* yes = MakeButton(card, "Allow", {0.5f, 0.f}, {0.5f, 0.f}, {270.f, 110.f}, {460.f, 110.f},
                         {0.2f, 0.55f, 0.3f, 1.f}, "Allow personalised ads", 32.f, &l);
  yes->onClick.Add([this] { Answer(true); });
  auto* no = MakeButton(card, "Decline", {0.5f, 0.f}, {0.5f, 0.f}, {-270.f, 110.f}, {460.f, 110.f},
                        {0.35f, 0.37f, 0.42f, 1.f}, "Only general ads", 32.f, &l);
  no->onClick.Add([this] { Answer(false); });
  panel_->SetActive(false);
}

// Also works on a duplicate that did not build: its panel_ is null and the answer is false.
bool ConsentForm::shown() const { return panel_ && panel_->activeSelf(); }

// Hands the choice to the service and changes nothing on screen. The panel follows formShowing()
// in LateUpdate, and the ad network is told in the ShowForm callback.
void ConsentForm::Answer(bool allowPersonalised) {
  if (LocalConsent* c = Consent()) c->Answer(allowPersonalised);
}

void ConsentForm::LateUpdate() {
  if (!panel_) return;
  LocalConsent* c = Consent();
  const bool showing = c && c->formShowing();
  if (panel_->activeSelf() != showing) panel_->SetActive(showing);
}

}  // namespace rb
