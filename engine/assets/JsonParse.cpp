/*
 * Parses JSON text through a SAX handler that builds the document itself and keeps a stack of the
 * open containers. On an error that stack is turned into the JSON pointer of the value being read.
 * Both entry points share one template and differ in whether objects keep the order of their keys.
 */
#include "engine/assets/JsonParse.h"

#include <vector>

#include "engine/assets/AssetError.h"

namespace rb {
namespace {

// "a/b~c" becomes "a~1b~0c". Working character by character keeps the '~' of an added "~1" from
// being escaped again.
std::string Escape(const std::string& key) {
  std::string out;
  for (char c : key) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return out;
}

// Builds the document while keeping the pointer of the value being read, so an error can say
// where it is.
template <class J>
class PointerSax {
 public:
  using number_integer_t = typename J::number_integer_t;
  using number_unsigned_t = typename J::number_unsigned_t;
  using number_float_t = typename J::number_float_t;
  using string_t = typename J::string_t;
  using binary_t = typename J::binary_t;

  PointerSax(J& root, const std::string& file) : root_(root), file_(file) {}

  bool null() { return Put(J(nullptr)); }
  bool boolean(bool v) { return Put(J(v)); }
  bool number_integer(number_integer_t v) { return Put(J(v)); }
  bool number_unsigned(number_unsigned_t v) { return Put(J(v)); }
  bool number_float(number_float_t v, const string_t&) { return Put(J(v)); }
  bool string(string_t& v) { return Put(J(std::move(v))); }
  bool binary(binary_t& v) { return Put(J::binary(std::move(v))); }
  bool start_object(std::size_t) { return Open(J::object()); }
  bool key(string_t& k) {
    frames_.back().key = k;
    frames_.back().hasKey = true;
    return true;
  }
  bool end_object() { return Close(); }
  bool start_array(std::size_t) { return Open(J::array()); }
  bool end_array() { return Close(); }

  // Throws instead of returning false, so the parse ends here while frames_ still describes the
  // place. Error 406 is the library's number overflow; its token can be very long, so it is cut to
  // 40 characters.
  bool parse_error(std::size_t position, const std::string& token, const nlohmann::json::exception& ex) {
    std::string what;
    if (ex.id == 406)
      what = "number out of range: " + (token.size() > 40 ? token.substr(0, 40) + "..." : token);
    else
      what = std::string("invalid JSON: ") + ex.what();
    throw AssetError(file_, Pointer(), what + " (byte " + std::to_string(position) + ")");
  }

 private:
  // `value` points into the tree under root_. It stays valid because a container gets no new
  // element while a child of it is open, so its storage does not move.
  struct Frame {
    J* value;
    std::string key;      // objects: the key of the value being read
    bool hasKey = false;  // objects: a key was read and its value not yet finished
  };

  // Where the value being read goes.
  std::string Pointer() const {
    std::string p;
    for (std::size_t i = 0; i < frames_.size(); ++i) {
      const Frame& f = frames_[i];
      if (f.value->is_object()) {
        if (f.hasKey) p += "/" + Escape(f.key);
      } else {
        // An outer array holds the open element as its last one; the innermost is about to add one.
        std::size_t n = f.value->size();
        // For `[1, [2, x` the outer array has two elements and gives 1, the inner has one and
        // gives 1: "/1/1".
        p += "/" + std::to_string(i + 1 < frames_.size() && n > 0 ? n - 1 : n);
      }
    }
    return p;
  }

  J* Slot(J&& v) {
    if (frames_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    J& parent = *frames_.back().value;
    if (parent.is_object()) {
      // A repeated key finds its existing slot, so the last value wins.
      J& slot = parent[frames_.back().key];
      slot = std::move(v);
      return &slot;
    }
    parent.push_back(std::move(v));
    return &parent.back();
  }
  // The value under the current key is finished.
  void Finished() {
    if (!frames_.empty()) frames_.back().hasKey = false;
  }
  bool Put(J&& v) {
    Slot(std::move(v));
    Finished();
    return true;
  }
  bool Open(J&& v) {
    // 256 containers may be open at once; the next one is refused before it is added to the tree.
    if (static_cast<int>(frames_.size()) >= kMaxJsonDepth)
      throw AssetError(file_, Pointer(), "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    J* slot = Slot(std::move(v));
    frames_.push_back({slot, {}});
    return true;
  }
  bool Close() {
    frames_.pop_back();
    Finished();
    return true;
  }

  J& root_;
  const std::string& file_;
  std::vector<Frame> frames_;
};

template <class J>
J Parse(const std::string& text, const std::string& file, bool ignoreComments) {
  J root;
  PointerSax<J> sax(root, file);
  try {
    // The `true` makes text after the document's value an error. The result is not checked because
    // the handlers never return false: failures leave as exceptions.
    J::sax_parse(text, &sax, nlohmann::json::input_format_t::json, true, ignoreComments);
  } catch (const AssetError&) {
    throw;
  } catch (const nlohmann::json::exception& e) {
    // Library exceptions that did not come through parse_error land here, where no pointer is
    // known.
    throw AssetError(file, "", std::string("invalid JSON: ") + e.what());
  }
  return root;
}

}  // namespace

nlohmann::json ParseJson(const std::string& text, const std::string& file, bool ignoreComments) {
  return Parse<nlohmann::json>(text, file, ignoreComments);
}

nlohmann::ordered_json ParseOrderedJson(const std::string& text, const std::string& file, bool ignoreComments) {
  return Parse<nlohmann::ordered_json>(text, file, ignoreComments);
}

}  // namespace rb
