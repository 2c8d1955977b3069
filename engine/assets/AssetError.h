#pragma once
#include <stdexcept>
#include <string>

namespace rb {

// An authoring error: names the file and the JSON pointer (or byte offset) where it is.
class AssetError : public std::runtime_error {
 public:
  AssetError(const std::string& file, const std::string& where, const std::string& what)
      : std::runtime_error(file + ": " + (where.empty() ? std::string() : where + ": ") + what),
        file_(file), where_(where) {}
  const std::string& file() const { return file_; }
  const std::string& where() const { return where_; }

 private:
  std::string file_, where_;
};

}  // namespace rb
