#pragma once
#include <stdexcept>
#include <string>
#include <vector>

namespace rb {

// One authoring problem: the file, the JSON pointer (or byte offset, or empty) and what is wrong.
struct AssetProblem {
  std::string file, where, message;
  std::string Line() const { return file + ": " + (where.empty() ? std::string() : where + ": ") + message; }
};

// An authoring error: names the file and the JSON pointer (or byte offset) where it is. A load
// that found several problems throws the first and carries all of them.
class AssetError : public std::runtime_error {
 public:
  AssetError(const std::string& file, const std::string& where, const std::string& what)
      : AssetError(std::vector<AssetProblem>{{file, where, what}}) {}
  explicit AssetError(std::vector<AssetProblem> all)
      : std::runtime_error(all.empty() ? std::string("unknown asset error") : all.front().Line()),
        problems_(std::move(all)) {
    if (problems_.empty()) problems_.push_back({"", "", "unknown asset error"});
  }
  const std::string& file() const { return problems_.front().file; }
  const std::string& where() const { return problems_.front().where; }
  const std::string& message() const { return problems_.front().message; }
  // Every problem the load found, this one first.
  const std::vector<AssetProblem>& problems() const { return problems_; }

 private:
  std::vector<AssetProblem> problems_;
};

}  // namespace rb
