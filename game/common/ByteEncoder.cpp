/*
 * Converts byte payloads to base64 text masked with a random pad, and back. Encrypt draws the pad,
 * EncodeRecord applies it to the payload and appends it masked by the device identifier, and
 * Base64Encode writes the text; Decrypt runs the same steps in reverse. The pad travels in the
 * record, so decoding needs only the identifier. Unreadable input comes back as a message in
 * DecodeResult, while an unusable pad length makes EncodeRecord throw.
 */
#include "game/common/ByteEncoder.h"

#include <stdexcept>

#include "engine/core/Random.h"
#include "engine/platform/DataDir.h"

namespace rb {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverse of kAlphabet, so 'b' gives 27. The padding sign also gives -1, so callers must handle it
// first.
int Sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

DecodeResult Fail(std::string msg) { return DecodeResult{std::nullopt, std::move(msg)}; }
}  // namespace

std::string Base64Encode(const Bytes& data) {
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Adding to i rather than subtracting from the size avoids unsigned wraparound on inputs shorter
  // than three bytes.
  for (; i + 3 <= data.size(); i += 3) {
    std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  std::size_t rest = data.size() - i;
  // Eight bits fill one character and part of a second, the rest being zero bits: the byte 0xFF
  // becomes "/w==".
  if (rest == 1) {
    std::uint32_t v = data[i] << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (rest == 2) {
    std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

DecodeResult Base64Decode(std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (IsSpace(c)) continue;
    if (c != '=' && Sextet(c) < 0)
      return Fail("not base64: unexpected character at offset " + std::to_string(i));
    clean += c;
  }
  // Counted after whitespace is removed, so wrapped lines are accepted. Empty text passes and
  // decodes to no bytes.
  if (clean.size() % 4 != 0) return Fail("not base64: length " + std::to_string(clean.size()) + " is not a multiple of 4");
  std::size_t pad = 0;
  while (pad < clean.size() && clean[clean.size() - 1 - pad] == '=') ++pad;
  if (pad > 2) return Fail("not base64: too much padding");
  // The first '=' must begin the trailing run. With no '=' at all, find returns npos, which is
  // never smaller.
  if (clean.find('=') < clean.size() - pad) return Fail("not base64: padding inside the text");

  Bytes out;
  out.reserve(clean.size() / 4 * 3);
  for (std::size_t i = 0; i < clean.size(); i += 4) {
    std::uint32_t v = 0;
    int have = 0;
    for (int k = 0; k < 4; ++k) {
      char c = clean[i + k];
      v <<= 6;
      if (c != '=') {
        v |= static_cast<std::uint32_t>(Sextet(c));
        ++have;
      }
    }
    // At most two padding signs got this far, so each group has at least two real characters and
    // always yields one byte. Three characters yield two bytes, four yield three.
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    if (have > 2) out.push_back(static_cast<std::uint8_t>(v >> 8));
    if (have > 3) out.push_back(static_cast<std::uint8_t>(v));
  }
  return DecodeResult{std::move(out), {}};
}

Bytes DeviceMaskBytes(std::string_view s) {
  // UTF-8 to UTF-16 code units; a malformed sequence counts as one unit of its lead byte.
  auto cont = [&](std::size_t at) { return at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0u) == 0x80u; };
  auto bits = [&](std::size_t at) { return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at]) & 0x3Fu); };
  Bytes out;
  for (std::size_t i = 0; i < s.size();) {
    const std::uint32_t b = static_cast<unsigned char>(s[i]);
    std::uint32_t cp = b;
    std::size_t len = 1;
    // The continuation tests check bounds too, so a sequence cut off at the end falls through to
    // length 1 and its remaining bytes are read one by one.
    if (b >= 0xF0 && b < 0xF8 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
      cp = ((b & 0x07u) << 18) | (bits(i + 1) << 12) | (bits(i + 2) << 6) | bits(i + 3);
      len = 4;
    } else if (b >= 0xE0 && b < 0xF0 && cont(i + 1) && cont(i + 2)) {
      cp = ((b & 0x0Fu) << 12) | (bits(i + 1) << 6) | bits(i + 2);
      len = 3;
    } else if (b >= 0xC0 && b < 0xE0 && cont(i + 1)) {
      cp = ((b & 0x1Fu) << 6) | bits(i + 1);
      len = 2;
    }
    if (cp >= 0x10000) {
      // Characters beyond 16 bits take two surrogate units and so give two mask bytes: U+1F600
      // becomes D83D DE00, leaving 3D and 00.
      cp -= 0x10000;
      out.push_back(static_cast<std::uint8_t>(0xD800u + (cp >> 10)));
      out.push_back(static_cast<std::uint8_t>(0xDC00u + (cp & 0x3FFu)));
    } else {
      out.push_back(static_cast<std::uint8_t>(cp));
    }
    i += len;
  }
  return out;
}

namespace {
// An empty identifier leaves the pad unmasked rather than dividing by zero.
void MaskPad(std::uint8_t* pad, std::size_t p, const Bytes& mask) {
  if (mask.empty()) return;
  // XOR undoes itself, so this one function both masks and unmasks. A short mask repeats.
  for (std::size_t j = 0; j < p; ++j) pad[j] ^= mask[j % mask.size()];
}
}  // namespace

// Payload 41 42 43 with pad 01 02 and identifier "A" (41), all in hex, gives 02, then 40 40 42,
// then the masked pad 40 43.
Bytes ByteEncoder::EncodeRecord(const Bytes& rawData, const Bytes& pad, std::string_view deviceId) {
  const std::size_t p = pad.size();
  // The length must fit the single leading byte, and zero would break the modulo below.
  if (p == 0 || p > 255) throw std::invalid_argument("ByteEncoder: a pad holds 1 to 255 bytes");
  Bytes out;
  out.reserve(1 + rawData.size() + p);
  out.push_back(static_cast<std::uint8_t>(p));
  for (std::size_t i = 0; i < rawData.size(); ++i) out.push_back(rawData[i] ^ pad[i % p]);
  std::size_t padAt = out.size();
  out.insert(out.end(), pad.begin(), pad.end());
  // The pointer is taken after the insert, since growing the vector could invalidate an earlier
  // one.
  MaskPad(out.data() + padAt, p, DeviceMaskBytes(deviceId));
  return out;
}

DecodeResult ByteEncoder::DecodeRecord(const Bytes& b, std::string_view deviceId) {
  if (b.empty()) return Fail("record is empty");
  const std::size_t p = b[0];
  if (p == 0) return Fail("record has a pad length of 0");
  // Must precede the computation of n, which would wrap around on a short record.
  if (b.size() < 1 + p)
    return Fail("record of " + std::to_string(b.size()) + " bytes is shorter than its pad of " + std::to_string(p) +
                " claims");
  // A copy, because unmasking works in place and the input is const.
  Bytes pad(b.end() - static_cast<std::ptrdiff_t>(p), b.end());
  MaskPad(pad.data(), p, DeviceMaskBytes(deviceId));
  const std::size_t n = b.size() - p - 1;
  Bytes out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = b[1 + i] ^ pad[i % p];
  // Only lengths are checked, so success does not show that the identifier matched.
  return DecodeResult{std::move(out), {}};
}

std::string ByteEncoder::Encrypt(const Bytes& rawData, std::string_view deviceId) {
  const int p = Random::Range(1, 10);
  Bytes pad(static_cast<std::size_t>(p));
  // A new pad is drawn per call, so encoding the same payload twice normally gives different text.
  for (auto& x : pad) x = static_cast<std::uint8_t>(Random::Range(0, 255));
  return Base64Encode(EncodeRecord(rawData, pad, deviceId));
}

DecodeResult ByteEncoder::Decrypt(std::string_view text, std::string_view deviceId) {
  DecodeResult raw = Base64Decode(text);
  if (!raw) return raw;
  return DecodeRecord(*raw.bytes, deviceId);
}

std::string ByteEncoder::Encrypt(const Bytes& rawData) { return Encrypt(rawData, DeviceId()); }
DecodeResult ByteEncoder::Decrypt(std::string_view text) { return Decrypt(text, DeviceId()); }

}  // namespace rb
