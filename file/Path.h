#pragma once
// A file's path as the engine takes it: made once, at the edge, from what the user typed.

#include <string>

namespace kalvoro {

// NativePath made absolute against the current folder and normalised. An empty path stays
// empty.
std::string AbsolutePath(const std::string& path);

// The path as the system's file functions take it: a name is taken as written when such a file
// (or link, or folder) exists; otherwise its backslashes are folder separators. A no-op on
// Windows.
std::string NativePath(const std::string& path);

// A UTF-8 path as the wide string the system's file functions take (Windows only).
std::wstring WidePath(const std::string& utf8);

class TPath {
  public:
    TPath() = default;
    // Backslashes taken as folder separators, made absolute against the current folder and
    // normalised (AbsolutePath). An empty text stays empty.
    explicit TPath(const std::string& typed);

    // The absolute, normalised path, UTF-8: what the file layer opens and its errors name.
    const std::string& String() const { return path_; }
    // The path as the user gave it, for messages that repeat their words.
    const std::string& Shown() const { return shown_; }
    bool Empty() const { return path_.empty(); }

    // The entry `name` in this folder; shown as this folder, its separators made native, and
    // the name.
    TPath Child(const std::string& name) const;

  private:
    std::string path_;
    std::string shown_;
};

}  // namespace kalvoro
