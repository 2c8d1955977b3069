/*
 * Builds a text strip in code and keeps it in step with the state of the save store and the
 * wallet. Start creates the background and label once; after that Update polls through Refresh,
 * which asks Lines for the current sentences and touches the widgets only when the joined text or
 * the visibility has to change.
 */
#include "game/ui/SaveNotice.h"

#include <filesystem>

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/economy/PlayerGlobalInfo.h"

namespace rb {

RB_COMPONENT(SaveNotice);

namespace {
std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }
}  // namespace

void SaveNotice::Reflect(Fields& f) {
  f("fontSize", fontSize);
  f("width", width);
  f("top", top);
}

std::vector<std::string> SaveNotice::Lines() {
  std::vector<std::string> out;
  Prefs::Status st = Prefs::GetStatus();
  // Until the store is open there is nothing to report, and the wallet checks further down are
  // skipped as well.
  if (!st.open) return out;
  if (!st.movedTo.empty())
    out.push_back("Your saved progress could not be read. It was moved to " + FileName(st.movedTo) +
                  " (kept, not deleted) and the game started fresh.");
  // The file named in the first sentence can also be in this list; skipping it keeps one file from
  // being reported twice.
  for (const std::string& kept : st.keptAside)
    if (kept != st.movedTo)
      out.push_back("An older save that could not be read is kept in the data folder as " + FileName(kept) + ".");
  if (st.foundEmpty) out.push_back("The save file was empty, so the game started fresh.");
  // At most one of these three applies, the gravest first: the count of waiting changes is given
  // only while the store is writable.
  if (!st.writable && st.retrying)
    out.push_back("The data folder cannot be written (disk full or read-only): progress is not being saved. "
                  "The game tries again at every change.");
  else if (!st.writable)
    out.push_back("The saved progress cannot be read in full now (disk full or read-only folder). It is left "
                  "untouched, and progress this session will not be saved.");
  else if (st.unsavedChanges > 0)
    out.push_back("Progress could not be saved (" + st.saveProblem + "). " + std::to_string(st.unsavedChanges) +
                  (st.unsavedChanges == 1 ? " change waits" : " changes wait") + " and will be saved at the next change.");
  // A wallet that is unreadable now takes precedence over the note about a record kept from
  // before, so only one wallet sentence appears.
  if (PlayerGlobalInfo::RecordUnreadable())
    out.push_back("Your wallet could not be read (" + PlayerGlobalInfo::UnreadableReason() +
                  "). You are playing with an empty wallet; the old record is kept.");
  else if (!PlayerGlobalInfo::KeptUnder().empty())
    out.push_back("Your wallet could not be read; the old record is kept under \"" + PlayerGlobalInfo::KeptUnder() +
                  "\".");
  return out;
}

void SaveNotice::Start() {
  panel_ = CreateObject("Save Notice Panel", &transform());
  auto* rt = panel_->AddComponent<ui::RectTransform>();
  rt->anchorMin = rt->anchorMax = {0.5f, 1.f};
  rt->pivot = {0.5f, 1.f};
  rt->sizeDelta = {width, fontSize * 2.f};
  rt->anchoredPosition = {0.f, -top};
  panelRect_ = Ref<ui::RectTransform>(rt);
  auto* bg = panel_->AddComponent<ui::Image>();
  bg->color = {0.45f, 0.08f, 0.06f, 0.88f};
  bg->raycastTarget = false;

  GameObject* label = CreateObject("Text", &panel_->transform());
  auto* lrt = label->AddComponent<ui::RectTransform>();
  lrt->anchorMin = {0.f, 0.f};
  lrt->anchorMax = {1.f, 1.f};
  // With the anchors stretched over the whole strip, a negative size is a margin: the label is 32
  // units narrower and 20 shorter than its parent. Refresh uses the same two numbers when it
  // measures the text.
  lrt->sizeDelta = {-32.f, -20.f};
  auto* text = label->AddComponent<ui::Text>();
  text->fontSize = fontSize;
  text->alignment = ui::TextAnchor::MiddleLeft;
  text->color = {1.f, 0.96f, 0.9f, 1.f};
  text->raycastTarget = false;
  text->verticalOverflow = ui::Text::VerticalOverflow::Overflow;
  text_ = Ref<ui::Text>(text);
  Refresh();
}

void SaveNotice::Update() { Refresh(); }

void SaveNotice::Refresh() {
  if (!panel_) return;
  std::string joined;
  for (const std::string& l : Lines()) joined += (joined.empty() ? "" : "\n") + l;
  // Comparing the text alone is not enough: on the first call with nothing to tell, both strings
  // are empty while the new panel is still active, and it must go on to be hidden.
  if (joined == shown_ && panel_->activeSelf() == !joined.empty()) return;
  shown_ = joined;
  panel_->SetActive(!joined.empty());
  ui::Text* text = text_.Get();
  ui::RectTransform* rt = panelRect_.Get();
  if (!text || !rt || joined.empty()) return;
  text->SetText(joined);
  // The strip grows with the wrapped text.
  float lines = static_cast<float>(text->BreakLines(fontSize, width - 32.f).size());
  // Two wrapped lines at font size 24 and line spacing 1 give 2 * 24 * 1.25 + 20 = 80 units of
  // height.
  rt->sizeDelta = {width, lines * fontSize * 1.25f * text->lineSpacing + 20.f};
}

}  // namespace rb
