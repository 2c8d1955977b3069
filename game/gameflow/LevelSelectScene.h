#pragma once
// The menu's room selection: a row of room entries (made from the build list: every scene after
// the menu is a room), arrows that move the selection, and play. Half a second after the menu
// opens the second entry is selected; tapping the selected entry again, or play, loads its room
// behind the loading panel, unless the room is still locked, which shakes its buy button.
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/tween/Tween.h"

namespace rb {

class AudioSource;
class ConfirmPopup;
class DialogPopup;
class LevelItem;
class Template;
namespace ui {
class Button;
class RectTransform;
}  // namespace ui

class LevelSelectScene : public Component {
 public:
  static constexpr float kFirstSelectDelay = 0.5f;
  static LevelSelectScene* Instance() { return instance_.Get(); }
  static void ResetGlobals();

  // Authored. With no authored entries, one entry per room of the build list is made from
  // `levelItem` under `levelContainer`, `itemSpacing` apart; the container slides to centre the
  // selected entry.
  AssetRef<Template> levelItem;
  std::vector<Ref<LevelItem>> levelItems;
  Ref<ui::RectTransform> levelContainer;
  float itemSpacing = 640.f;
  AssetRef<AudioClip> swipe;  // played on every selection
  Ref<AudioSource> sfxSource;
  Ref<ui::Button> leftButton, rightButton, playButton;
  // The popups the entries buy their rooms through.
  Ref<ConfirmPopup> confirmPopup;
  Ref<DialogPopup> dialogPopup;

  void Reflect(Fields& f) override;
  void Start() override;
  void OnDestroy() override;

  void SelectLevel(LevelItem* item);
  void MoveSelect(int delta);
  void MoveLeft() { MoveSelect(-1); }
  void MoveRight() { MoveSelect(1); }
  void Play();

  LevelItem* selecting() const { return selecting_.Get(); }
  // A room was asked to load (play is not taken again until the menu is left).
  bool loading() const { return loading_; }

 private:
  void MakeEntriesFromBuildList();
  void CentreOn(const LevelItem* item);

  static inline Ref<LevelSelectScene> instance_;
  Ref<LevelItem> selecting_;
  Tween slide_;
  bool loading_ = false;
};

}  // namespace rb
