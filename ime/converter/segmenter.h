// Segment (bunsetsu) boundaries between neighbouring words, decided from the
// right context id of the left word and the left context id of the right
// word.
#ifndef IME_CONVERTER_SEGMENTER_H_
#define IME_CONVERTER_SEGMENTER_H_

#include <cstdint>

class SegmenterInterface {
 public:
  virtual bool IsBoundary(int rid, int lid) const = 0;
  virtual bool IsBasicWordMerge(int rid, int lid) const = 0;
  virtual ~SegmenterInterface() {}
};

// The hand-written rules over part-of-speech id ranges. Ids outside 0-773
// are unknown: a boundary, and never a merge.
class InternalSegmenter : public SegmenterInterface {
 public:
  static const int kLSize = 774;
  static const int kRSize = 774;

  bool IsBoundary(int rid, int lid) const override;
  bool IsBasicWordMerge(int rid, int lid) const override;
};

// The factory's default: an InternalSegmenter behind a direct-mapped cache of
// boundary answers (the newest pair wins its slot).
class SegmenterHolder : public SegmenterInterface {
 public:
  static const int kCacheSize = 256;

  SegmenterHolder();
  ~SegmenterHolder() override;

  bool IsBoundary(int rid, int lid) const override;
  bool IsBasicWordMerge(int rid, int lid) const override;

 private:
  SegmenterHolder(const SegmenterHolder&) = delete;
  SegmenterHolder& operator=(const SegmenterHolder&) = delete;

  InternalSegmenter* impl_;
  mutable uint32_t cache_keys_[kCacheSize];
  mutable uint8_t cache_values_[kCacheSize];
};

// Default: SegmenterHolder (component_factories.cc).
class SegmenterFactory {
 public:
  static SegmenterInterface* GetSegmenter();
  static void SetSegmenter(SegmenterInterface* segmenter);
};

#endif  // IME_CONVERTER_SEGMENTER_H_
