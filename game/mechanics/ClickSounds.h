#pragma once
// Button clicks. FXCentral is the one long-lived player of interface sounds (it survives scene
// loads, so a click that loads a scene is still heard); ClickyButton, put next to a Button, plays
// its own click or FXCentral's on every click of that button.
#include <memory>

#include "engine/assets/Asset.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/common/Singleton.h"

namespace rb {

class AudioSource;
namespace ui {
class Button;
}

class FXCentral : public Singleton<FXCentral> {
 public:
  // Authored.
  AssetRef<AudioClip> click;

  // The player: the AudioSource on this object.
  Ref<AudioSource> audioSource;

  void Reflect(Fields& f) override;
  void Awake() override;
  void Start() override;

  void Click();
  // Plays the clip once; nothing without a clip.
  void PlaySound(const std::shared_ptr<AudioClip>& clip);
  void PlaySound(const AssetRef<AudioClip>& clip) { PlaySound(clip.ptr); }

  // Sounds played so far and the last one's name (dumps and tests).
  int playCount = 0;
  std::string lastPlayed;

 private:
  AudioSource* Source();
};

class ClickyButton : public Component {
 public:
  AssetRef<AudioClip> specialClick;  // none: the shared click

  void Reflect(Fields& f) override;
  void Start() override;
  void OnDestroy() override;
  void OnClick();

 private:
  Ref<ui::Button> button_;
};

}  // namespace rb
