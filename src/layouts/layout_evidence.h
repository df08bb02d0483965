#pragma once
// What a chip image shows when it is read as one layout: the checks that the layout's load makes
// or that its store guarantees, counted as passed or failed. Each layout examines an image by its
// own tables (ExamineType01Image ...); the type recognition weighs the counts of all of them.
// A place that lies wholly or partly past the end of the image is not counted.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "keydb/encodings.h"
#include "layouts/image_io.h"

namespace kesta {

// Places of one kind (code words, key slots): holding a value, holding the free mark, or holding
// what a store never writes there.
struct PlaceCount {
  std::size_t places = 0;
  std::size_t set = 0;
  std::size_t free = 0;
  std::size_t Noise() const { return places - set - free; }
};

// Single bytes or values with one right form (fillers, constants, settings within their range).
struct ByteCount {
  std::size_t count = 0;
  std::size_t right = 0;
  std::size_t Wrong() const { return count - right; }
  void Add(bool isRight) {
    ++count;
    right += isRight;
  }
};

struct LayoutEvidence {
  std::optional<bool> headerCrc;  // nothing: the layout's header carries no CRC
  ByteCount recordCrcs;           // records carrying their own CRC (S20)
  PlaceCount words;               // the header's digit words: passwords, common code
  PlaceCount codes;               // individual codes
  PlaceCount keys;                // key places, master, guard and system keys included
  PlaceCount digitBytes;          // single digit bytes of a service area (FIM-86)
  ByteCount filler;               // bytes the store always writes as 0xFF
  ByteCount constants;            // bytes the store always writes with one other value
  ByteCount settings;             // values the page keeps within their range

  // Findings that a sound image of this layout never holds: each one a byte gone wrong at least.
  std::size_t Noise() const {
    return (headerCrc == false ? 1 : 0) + recordCrcs.Wrong() + words.Noise() + codes.Noise() + keys.Noise() +
           digitBytes.Noise() + filler.Wrong() + constants.Wrong() + settings.Wrong();
  }
  // The checks that could have failed.
  std::size_t Checks() const {
    return (headerCrc ? 1 : 0) + recordCrcs.count + words.places + codes.places + keys.places + digitBytes.places +
           filler.count + constants.count + settings.count;
  }
  // Places that hold a value: keys and codes.
  std::size_t Filled() const { return keys.set + codes.set; }
};

// A two-byte digit field: both bytes 0xFF is free, two valid digit bytes a value; anything else
// (one half empty, a nibble above 0xA) no store writes.
inline void CountCodeWord(PlaceCount& count, std::uint8_t low, std::uint8_t high) {
  ++count.places;
  if (low == 0xFF && high == 0xFF)
    ++count.free;
  else if (DecodeDigitByte(low).valid && DecodeDigitByte(high).valid)
    ++count.set;
}

// A single digit byte: 0xFF is free.
inline void CountDigitByte(PlaceCount& count, std::uint8_t b) {
  ++count.places;
  if (b == 0xFF)
    ++count.free;
  else if (DecodeDigitByte(b).valid)
    ++count.set;
}

// A key place holds a key or the free mark FF FF FF. A place with two bytes 0xFF and one other is
// what a changed byte of a free place looks like; a key reads so once in tens of thousands.
inline void CountKey(PlaceCount& count, KeyBytes key) {
  ++count.places;
  const int ffBytes = (key.b0 == 0xFF) + (key.b1 == 0xFF) + (key.b2 == 0xFF);
  if (ffBytes == 3)
    ++count.free;
  else if (ffBytes < 2)
    ++count.set;
}

// The checks of sequential places, each counted only when all its bytes are in the image.
class EvidenceReader {
 public:
  EvidenceReader(std::span<const std::uint8_t> image, LayoutEvidence& evidence)
      : image_(image), in_(image), evidence_(evidence) {}

  LayoutEvidence& Evidence() { return evidence_; }
  bool Holds(std::size_t count) const { return in_.Position() + count <= image_.size(); }
  std::uint8_t Next() { return in_.Next(); }
  void Skip(std::size_t count) { in_.Skip(count); }
  std::size_t Position() const { return in_.Position(); }
  // The plain reader at the same place, for a layout's own record reading.
  ImageReader& Reader() { return in_; }

  void Keys(std::size_t count, PlaceCount& into) {
    for (std::size_t i = 0; i < count; ++i) {
      const bool inside = Holds(3);
      const KeyBytes key{in_.Next(), in_.Next(), in_.Next()};
      if (inside) CountKey(into, key);
    }
  }
  void Keys(std::size_t count) { Keys(count, evidence_.keys); }
  void CodeWords(std::size_t count, PlaceCount& into) {
    for (std::size_t i = 0; i < count; ++i) {
      const bool inside = Holds(2);
      const std::uint8_t low = in_.Next();
      const std::uint8_t high = in_.Next();
      if (inside) CountCodeWord(into, low, high);
    }
  }
  void Codes(std::size_t count) { CodeWords(count, evidence_.codes); }
  void DigitBytes(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      const bool inside = Holds(1);
      const std::uint8_t b = in_.Next();
      if (inside) CountDigitByte(evidence_.digitBytes, b);
    }
  }
  void Filler(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) Constant(0xFF, evidence_.filler);
  }
  void Constant(std::uint8_t expected, ByteCount& into) {
    const bool inside = Holds(1);
    const std::uint8_t b = in_.Next();
    if (inside) into.Add(b == expected);
  }
  void Constant(std::uint8_t expected) { Constant(expected, evidence_.constants); }
  // A setting of `bytes` bytes (least significant first) that the page holds within its range.
  void Setting(std::size_t bytes, std::int64_t minimum, std::int64_t maximum) {
    const bool inside = Holds(bytes);
    std::int64_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i) value |= std::int64_t{in_.Next()} << (8 * i);
    if (inside) evidence_.settings.Add(value >= minimum && value <= maximum);
  }

 private:
  std::span<const std::uint8_t> image_;
  ImageReader in_;
  LayoutEvidence& evidence_;
};

// The password header of types 0, 1 and 6: its CRC and its three digit words.
inline void ExaminePasswordHeader(std::span<const std::uint8_t> image, CommonCodeCrc rule, LayoutEvidence& evidence) {
  if (image.size() < 8) return;
  ImageReader in(image);
  const PasswordHeader header = ReadPasswordHeader(in, rule);
  evidence.headerCrc = header.crc == header.stored;
  CountCodeWord(evidence.words, image[0], image[1]);
  CountCodeWord(evidence.words, image[2], image[3]);
  CountCodeWord(evidence.words, image[4], image[6]);
}

// Each layout's own examination of an image (the DS1995 form of type 5 has its own).
LayoutEvidence ExamineType01Image(std::span<const std::uint8_t> image);
LayoutEvidence ExamineType2Image(std::span<const std::uint8_t> image);
LayoutEvidence ExamineType3Image(std::span<const std::uint8_t> image);
LayoutEvidence ExamineType4Image(std::span<const std::uint8_t> image);
LayoutEvidence ExamineType5Image(std::span<const std::uint8_t> image);
LayoutEvidence ExamineType5Ds1995Image(std::span<const std::uint8_t> image);
LayoutEvidence ExamineType6Image(std::span<const std::uint8_t> image);

}  // namespace kesta
