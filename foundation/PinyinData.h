#pragma once

// The reading tables behind Pinyin.h, generated into PinyinData.cpp by
// tools/pinyin/gen_pinyin_data.py. Plain constant data: no start-up work.

namespace pinyin_data {

// GB2312 row/cell codes of the two levels of ideographs.
constexpr int kLevel1First = 1601;
constexpr int kLevel1Last = 5589;
constexpr int kLevel2First = 5601;
constexpr int kLevel2Last = 8794;
constexpr int kCellsPerRow = 94;
constexpr int kLevel2Count = 32 * kCellsPerRow;

// Upper-case syllables (U for u-umlaut) that the code tables point into.
extern const char* const kSyllables[];
extern const int kSyllableCount;

// Level 1 is ordered by pinyin: each run starts at firstCode and lasts up to
// the next run's first code.
struct Level1Run {
    short firstCode;
    short syllable; // index into kSyllables
};
extern const Level1Run kLevel1Runs[];
extern const int kLevel1RunCount;

// Level 2 is ordered by radical: one syllable index per code, row by row
// (index (row - 56) * 94 + cell - 1); -1 for a code without a reading.
extern const short kLevel2Syllable[kLevel2Count];

// The reading table: a syllable (lower case, no tone) and every character
// read with it. Row order matters: a look-up takes the first row that holds
// a character.
struct PinyinRow {
    const char* syllable;
    const char16_t* characters;
};
constexpr int kPinyinRowCount = 469;
extern const PinyinRow PinyinTable[kPinyinRowCount];

} // namespace pinyin_data
