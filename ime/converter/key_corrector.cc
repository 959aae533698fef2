/*
 * Rewrites a reading typed in romaji by a fixed set of slip rules and records, byte by byte, how
 * the typed and the corrected reading line up. CorrectKey walks the typed key once from left to
 * right: MayRewrite screens each position, the rules are then tried in order, and the first that
 * applies writes its output; otherwise the character is copied. Rules and copying alike append one
 * alignment entry per typed byte and one reverse entry per corrected byte. The position queries
 * index those two vectors directly, so that balance must hold after each step.
 */
#include "ime/converter/key_corrector.h"

#include <algorithm>
#include <cstring>

#include "ime/base/code_converter.h"
#include "ime/base/util.h"

namespace {

constexpr unsigned int kInvalid = 0xFFFFFFFFu;
// Rules add this to positions instead of measuring the kana again, so a rule for a character of
// another length needs its own size.
constexpr unsigned int kKanaBytes = 3;  // every kana of the rules is 3 bytes

// Byte length of the character at p: its lead-byte length (1 for a byte
// that starts none), cut at the end of s.
unsigned int CharLen(const std::string& s, unsigned int p) {
  if (p >= s.size()) return 0;
  unsigned int n = static_cast<unsigned int>(CodeConverter::GetUTF8CharLength(s.c_str() + p));
  // The length must be at least 1 here, or the loop in CorrectKey would stop advancing.
  if (n == 0) n = 1;
  const unsigned int left = static_cast<unsigned int>(s.size()) - p;
  return n < left ? n : left;
}

// The character at p, or "" at the end.
std::string CharAt(const std::string& s, unsigned int p) { return s.substr(p, CharLen(s, p)); }

bool CharIs(const std::string& s, unsigned int p, const char* c) {
  const size_t n = std::strlen(c);
  // The length test comes first because compare throws when p is beyond the end; CharLen gives 0
  // there, which no non-empty c matches.
  return CharLen(s, p) == n && s.compare(p, n, c) == 0;
}

void Fill(std::vector<unsigned int>& v, unsigned int bytes, unsigned int value) {
  v.insert(v.end(), bytes, value);
}

// The な-line partner of a vowel kana, or null.
const char* VowelPartner(const std::string& c) {
  static const char* const kPairs[][2] = {
      {"あ", "な"}, {"い", "に"}, {"う", "ぬ"}, {"え", "ね"}, {"お", "の"}};
  for (const auto& p : kPairs) {
    if (c == p[0]) return p[1];
  }
  return nullptr;
}

unsigned int Size(const std::string& s) { return static_cast<unsigned int>(s.size()); }

// Whether the bytes at pos are the character c (complete UTF-8).
bool BytesAre(const std::string& key, unsigned int pos, const char* c, size_t n) {
  // Testing pos against the size first keeps the unsigned subtraction from wrapping.
  return pos <= key.size() && key.size() - pos >= n && std::memcmp(key.data() + pos, c, n) == 0;
}

// Whether any rewrite rule can start at pos: each needs ん, に, m or Ｍ
// there, or ん, ゅ or っ right after.
bool MayRewrite(const std::string& key, unsigned int pos) {
  // A new rule must be covered by these lists or the 'm' test, or CorrectKey will never call it at
  // the positions it needs.
  static const char* const kAt[] = {"ん", "に", "\uFF2D"};
  static const char* const kAfter[] = {"ん", "ゅ", "っ"};
  if (pos < key.size() && key[pos] == 'm') return true;
  for (const char* c : kAt) {
    if (BytesAre(key, pos, c, kKanaBytes)) return true;
  }
  const unsigned int next = pos + CharLen(key, pos);
  for (const char* c : kAfter) {
    if (BytesAre(key, next, c, kKanaBytes)) return true;
  }
  return false;
}

}  // namespace

// Drops the second ん of a pair standing between two other characters: かんんじ becomes かんじ. A pair at
// the start or end of the key, or inside a run of three, does not match here.
bool RewriteDoubleNN(const std::string& key, unsigned int& pos, std::string& corrected,
                     std::vector<unsigned int>& alignment,
                     std::vector<unsigned int>& rev_alignment) {
  // X ん ん Y: an empty entry stands for any character but ん.
  static const std::string kPattern[3] = {"", "ん", "ん"};
  const std::string x = CharAt(key, pos);
  if (x.empty() || x == kPattern[1]) return false;
  const unsigned int bx = Size(x);
  if (!CharIs(key, pos + bx, kPattern[1].c_str()) ||
      !CharIs(key, pos + bx + kKanaBytes, kPattern[2].c_str())) {
    return false;
  }
  const std::string y = CharAt(key, pos + bx + 2 * kKanaBytes);
  if (y.empty() || y == "ん") return false;
  const char* partner = VowelPartner(y);
  const unsigned int o = Size(corrected);
  const unsigned int p = pos;
  Fill(alignment, bx, o);
  Fill(alignment, kKanaBytes, o + bx);
  // The second ん has no counterpart, so its bytes map nowhere, and rev_alignment gets no entry for
  // it.
  Fill(alignment, kKanaBytes, kInvalid);
  Fill(rev_alignment, bx, p);
  Fill(rev_alignment, kKanaBytes, p + bx);
  corrected += x;
  corrected += "ん";
  // Y stays unread unless it is a vowel, so the main loop copies it or starts another rule at it.
  pos += bx + 2 * kKanaBytes;
  // A vowel has to be changed here, since RewriteNN only starts at a ん and this one is already
  // consumed. In かんんい, い at byte 9 becomes に at byte 6.
  if (partner != nullptr) {
    Fill(alignment, Size(y), o + bx + kKanaBytes);
    Fill(rev_alignment, static_cast<unsigned int>(std::strlen(partner)),
         p + bx + 2 * kKanaBytes);
    corrected += partner;
    pos += Size(y);
  }
  return true;
}

bool RewriteNN(const std::string& key, unsigned int& pos, std::string& corrected,
               std::vector<unsigned int>& alignment, std::vector<unsigned int>& rev_alignment) {
  // A ん at the very start of the key is kept, so んあ stays as it is while あんあ becomes あんな.
  if (pos == 0 || !CharIs(key, pos, "ん")) return false;
  const std::string v = CharAt(key, pos + kKanaBytes);
  const char* partner = VowelPartner(v);
  if (partner == nullptr) return false;
  const unsigned int o = Size(corrected);
  Fill(alignment, kKanaBytes, o);
  Fill(alignment, Size(v), o + kKanaBytes);
  Fill(rev_alignment, kKanaBytes, pos);
  Fill(rev_alignment, static_cast<unsigned int>(std::strlen(partner)), pos + kKanaBytes);
  corrected += "ん";
  corrected += partner;
  pos += kKanaBytes + Size(v);
  return true;
}

// Inserts う after a head kana and ゅ when another character follows: きゅか becomes きゅうか. Nothing is
// inserted at the end of the key, or before う or the long vowel mark.
bool RewriteYU(const std::string& key, unsigned int& pos, std::string& corrected,
               std::vector<unsigned int>& alignment, std::vector<unsigned int>& rev_alignment) {
  static const char* const kHeads[] = {"き", "し", "ち", "に", "ひ", "り",
                                       "ぎ", "じ", "ぢ", "ぴ", "び"};
  const std::string c = CharAt(key, pos);
  if (std::find(std::begin(kHeads), std::end(kHeads), c) == std::end(kHeads)) return false;
  const unsigned int bc = Size(c);
  if (!CharIs(key, pos + bc, "ゅ")) return false;
  const std::string z = CharAt(key, pos + bc + kKanaBytes);
  if (z.empty() || z == "う" || z == "\u30FC") return false;
  const unsigned int o = Size(corrected);
  Fill(alignment, bc, o);
  Fill(alignment, kKanaBytes, o + bc);
  Fill(rev_alignment, bc, pos);
  Fill(rev_alignment, kKanaBytes, pos + bc);
  // The inserted う has no typed source. For きゅ, alignment grows by 6 entries and rev_alignment by
  // 9, matching the bytes read and written.
  Fill(rev_alignment, kKanaBytes, kInvalid);
  corrected += c;
  corrected += "ゅう";
  // The character after ゅ was only looked at; it is handled by the next round.
  pos += bc + kKanaBytes;
  return true;
}

// Splits に plus a small kana into ん plus the large kana, so にゃ becomes んや. Both sides are 6 bytes,
// and the characters map one to one. Unlike RewriteNN, it also applies at the start of the key.
bool RewriteNI(const std::string& key, unsigned int& pos, std::string& corrected,
               std::vector<unsigned int>& alignment, std::vector<unsigned int>& rev_alignment) {
  static const char* const kSmallToLarge[][2] = {{"ゃ", "や"}, {"ゅ", "ゆ"}, {"ょ", "よ"}};
  if (!CharIs(key, pos, "に")) return false;
  const std::string small = CharAt(key, pos + kKanaBytes);
  for (const auto& row : kSmallToLarge) {
    if (small != row[0]) continue;
    const unsigned int o = Size(corrected);
    Fill(alignment, kKanaBytes, o);
    Fill(alignment, kKanaBytes, o + kKanaBytes);
    Fill(rev_alignment, kKanaBytes, pos);
    Fill(rev_alignment, kKanaBytes, pos + kKanaBytes);
    corrected += "ん";
    corrected += row[1];
    pos += 2 * kKanaBytes;
    return true;
  }
  return false;
}

// Drops a consonant letter before っ when the kana after っ belongs to that letter's row: tった
// becomes った, but tっか stays.
bool RewriteSmallTSU(const std::string& key, unsigned int& pos, std::string& corrected,
                     std::vector<unsigned int>& alignment,
                     std::vector<unsigned int>& rev_alignment) {
  // (letter, っ, kana of that letter's row).
  static const std::vector<std::vector<std::string>> kTable = [] {
    const std::pair<const char*, std::vector<const char*>> rows[] = {
        {"t", {"た", "ち", "つ", "て", "と"}}, {"k", {"か", "き", "く", "け", "こ"}},
        {"r", {"ら", "り", "る", "れ", "ろ"}}, {"s", {"さ", "し", "す", "せ", "そ"}},
        {"m", {"ま", "み", "む", "め", "も"}}, {"h", {"は", "ひ", "ふ", "へ", "ほ"}},
        {"y", {"や", "ゆ", "よ"}},             {"w", {"わ", "を"}}};
    std::vector<std::vector<std::string>> table;
    for (const auto& row : rows) {
      for (const char* kana : row.second) table.push_back({row.first, "っ", kana});
    }
    return table;
  }();
  const std::string letter = CharAt(key, pos);
  if (letter.empty()) return false;
  const unsigned int bl = Size(letter);
  if (!CharIs(key, pos + bl, "っ")) return false;
  const std::string kana = CharAt(key, pos + bl + kKanaBytes);
  if (kana.empty()) return false;
  // The lowered form is used only for the lookup; bl keeps the typed size, which is 1 byte for t
  // but 3 for a full-width letter.
  const std::string lower = Util::FullUpperToHalfLower(letter);
  for (const auto& row : kTable) {
    if (row[0] != lower || row[2] != kana) continue;
    const unsigned int o = Size(corrected);
    // The dropped letter maps nowhere. For tった the entries are invalid, 0 and 3 going forward, and
    // 1 and 4 going back.
    Fill(alignment, bl, kInvalid);
    Fill(alignment, kKanaBytes, o);
    Fill(alignment, Size(kana), o + kKanaBytes);
    Fill(rev_alignment, kKanaBytes, pos + bl);
    Fill(rev_alignment, Size(kana), pos + bl + kKanaBytes);
    corrected += row[1];
    corrected += kana;
    pos += bl + kKanaBytes + Size(kana);
    return true;
  }
  return false;
}

// Replaces m before a b or p kana with ん, except at the start of the key.
bool RewriteM(const std::string& key, unsigned int& pos, std::string& corrected,
              std::vector<unsigned int>& alignment, std::vector<unsigned int>& rev_alignment) {
  static const char* const kLabials[] = {"ば", "ぱ", "び", "ぴ", "ぶ",
                                         "ぷ", "べ", "ぺ", "ぼ", "ぽ"};
  if (pos == 0) return false;
  const std::string m = CharAt(key, pos);
  if (m != "m" && m != "\uFF2D") return false;
  const std::string kana = CharAt(key, pos + Size(m));
  if (std::find(std::begin(kLabials), std::end(kLabials), kana) == std::end(kLabials)) {
    return false;
  }
  const unsigned int o = Size(corrected);
  Fill(alignment, Size(m), o);
  // The two sides can shift apart here: a half-width m is 1 byte and ん is 3. In しmぶん, ぶ starts at
  // byte 4 in the typed key and at byte 6 in the corrected one.
  Fill(alignment, Size(kana), o + kKanaBytes);
  Fill(rev_alignment, kKanaBytes, pos);
  Fill(rev_alignment, Size(kana), pos + Size(m));
  corrected += "ん";
  corrected += kana;
  pos += Size(m) + Size(kana);
  return true;
}

KeyCorrector::KeyCorrector(const std::string& key, InputMode mode) : mode_(mode) {
  // The result is dropped; a failed correction shows as IsAvailable() being false.
  CorrectKey(key, mode);
}

void KeyCorrector::Clear() {
  available_ = false;
  corrected_key_.clear();
  original_key_.clear();
  alignment_.clear();
  rev_alignment_.clear();
}

bool KeyCorrector::CorrectKey(const std::string& key, InputMode mode) {
  Clear();
  if (mode == KANA || key.empty()) return false;
  original_key_ = key;
  alignment_.reserve(key.size());
  // No rule grows its text by more than half: きゅ goes from 6 bytes to 9, and m with its kana from
  // 4 to 6.
  rev_alignment_.reserve(key.size() + key.size() / 2 + 8);
  corrected_key_.reserve(key.size() + 8);
  using Rule = bool (*)(const std::string&, unsigned int&, std::string&,
                        std::vector<unsigned int>&, std::vector<unsigned int>&);
  // The order decides the case of にゅ, which two rules accept. RewriteYU comes first, so にゅか
  // becomes にゅうか; it declines にゅう, which RewriteNI then turns into んゆう.
  static const Rule kRules[] = {RewriteDoubleNN, RewriteNN,       RewriteYU,
                                RewriteNI,       RewriteSmallTSU, RewriteM};
  unsigned int p = 0;
  while (p < original_key_.size()) {
    bool applied = false;
    if (MayRewrite(original_key_, p)) {
      for (Rule rule : kRules) {
        // Rules read the typed key only, so none reacts to text another rule has written. One that
        // returns true must have moved p forward, or this loop would not end.
        if (rule(original_key_, p, corrected_key_, alignment_, rev_alignment_)) {
          applied = true;
          break;
        }
      }
    }
    if (applied) continue;
    const unsigned int n = CharLen(original_key_, p);
    Fill(alignment_, n, Size(corrected_key_));
    Fill(rev_alignment_, n, p);
    corrected_key_.append(original_key_, p, n);
    p += n;
  }
  // Each typed byte and each corrected byte needs exactly one entry. On a mismatch the keys stay
  // filled, but available_ is still false from Clear().
  if (alignment_.size() != original_key_.size() ||
      rev_alignment_.size() != corrected_key_.size()) {
    return false;
  }
  // An unchanged reading still counts as success; it just leaves nothing to offer.
  available_ = corrected_key_ != original_key_;
  return true;
}

unsigned int KeyCorrector::GetCorrectedPosition(unsigned int pos) const {
  return pos < alignment_.size() ? alignment_[pos] : kInvalidPosition;
}

unsigned int KeyCorrector::GetOriginalPosition(unsigned int pos) const {
  return pos < rev_alignment_.size() ? rev_alignment_[pos] : kInvalidPosition;
}

const char* KeyCorrector::GetCorrectedPrefix(unsigned int pos, unsigned int* length) const {
  unsigned int dummy = 0;
  if (length == nullptr) length = &dummy;
  *length = 0;
  // This tests the mode given at construction, not the one last passed to CorrectKey.
  if (!available_ || mode_ == KANA) return nullptr;
  const unsigned int c = GetCorrectedPosition(pos);
  if (IsInvalidPosition(c)) return nullptr;
  // Compares everything from here to the end of both keys. In こんいちは, position 9 leaves ちは on both
  // sides, so there is no correction to report even though an earlier part changed.
  if (corrected_key_.size() - c == original_key_.size() - pos &&
      corrected_key_.compare(c, std::string::npos, original_key_, pos, std::string::npos) == 0) {
    return nullptr;
  }
  *length = Size(corrected_key_) - c;
  // The pointer refers to corrected_key_ and is good only until the next CorrectKey or Clear, or
  // the end of this object.
  return corrected_key_.c_str() + c;
}

unsigned int KeyCorrector::GetOriginalOffset(unsigned int pos, unsigned int offset) const {
  if (!available_ || mode_ == KANA) return kInvalidPosition;
  const unsigned int c = GetCorrectedPosition(pos);
  if (IsInvalidPosition(c)) return kInvalidPosition;
  const unsigned int rest = Size(corrected_key_) - c;
  // Comparing with the rest, rather than adding offset to c, keeps a huge offset from wrapping
  // around.
  if (offset > rest) return kInvalidPosition;
  // The end of the corrected key has no entry in rev_alignment_, so the typed length is taken from
  // the key size. For かんんじ with pos 0 and offset 9 this gives 12.
  if (offset == rest) {
    const unsigned int start = GetOriginalPosition(c);
    if (IsInvalidPosition(start)) return kInvalidPosition;
    return Size(original_key_) - start;
  }
  // The typed length runs up to the source of the next corrected character, so dropped characters
  // in between are counted: in かんんじ, offset 6 leads to byte 9, and かん covers かんん.
  const unsigned int q = GetOriginalPosition(c + offset);
  // q is invalid when the stretch ends just before an inserted う, and lies before pos when pos is
  // inside a character and offset is 0.
  if (IsValidPosition(q) && q >= pos) return q - pos;
  return kInvalidPosition;
}

int KeyCorrector::GetCorrectedCostPenalty(const std::string& key) {
  // Looks only at the given key, whether or not a rule changed it; an empty key gets the full
  // penalty.
  return key.find("んん") != std::string::npos ? 0 : 6000;
}
