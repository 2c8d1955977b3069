// Stored-record encoding: byte layout, round trips, and unreadable text reported as errors.
#include <gtest/gtest.h>

#include "TestData.h"
#include "engine/core/Random.h"
#include "engine/platform/DataDir.h"
#include "game/common/ByteEncoder.h"

using namespace rb;

namespace {

TEST(ByteEncoderTest, RecordLayoutMatchesHandComputedBytes) {
  // Payload "ABCD", pad {0x10, 0x20}: payload bytes 2 and 3 reuse pad bytes 0 and 1. The pad is
  // masked with the low byte of each UTF-16 unit of the id: 'A' = 0x41, U+20AC = 0xAC.
  const Bytes payload{0x41, 0x42, 0x43, 0x44};
  const Bytes pad{0x10, 0x20};
  const Bytes expected{0x02, 0x51, 0x62, 0x53, 0x64, 0x51, 0x8C};
  const char* id = "A\xE2\x82\xAC";
  EXPECT_EQ(ByteEncoder::EncodeRecord(payload, pad, id), expected);
  EXPECT_EQ(Base64Encode(expected), "AlFiU2RRjA==");

  DecodeResult back = ByteEncoder::Decrypt("AlFiU2RRjA==", id);
  ASSERT_TRUE(back) << back.error;
  EXPECT_EQ(*back.bytes, payload);
}

TEST(ByteEncoderTest, RoundTripsEmptySmallAndLargePayloads) {
  Random::Seed(7);
  Bytes many(1000);
  for (std::size_t i = 0; i < many.size(); ++i) many[i] = static_cast<std::uint8_t>(i * 37 + 11);
  const std::string id = "3f9c-device";
  for (const Bytes& payload : {Bytes{}, Bytes{0xFF}, many}) {
    for (int round = 0; round < 20; ++round) {  // many pads, lengths 1 to 9
      std::string text = ByteEncoder::Encrypt(payload, id);
      DecodeResult raw = Base64Decode(text);
      ASSERT_TRUE(raw);
      const std::size_t p = (*raw.bytes)[0];
      ASSERT_GE(p, 1u);
      ASSERT_LE(p, 9u);
      EXPECT_EQ(raw.bytes->size(), 1 + payload.size() + p);
      DecodeResult back = ByteEncoder::Decrypt(text, id);
      ASSERT_TRUE(back) << back.error;
      EXPECT_EQ(*back.bytes, payload);
    }
  }
}

TEST(ByteEncoderTest, FreshPadEachTimeAndRecordsAreTiedToTheDevice) {
  Random::Seed(1);  // ids below differ from their first character, so every pad byte differs
  const Bytes payload{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  std::string a = ByteEncoder::Encrypt(payload, "device-A");
  std::string b = ByteEncoder::Encrypt(payload, "device-A");
  EXPECT_NE(a, b);
  EXPECT_EQ(*ByteEncoder::Decrypt(b, "device-A").bytes, payload);
  // Another device decodes without error into different bytes.
  DecodeResult other = ByteEncoder::Decrypt(a, "other-device");
  ASSERT_TRUE(other);
  EXPECT_NE(*other.bytes, payload);
  // The default overloads use this installation's id.
  SetDataDir(rbtest::ScratchDir("byte-encoder"));
  std::string mine = ByteEncoder::Encrypt(payload);
  EXPECT_EQ(*ByteEncoder::Decrypt(mine).bytes, payload);
  EXPECT_EQ(*ByteEncoder::Decrypt(mine, DeviceId()).bytes, payload);
  SetDataDir(rbtest::RunDataDir());  // the run's folder, never the player's
}

TEST(ByteEncoderTest, MaskUsesTheLowByteOfEachUtf16Unit) {
  struct Case {
    const char* utf8;
    Bytes mask;
  };
  const Case cases[] = {
      {"", {}},
      {"a1", {0x61, 0x31}},
      {"\xC3\xA9", {0xE9}},                    // U+00E9
      {"\xE2\x82\xAC", {0xAC}},               // U+20AC
      {"\xF0\x9F\x98\x80", {0x3D, 0x00}},    // U+1F600: surrogates D83D DE00
      {"\xFFz", {0xFF, 0x7A}},                  // a stray byte stands for itself
  };
  for (const Case& c : cases) EXPECT_EQ(DeviceMaskBytes(c.utf8), c.mask) << c.utf8;
}

TEST(ByteEncoderTest, UnreadableTextIsAnErrorNotACrash) {
  struct Case {
    const char* text;
    const char* why;
  };
  const Case cases[] = {
      {"", "empty record"},
      {"not base64!", "bad character"},
      {"AlFiU2R", "length not a multiple of 4"},
      {"A===", "too much padding"},
      {"AB=C", "padding inside"},
      {"BQEC", "pad of 5 claimed, 2 bytes follow"},
      {"AAEC", "pad length 0"},
  };
  for (const Case& c : cases) {
    DecodeResult r = ByteEncoder::Decrypt(c.text, "id");
    EXPECT_FALSE(r) << c.why;
    EXPECT_FALSE(r.error.empty()) << c.why;
  }
  // Whitespace (line breaks in stored text) is skipped.
  EXPECT_TRUE(ByteEncoder::Decrypt("AlFi\nU2RR\r\njA==", "id"));
}

}  // namespace
