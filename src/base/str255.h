#pragma once
// The program's one text type: a length and at most 255 CP437 characters,
// held in place. Nothing can write past 255 characters: anything appended
// beyond is cut off.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

class Str255 {
 public:
  static constexpr int kCapacity = 255;

  Str255() = default;
  Str255(const char* text) { assign(std::string_view(text)); }
  Str255(std::string_view text) { assign(text); }
  Str255(const std::string& text) { assign(std::string_view(text)); }
  static Str255 ofChar(char c) {
    Str255 s;
    s.append(c);
    return s;
  }
  static Str255 repeated(char c, int count) {
    Str255 s;
    for (int i = 0; i < count; ++i) s.append(c);
    return s;
  }

  int length() const { return len_; }
  bool empty() const { return len_ == 0; }
  const char* data() const { return data_; }
  std::string_view view() const { return std::string_view(data_, len_); }
  std::string str() const { return std::string(data_, len_); }

  // 0-based access; out-of-range reads give NUL.
  char operator[](int i) const { return (i >= 0 && i < len_) ? data_[i] : '\0'; }
  uint8_t byteAt(int i) const { return static_cast<uint8_t>((*this)[i]); }
  char last() const { return len_ ? data_[len_ - 1] : '\0'; }

  void clear() { len_ = 0; }
  void append(char c) {
    if (len_ < kCapacity) data_[len_++] = c;
  }
  void append(std::string_view text) {
    for (char c : text) append(c);
  }
  void append(const char* text) { append(std::string_view(text)); }
  void append(const Str255& other) { append(other.view()); }
  void truncate(int newLength) {
    if (newLength >= 0 && newLength < len_) len_ = static_cast<uint8_t>(newLength);
  }
  // Characters from 0-based position pos, at most count of them.
  Str255 substr(int pos, int count = kCapacity) const {
    Str255 s;
    for (int i = pos; i < len_ && i < pos + count; ++i)
      if (i >= 0) s.append(data_[i]);
    return s;
  }
  // 0-based position of the first / last c, or -1.
  int find(char c) const {
    for (int i = 0; i < len_; ++i)
      if (data_[i] == c) return i;
    return -1;
  }
  int findLast(char c) const {
    for (int i = len_ - 1; i >= 0; --i)
      if (data_[i] == c) return i;
    return -1;
  }

  Str255& operator+=(const Str255& other) {
    append(other);
    return *this;
  }
  Str255& operator+=(char c) {
    append(c);
    return *this;
  }
  friend Str255 operator+(Str255 a, const Str255& b) { return a += b; }
  friend Str255 operator+(Str255 a, const char* b) { return a += Str255(b); }
  friend Str255 operator+(const char* a, const Str255& b) { return Str255(a) += b; }
  friend Str255 operator+(Str255 a, char c) { return a += c; }
  friend bool operator==(const Str255& a, const Str255& b) { return a.view() == b.view(); }
  friend bool operator==(const Str255& a, const char* b) { return a.view() == std::string_view(b); }

 private:
  void assign(std::string_view text) {
    len_ = 0;
    append(text);
  }

  uint8_t len_ = 0;
  char data_[kCapacity] = {};
};

// A copy in which a-z become A-Z; every other byte is unchanged.
inline Str255 upperCase(const Str255& text) {
  Str255 out;
  for (int i = 0; i < text.length(); ++i) {
    char c = text[i];
    out.append((c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c);
  }
  return out;
}
