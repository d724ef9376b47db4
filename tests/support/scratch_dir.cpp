#include "support/scratch_dir.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace tiksweep::testing {

namespace {

// A fresh directory under the system's temporary one: the creation fails on a name that is
// taken, so a random name is tried until one is new.
std::string makeFreshDirectory() {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::mt19937_64 random(std::random_device{}() ^
                         static_cast<std::uint64_t>(
                             std::chrono::steady_clock::now().time_since_epoch().count()));
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::ostringstream name;
    name << "tiksweep-files-" << std::hex << (random() & 0xFFFFFFFFFFFFull);
    const std::filesystem::path path = base / name.str();
    std::error_code error;
    if (std::filesystem::create_directory(path, error)) {
      // Only the owner may enter it, as mkdtemp makes it; a test that runs a program as
      // another user opens it up itself.
      std::filesystem::permissions(path, std::filesystem::perms::owner_all);
      return path.string();
    }
    if (error) throw std::runtime_error("cannot make a scratch directory: " + error.message());
  }
  throw std::runtime_error("no fresh scratch directory name");
}

}  // namespace

ScratchDir::ScratchDir(Enter enter) : path_(makeFreshDirectory()) {
  if (enter == Enter::yes) {
    previousDirectory_ = std::filesystem::current_path().string();
    std::filesystem::current_path(path_);
  }
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;  // a failed clean-up must not turn the test that used it into a crash
  if (!previousDirectory_.empty()) std::filesystem::current_path(previousDirectory_, ignored);
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void ScratchDir::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + name);
}

std::string ScratchDir::read(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool ScratchDir::exists(const std::string& name) const {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(file(name), ignored));
}

void ScratchDir::makeDirectory(const std::string& name) const {
  std::error_code error;
  if (!std::filesystem::create_directory(file(name), error)) throw std::runtime_error("mkdir " + name);
  using std::filesystem::perms;
  std::filesystem::permissions(file(name), perms::owner_all | perms::group_read | perms::group_exec |
                                               perms::others_read | perms::others_exec);
}

std::vector<std::string> ScratchDir::entries() const {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(path_, ignored))
    names.push_back(entry.path().filename().string());
  return names;
}

std::string ScratchDir::listing() const {
  std::vector<std::string> names = entries();
  std::sort(names.begin(), names.end());
  std::string text;
  for (const std::string& name : names) text += name + "=" + read(name) + "\n";
  return text;
}

}  // namespace tiksweep::testing
