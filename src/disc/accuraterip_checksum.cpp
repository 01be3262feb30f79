#include "disc/accuraterip_checksum.h"

#include <algorithm>
#include <cstring>

#include "device/toc.h"

#if defined(__i386__) || defined(__x86_64__)
#include <immintrin.h>
#define VANTREL_AVX2_SUMS 1
#endif

namespace {

constexpr size_t kFrameBytes = 4;
constexpr uint32_t kFrame450First = kOffsetFindingSector * kSectorFrames + 1;  // 1-based
constexpr uint32_t kFrame450Last = kFrame450First + kSectorFrames - 1;

uint32_t WordAt(const uint8_t* frame) {
  return static_cast<uint32_t>(frame[0]) | static_cast<uint32_t>(frame[1]) << 8 |
         static_cast<uint32_t>(frame[2]) << 16 | static_cast<uint32_t>(frame[3]) << 24;
}

// The low and the high halves of sum(word x position), each modulo 2^32.
struct TProductSums {
  uint32_t low = 0;
  uint32_t high = 0;
};

void AddProductsOneByOne(const uint8_t* frames, uint32_t count, uint32_t first_position, TProductSums& sums) {
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t product = static_cast<uint64_t>(WordAt(frames + i * kFrameBytes)) * (first_position + i);
    sums.low += static_cast<uint32_t>(product);
    sums.high += static_cast<uint32_t>(product >> 32);
  }
}

#ifdef VANTREL_AVX2_SUMS
// Eight frames at a time: two 32x32->64 multiplies a lane pair, and a 32-bit
// add of the 64-bit products keeps their low and high halves apart, as the
// sums want. Most of a rip's checksum time is this loop.
__attribute__((target("avx2"))) void AddProductsEightAtATime(const uint8_t* frames, uint32_t count,
                                                              uint32_t first_position, TProductSums& sums) {
  const uint32_t steps = count / 8;
  const __m256i eight = _mm256_set_epi32(0, 8, 0, 8, 0, 8, 0, 8);
  const int p = static_cast<int>(first_position);
  __m256i even_positions = _mm256_set_epi32(0, p + 6, 0, p + 4, 0, p + 2, 0, p);
  __m256i odd_positions = _mm256_set_epi32(0, p + 7, 0, p + 5, 0, p + 3, 0, p + 1);
  // Both products of a lane pair land as [low, high]: one total takes them all.
  __m256i totals = _mm256_setzero_si256();
  const __m256i* words = reinterpret_cast<const __m256i*>(frames);
  for (const __m256i* end = words + steps; words != end; ++words) {
    const __m256i eight_words = _mm256_loadu_si256(words);
    const __m256i even_products = _mm256_mul_epu32(eight_words, even_positions);
    const __m256i odd_products = _mm256_mul_epu32(_mm256_srli_epi64(eight_words, 32), odd_positions);
    totals = _mm256_add_epi32(totals, _mm256_add_epi32(even_products, odd_products));
    even_positions = _mm256_add_epi32(even_positions, eight);
    odd_positions = _mm256_add_epi32(odd_positions, eight);
  }
  uint32_t lanes[4];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes),
                   _mm_add_epi32(_mm256_castsi256_si128(totals), _mm256_extracti128_si256(totals, 1)));
  sums.low += lanes[0] + lanes[2];
  sums.high += lanes[1] + lanes[3];
  AddProductsOneByOne(frames + steps * 8 * kFrameBytes, count - steps * 8, first_position + steps * 8, sums);
}
#endif

void AddProducts(const uint8_t* frames, uint32_t count, uint32_t first_position, TProductSums& sums) {
#ifdef VANTREL_AVX2_SUMS
  // A processor with AVX2 (most since 2013) takes eight frames at a time,
  // under the cost a rip should notice; others go one frame at a time.
  static const bool has_avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  if (has_avx2) return AddProductsEightAtATime(frames, count, first_position, sums);
#endif
  AddProductsOneByOne(frames, count, first_position, sums);
}

}  // namespace

void TAccurateRipChecksum::Start(uint32_t track_frames, bool first_audio_track, bool last_audio_track) {
  track_frames_ = track_frames;
  position_ = 0;
  pending_bytes_ = 0;
  sums_ = {};
  first_counted_ = first_audio_track ? kAccurateRipFirstTrackSkip + 1 : 1;
  uint32_t end_skip = last_audio_track ? kAccurateRipLastTrackSkip : 0;
  last_counted_ = track_frames > end_skip ? track_frames - end_skip : 0;
}

void TAccurateRipChecksum::Add(const uint8_t* data, size_t bytes) {
  if (pending_bytes_ > 0) {
    const size_t piece = std::min(bytes, kFrameBytes - pending_bytes_);
    std::memcpy(pending_ + pending_bytes_, data, piece);
    pending_bytes_ += piece;
    data += piece;
    bytes -= piece;
    if (pending_bytes_ < kFrameBytes) return;
    AddFrames(pending_, 1);
    pending_bytes_ = 0;
  }
  AddFrames(data, bytes / kFrameBytes);
  pending_bytes_ = bytes % kFrameBytes;
  std::memcpy(pending_, data + bytes - pending_bytes_, pending_bytes_);
}

void TAccurateRipChecksum::AddFrames(const uint8_t* data, size_t whole_frames) {
  const uint32_t frames = static_cast<uint32_t>(std::min<size_t>(whole_frames, track_frames_ - position_));
  const uint32_t first = position_ + 1, last = position_ + frames;  // 1-based positions of this piece
  // The counted stretch alone, without a test per frame: the cost of a rip.
  const uint32_t from = std::max(first, first_counted_), to = std::min(last, last_counted_);
  if (from <= to) {
    TProductSums products;
    AddProducts(data + (from - first) * kFrameBytes, to - from + 1, from, products);
    sums_.V1 += products.low;
    sums_.V2 += products.low + products.high;
  }
  const uint32_t from450 = std::max(first, kFrame450First), to450 = std::min(last, kFrame450Last);
  for (uint32_t position = from450; position <= to450 && from450 <= to450; ++position)
    sums_.Frame450 += WordAt(data + (position - first) * kFrameBytes) * (position - kFrame450First + 1);
  position_ += frames;
}

TAccurateRipSums AccurateRipSumsOf(const uint8_t* data, size_t bytes, bool first_audio_track,
                                   bool last_audio_track) {
  TAccurateRipChecksum checksum;
  checksum.Start(static_cast<uint32_t>(bytes / kFrameBytes), first_audio_track, last_audio_track);
  checksum.Add(data, bytes);
  return checksum.Sums();
}

bool AudioTrackPlaceOf(const TDiscTOC& toc, unsigned track, TAudioTrackPlace& place) {
  place = {};
  if (!IsUsableToc(toc) || !IsTrackOnDisc(toc, track) || IsDataTrack(toc, track)) return false;
  unsigned before = 0, after = 0;
  for (unsigned t = TocFirstTrack(toc); t <= TocLastTrack(toc); ++t)
    if (t != track && !IsDataTrack(toc, t)) (t < track ? before : after) += 1;
  place.Index = before;
  place.First = before == 0;
  place.Last = after == 0;
  return true;
}
