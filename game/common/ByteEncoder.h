#pragma once
// Device-keyed encoding of stored records, written as standard base64 text.
//
// Record layout for a payload of n bytes and a pad of p bytes (1 <= p <= 9):
//   [0]        p
//   [1, 1+n)   payload[i] ^ pad[i % p]
//   [1+n, +p)  pad[j] ^ (low byte of device-id UTF-16 unit j % L)
// So a record only reads back on the installation that wrote it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rb {

using Bytes = std::vector<std::uint8_t>;

// Either the decoded bytes or a message saying why the text could not be read.
struct DecodeResult {
  std::optional<Bytes> bytes;
  std::string error;
  bool ok() const { return bytes.has_value(); }
  explicit operator bool() const { return ok(); }
};

class ByteEncoder {
 public:
  // Uses this installation's device identifier and the engine's random generator for the pad.
  static std::string Encrypt(const Bytes& rawData);
  static DecodeResult Decrypt(std::string_view encryptedBase64Data);

  // The same with an explicit identifier (tests, tools).
  static std::string Encrypt(const Bytes& rawData, std::string_view deviceId);
  static DecodeResult Decrypt(std::string_view encryptedBase64Data, std::string_view deviceId);
  // Builds the record from a given pad (each byte 0..254, 1 to 9 of them); no text encoding.
  static Bytes EncodeRecord(const Bytes& rawData, const Bytes& pad, std::string_view deviceId);
  static DecodeResult DecodeRecord(const Bytes& record, std::string_view deviceId);
};

// Standard base64 (alphabet with '+' and '/', '=' padding).
std::string Base64Encode(const Bytes& data);
// Whitespace is skipped; anything else outside the alphabet, a length that is not a multiple of
// four or misplaced padding is an error.
DecodeResult Base64Decode(std::string_view text);

// The low byte of each UTF-16 code unit of a UTF-8 string (the mask of the record's pad).
Bytes DeviceMaskBytes(std::string_view utf8);

}  // namespace rb
