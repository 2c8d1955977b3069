/*
 * Routes button clicks to one shared sound player. A ClickyButton subscribes to the Button beside
 * it in Start, and on each click hands its own clip, or else the shared one, to the FXCentral
 * instance; with no instance the click is silent. FXCentral plays through the AudioSource on its
 * own object.
 */
#include "game/mechanics/ClickSounds.h"

#include "engine/assets/Diagnostics.h"
#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Widgets.h"

namespace rb {

RB_COMPONENT(FXCentral);
RB_COMPONENT(ClickyButton);

void FXCentral::Reflect(Fields& f) { f("click", click); }

void FXCentral::Awake() {
  if (!ClaimInstance()) return;
  audioSource = Ref<AudioSource>(GetComponent<AudioSource>());
}

void FXCentral::Start() {
  if (!audioSource.Get()) audioSource = Ref<AudioSource>(GetComponent<AudioSource>());
  if (!audioSource.Get()) Diagnostics::Report(*this, "", "has no AudioSource next to it; clicks are silent");
}

// Looks the component up again whenever the reference is empty, so a source added after Start is
// still found.
AudioSource* FXCentral::Source() {
  if (!audioSource.Get()) audioSource = Ref<AudioSource>(GetComponent<AudioSource>());
  return audioSource.Get();
}

void FXCentral::Click() { PlaySound(click); }

void FXCentral::PlaySound(const std::shared_ptr<AudioClip>& clip) {
  if (!clip) return;
  // Counted before the source is looked up, so a clip is recorded even when nothing can play it.
  ++playCount;
  lastPlayed = clip->name();
  if (AudioSource* s = Source()) s->PlayOneShot(clip);
}

void ClickyButton::Reflect(Fields& f) { f("specialClick", specialClick); }

void ClickyButton::Start() {
  button_ = Ref<ui::Button>(GetComponent<ui::Button>());
  if (ui::Button* b = button_.Get())
    b->onClick.Add(this, &ClickyButton::OnClick);
  else
    Diagnostics::Report(*this, "", "has no Button next to it");
}

void ClickyButton::OnDestroy() {
  if (ui::Button* b = button_.Get()) b->onClick.Remove(this, &ClickyButton::OnClick);
}

void ClickyButton::OnClick() {
  FXCentral* fx = FXCentral::Instance();
  if (!fx) return;
  if (specialClick)
    fx->PlaySound(specialClick);
  else
    fx->Click();
}

}  // namespace rb
