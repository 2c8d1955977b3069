// Pictures from PNG files: pixels as written, shared by the images that show them, and files
// that are not pictures refused with the file's name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestData.h"
#include "engine/UiTestUtil.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/AssetError.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/GameObject.h"
#include "engine/render/Picture.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Graphic.h"

using namespace rb;

namespace {

// Red follows the column (0, 40, 80) and green the row (0, 100), so all six pixels differ; pixel
// (2, 1) is 80, 100, 200, 255. Flipped rows, mirrored columns or swapped channels would therefore
// change the bytes. Unequal sides also expose a width and height that trade places.
Image Checker() {
  Image img;
  img.Resize(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      std::uint8_t* p = img.At(x, y);
      p[0] = static_cast<std::uint8_t>(40 * x);
      p[1] = static_cast<std::uint8_t>(100 * y);
      p[2] = 200;
      // The middle column is half transparent, so multiplying colour by alpha on the way out or in
      // would show: its blue of 200 would drop to about 100.
      p[3] = static_cast<std::uint8_t>(x == 1 ? 128 : 255);
    }
  return img;
}

std::vector<std::uint8_t> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Picture, ReadsBackThePixelsWrittenTopRowFirst) {
  std::string dir = rbtest::ScratchDir("picture");
  std::string path = dir + "/checker.png";
  Image img = Checker();
  ASSERT_TRUE(WritePng(path, img));
  auto pic = Picture::LoadPngFile(path, "pictures/checker.png");
  ASSERT_TRUE(pic && pic->texture);
  EXPECT_EQ(pic->texture->width(), 3);
  EXPECT_EQ(pic->texture->height(), 2);
  // Comparing the whole buffer checks row order, channel order and alpha exactly, with no
  // tolerance.
  EXPECT_EQ(pic->texture->image.rgba, img.rgba);
}

TEST(Picture, RefusesWhatIsNotAWholePictureNamingTheFile) {
  std::string dir = rbtest::ScratchDir("picture-bad");
  ASSERT_TRUE(WritePng(dir + "/good.png", Checker()));
  std::vector<std::uint8_t> good = Bytes(dir + "/good.png");
  // The last two cases are cut from a real PNG, so the file starts out right and the loader has to
  // notice that the rest is absent.
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"a text file", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
      {"the signature alone", std::vector<std::uint8_t>(good.begin(), good.begin() + 8)},
      {"cut in the middle", std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
  };
  for (const Case& c : cases) {
    try {
      // Returning at all is the failure here. An exception of another type is not caught below and
      // fails the test as well.
      Picture::FromPng(c.bytes, "pictures/rooms/broken.png");
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const AssetError& e) {
      EXPECT_NE(std::string(e.what()).find("pictures/rooms/broken.png"), std::string::npos)
          << c.what << ": " << e.what();
    }
  }
}

class PictureImageTest : public rbtest::UiFixture {};

TEST_F(PictureImageTest, AnAuthoredPictureIsTheImagesSpriteUnlessAnEmojiIsSet) {
  std::string dir = rbtest::ScratchDir("picture-assets");
  std::filesystem::create_directories(dir + "/pictures");
  ASSERT_TRUE(WritePng(dir + "/pictures/checker.png", Checker()));
  auto roots = AssetDatabase::Roots();
  AssetDatabase::SetRoots({dir});
  GameObject* canvas = MakeCanvas();
  GameObject* authored = BuildObjectFromJson(
      R"({"name": "a", "components": [{"type": "RectTransform"}, {"type": "Image", "picture": "pictures/checker.png"}]})",
      "test.json", &canvas->transform());
  // Loaded while the scratch root is still set, after the scene object has asked for the same
  // path; the sprite check below needs both to give the same texture.
  auto pic = AssetDatabase::Load<Picture>("pictures/checker.png");
  // The cached entry and the roots are put back before the assertions, since a failed ASSERT
  // leaves the test at once and would skip any cleanup placed after it.
  AssetDatabase::Forget("pictures/checker.png");
  AssetDatabase::SetRoots(roots);
  Step();

  ASSERT_NE(authored, nullptr);
  ui::Image* a = authored->GetComponent<ui::Image>();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->sprite, pic->texture);
  EXPECT_EQ(a->picture.path, "pictures/checker.png");
  ui::Image* b = MakeImage("b", canvas, {20.f, 0.f}, {10.f, 10.f});
  b->SetPicture(pic);
  EXPECT_EQ(b->sprite, a->sprite);  // one texture for every image showing the picture
  b->SetEmoji("🔒");
  EXPECT_NE(b->sprite, pic->texture);
  // A null picture clears the sprite rather than leaving the previous one showing.
  a->SetPicture(nullptr);
  EXPECT_EQ(a->sprite, nullptr);
}

}  // namespace
