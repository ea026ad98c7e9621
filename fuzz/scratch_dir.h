#pragma once
// What the fuzz targets that read files share: a failed condition ends the run
// as a finding, and a scratch directory, made once and made current (so that
// ".INCLUDE: INC.TXT" finds its file), goes when the fuzzer exits.

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace vexo::fuzz {

inline void Check(bool condition) {
  if (!condition) __builtin_trap();
}

inline std::filesystem::path& ScratchPath() {
  static std::filesystem::path scratch;
  return scratch;
}

// `name` names the directory in the temporary folder (NAME-XXXXXX).
inline const std::filesystem::path& ScratchDirectory(std::string_view name) {
  std::filesystem::path& scratch = ScratchPath();
  if (scratch.empty()) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    Check(::mkdtemp(pattern.data()) != nullptr);
    scratch = pattern;
    std::filesystem::current_path(scratch);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(ScratchPath(), ec);
    });
  }
  return scratch;
}

inline void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  Check(f != nullptr);
  if (!bytes.empty()) Check(std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
  std::fclose(f);
}

}  // namespace vexo::fuzz
