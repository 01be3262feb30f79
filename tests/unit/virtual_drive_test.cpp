/*
 * Exercises a simulated CD drive together with what it serves: the numbered sector pattern, the
 * disc model with its table of contents, CD-Text, and discs loaded from CUE/BIN images. A typical
 * test builds a DiscModel, inserts it into a drive, sends a hand-built CDB through Send, and
 * checks both the ScsiOutcome and the returned bytes. Since a pattern sector encodes its own LBA,
 * CheckSectorStream can tell a shifted, repeated or blank read from a right one. The drive carries
 * its disc, faults, flaws, counters, log and pending unit attention from one request to the next,
 * so the order of calls within a test matters. Buffers are often filled with 0xEE first, to show
 * which bytes the drive left alone.
 */
#include "cd_text_packs.h"
#include "cue_image.h"
#include "disc_model.h"
#include "metadata/cd_text/cd_text.h"
#include "sector_pattern.h"
#include "shared_data.h"
#include "virtual_drive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Gives the reference copy of one pattern sector, 2352 bytes, against which reads are compared.
std::vector<uint8_t> Sector(uint32_t lba) {
  std::vector<uint8_t> bytes(kSectorBytes);
  ExpectedSector(lba, bytes.data());
  return bytes;
}

// CDB builders kept apart from the product's: the drive is tested on its own.
std::vector<uint8_t> ReadTocCdb(bool msf, uint8_t start_track, uint16_t allocation) {
  // Bit 1 of byte 1 asks for MSF addresses, byte 6 is the first track wanted, and the allocation
  // length is big-endian: 804 goes out as 0x03, 0x24.
  return {0x43, static_cast<uint8_t>(msf ? 2 : 0), 0, 0, 0, 0, start_track,
          static_cast<uint8_t>(allocation >> 8), static_cast<uint8_t>(allocation), 0};
}

// The count has 24 bits here, so a larger one loses its top byte. Byte 9 picks the parts of the
// sector: 0x10 is user data alone, 0x12 adds the C2 pointers, 0xF8 asks for sync and headers as
// well.
std::vector<uint8_t> ReadCdCdb(uint32_t lba, uint32_t count, uint8_t byte9 = 0x10) {
  return {0xBE, 0, static_cast<uint8_t>(lba >> 24), static_cast<uint8_t>(lba >> 16), static_cast<uint8_t>(lba >> 8),
          static_cast<uint8_t>(lba), static_cast<uint8_t>(count >> 16), static_cast<uint8_t>(count >> 8),
          static_cast<uint8_t>(count), byte9, 0, 0};
}

// Unlike READ CD, this command has a four-byte count in bytes 6 to 9, which lets a test ask for
// 0xFFFFFFFF sectors.
std::vector<uint8_t> ReadCddaCdb(uint32_t lba, uint32_t count) {
  return {0xD8, 0, static_cast<uint8_t>(lba >> 24), static_cast<uint8_t>(lba >> 16), static_cast<uint8_t>(lba >> 8),
          static_cast<uint8_t>(lba), static_cast<uint8_t>(count >> 24), static_cast<uint8_t>(count >> 16),
          static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count), 0, 0};
}

// READ TOC format 5 (CD-Text), no MSF.
std::vector<uint8_t> ReadCdTextCdb(uint16_t allocation) {
  return {0x43, 0, 5, 0, 0, 0, 0, static_cast<uint8_t>(allocation >> 8), static_cast<uint8_t>(allocation), 0};
}

// Bytes 2 and 3 hold the read speed, big-endian: 0x02D0 is 720.
const std::vector<uint8_t> kSetSpeedCdb = {0xBB, 0, 0x02, 0xD0, 0, 0, 0, 0, 0, 0, 0, 0};  // 720 kB/s
const std::vector<uint8_t> kInquiryCdb = {0x12, 0, 0, 0, 36, 0};

// The buffer length passed on is the vector's size, independent of the allocation length or sector
// count inside the CDB. Tests use that difference to check trimming and overruns.
ScsiOutcome Send(VirtualDrive& drive, const std::vector<uint8_t>& cdb, std::vector<uint8_t>& data) {
  return drive.Execute(cdb.data(), static_cast<unsigned>(cdb.size()), data.data(),
                       static_cast<uint32_t>(data.size()));
}

// For tests that look at the outcome alone: the data is dropped. The buffer holds eight sectors,
// so a longer valid read needs the other overload; the log test also relies on this size as the
// recorded data length.
ScsiOutcome Send(VirtualDrive& drive, const std::vector<uint8_t>& cdb) {
  std::vector<uint8_t> data(8 * kSectorBytes);
  return Send(drive, cdb, data);
}

// Turns an MSF address into absolute frames, which count 150 more than the LBA. 01:03:25 gives
// 4500 + 225 + 25 = 4750, that is LBA 4600. Address[0] is not looked at, so it does not suit
// LBA-form entries.
uint32_t FramesAt(const TTrackEntry& entry) {
  return entry.Address[1] * 4500u + entry.Address[2] * 75u + entry.Address[3];
}

// The commands' own answers are tested on a drive that raises no unit
// attention; unit attention has its own tests.
class QuietDrive : public VirtualDrive {
 public:
  explicit QuietDrive(DriveIdentity identity = {}) : VirtualDrive(std::move(identity)) {
    // Done in the constructor, ahead of the first InsertDisc: inserting a disc raises the
    // condition, and the next command would then answer with sense key 6 instead of its own
    // result.
    SetRaisesUnitAttention(false);
  }
};

// Ten tracks: 1-9 audio, 10 data after the session gap.
DiscModel EnhancedTestDisc() { return MakeEnhancedDisc({300, 300, 300, 300, 300, 300, 300, 300, 300}, 900); }

// ---- sector pattern ----

TEST(SectorPattern, IdentifiesEverySectorAndNothingElse) {
  // The values sit where the number carries into a higher byte, at the last LBA a CD can address
  // (449849 is 99:59:74 less 150 frames) and at the 32-bit maximum, where lba + 1 below wraps to
  // 0.
  for (uint32_t lba : {0u, 1u, 255u, 256u, 65536u, 449849u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(lba);
    std::vector<uint8_t> sector = Sector(lba);
    ASSERT_EQ(IdentifySector(sector.data()), lba);
    EXPECT_NE(Sector(lba + 1), sector);
  }
  // A zeroed buffer must not pass for LBA 0, or a read that delivered nothing would look right.
  std::vector<uint8_t> silence(kSectorBytes, 0);
  EXPECT_FALSE(IdentifySector(silence.data()));

  // A sector one byte off its place, or with one sample changed, is no sector.
  std::vector<uint8_t> two = Sector(1000);
  // The second sector is appended so that a full sector's worth of bytes still follows data() + 1
  // and data() + 2. One byte off splits the 16-bit samples; two bytes off swaps the channels.
  std::vector<uint8_t> next = Sector(1001);
  two.insert(two.end(), next.begin(), next.end());
  EXPECT_FALSE(IdentifySector(two.data() + 1));
  EXPECT_FALSE(IdentifySector(two.data() + 2));
  std::vector<uint8_t> altered = Sector(1000);
  // Flips a single bit in the middle of the sector.
  altered[2000] ^= 1;
  EXPECT_FALSE(IdentifySector(altered.data()));
}

TEST(SectorPattern, CarriesAQuietToneInTheHighBytes) {
  std::vector<uint8_t> sector = Sector(42);
  int lowest = 0, highest = 0;
  // Samples are 16-bit little-endian, so the odd bytes are the high ones. Staying within 24 of 128
  // steps keeps the tone quiet, and the span above 40 shows that it is not near silence.
  for (size_t i = 1; i < kSectorBytes; i += 2) {
    int value = static_cast<int8_t>(sector[i]);
    lowest = std::min(lowest, value);
    highest = std::max(highest, value);
  }
  EXPECT_GE(lowest, -24);
  EXPECT_LE(highest, 24);
  EXPECT_GT(highest - lowest, 40);  // it swings, so it is heard
}

TEST(SectorPattern, StreamCheckNamesTheFirstFault) {
  std::vector<uint8_t> stream;
  // Three consecutive sectors form the good stream; the faulty ones below are copies of it with
  // one change each.
  for (uint32_t lba : {500u, 501u, 502u}) {
    std::vector<uint8_t> sector = Sector(lba);
    stream.insert(stream.end(), sector.begin(), sector.end());
  }
  EXPECT_EQ(CheckSectorStream(stream.data(), stream.size(), 500), "");
  // With the start given one too low, each of the three sectors is off by one, yet the message
  // names sector 0 alone.
  EXPECT_EQ(CheckSectorStream(stream.data(), stream.size(), 499),
            "sector 0 (byte 0): expected LBA 499, found LBA 500");

  std::vector<uint8_t> repeated = stream;
  // Sector 2 becomes a copy of sector 1, as when a drive delivers the same sector twice. The fault
  // starts at byte 2 * 2352 = 4704.
  std::memcpy(repeated.data() + 2 * kSectorBytes, repeated.data() + kSectorBytes, kSectorBytes);
  EXPECT_EQ(CheckSectorStream(repeated.data(), repeated.size(), 500),
            "sector 2 (byte 4704): expected LBA 502, found LBA 501");

  std::vector<uint8_t> zeroed = stream;
  std::memset(zeroed.data() + kSectorBytes, 0, kSectorBytes);
  EXPECT_EQ(CheckSectorStream(zeroed.data(), zeroed.size(), 500),
            "sector 1 (byte 2352): expected LBA 501, found no pattern sector");

  // 3 * 2352 - 4 = 7052 bytes are two whole sectors and 2348 bytes over; the remainder is reported
  // even though the whole sectors are right.
  EXPECT_EQ(CheckSectorStream(stream.data(), stream.size() - 4, 500),
            "ends with a partial sector of 2348 bytes after 2 sectors");
}

// ---- disc model and TOC ----

TEST(DiscModel, TocOfAnAudioDisc) {
  DiscModel disc = MakeAudioDisc({100, 4500, 33});
  TDiscTOC toc;
  // The return value is the response size: a 4-byte header and 8 bytes for each of three tracks
  // and the lead-out, 36 in all. The length field reads 34 because it does not count its own two
  // bytes.
  ASSERT_EQ(BuildTocResponse(disc, true, 1, toc), 4u + 8 * 4);
  EXPECT_EQ(toc.Length[0], 0);
  EXPECT_EQ(toc.Length[1], 34);
  EXPECT_EQ(toc.FirstTrack, 1);
  EXPECT_EQ(toc.LastTrack, 3);
  // The tracks start at LBA 0, 100 and 4600 and the lead-out is at 4633; MSF addresses add 150 to
  // each.
  const uint32_t frames[] = {150, 250, 4750, 4783};
  for (unsigned i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // The high nibble is ADR 1, the low nibble the CONTROL bits, which are 0 for plain audio.
    EXPECT_EQ(toc.TrackData[i].AdrControl, 0x10);
    EXPECT_EQ(toc.TrackData[i].TrackNumber, i < 3 ? i + 1 : kLeadOutTrackNumber);
    EXPECT_EQ(toc.TrackData[i].Address[0], 0);
    EXPECT_EQ(FramesAt(toc.TrackData[i]), frames[i]);
  }
  // 4750 frames are 01:03:25.
  EXPECT_EQ(toc.TrackData[2].Address[1], 1);
  EXPECT_EQ(toc.TrackData[2].Address[2], 3);
  EXPECT_EQ(toc.TrackData[2].Address[3], 25);

  // LBA addresses, a later starting track, and the lead-out alone.
  ASSERT_EQ(BuildTocResponse(disc, false, 2, toc), 4u + 8 * 3);
  EXPECT_EQ(toc.TrackData[0].TrackNumber, 2);
  // In LBA form the 150 frames are not added, so track 2 reads as 100, which fits in the last
  // address byte.
  EXPECT_EQ(toc.TrackData[0].Address[3], 100);
  // Asking from the lead-out's own number gives one descriptor, 4 + 8 = 12 bytes. A number between
  // the last track and the lead-out gives 0, which the drive turns into a refused command.
  ASSERT_EQ(BuildTocResponse(disc, true, kLeadOutTrackNumber, toc), 12u);
  EXPECT_EQ(toc.TrackData[0].TrackNumber, kLeadOutTrackNumber);
  EXPECT_EQ(BuildTocResponse(disc, true, 4, toc), 0u);
}

TEST(DiscModel, MinutesNeverWrap) {
  // 266 minutes: no disc has them, but a test may build one; its TOC stays at
  // the largest address instead of wrapping to 10 minutes.
  DiscModel disc = MakeAudioDisc({75, 266 * 4500});
  TDiscTOC toc;
  BuildTocResponse(disc, true, 1, toc);
  // The lead-out lies at 75 + 266 * 4500 + 150 frames, which is 266:03:00. Cut to one byte, 266
  // would read as 10, so the whole address is held at 255:59:74 instead.
  EXPECT_EQ(toc.TrackData[2].Address[1], 255);
  EXPECT_EQ(toc.TrackData[2].Address[2], 59);
  EXPECT_EQ(toc.TrackData[2].Address[3], 74);
  EXPECT_EQ(DiscLayoutProblem(disc), "lead-out past 99:59:74");
}

TEST(DiscModel, EnhancedAnd99TrackDiscs) {
  DiscModel enhanced = EnhancedTestDisc();
  ASSERT_EQ(enhanced.TrackCount(), 10u);
  // Nine tracks of 300 sectors end at 2700 and the session gap is 11400 sectors, so the data track
  // starts at 14100 and the lead-out is at 15000.
  EXPECT_EQ(enhanced.tracks[9].start_lba, 2700 + kSessionGapSectors);
  EXPECT_EQ(enhanced.leadout_lba, 2700 + kSessionGapSectors + 900);
  // TrackLength takes a track number, while tracks[] is indexed from zero. The length runs up to
  // the next track's start, so the last audio track includes the gap.
  EXPECT_EQ(enhanced.TrackLength(9), 300 + kSessionGapSectors);
  TDiscTOC toc;
  BuildTocResponse(enhanced, true, 1, toc);
  EXPECT_EQ(toc.TrackData[8].AdrControl, 0x10);
  // CONTROL bit 2, value 4, marks a data track.
  EXPECT_EQ(toc.TrackData[9].AdrControl, 0x14);
  EXPECT_EQ(toc.TrackData[10].AdrControl, 0x14);  // the lead-out takes the last track's CONTROL

  DiscModel many = Make99TrackDisc();
  EXPECT_EQ(DiscLayoutProblem(many), "");
  // The largest table a disc can have, 99 tracks and the lead-out, is 4 + 100 * 8 = 804 bytes and
  // fills the struct exactly. The 804 used as allocation length elsewhere is this size.
  ASSERT_EQ(BuildTocResponse(many, true, 1, toc), sizeof(TDiscTOC));
  EXPECT_EQ(toc.LastTrack, 99);
  EXPECT_EQ(toc.TrackData[99].TrackNumber, kLeadOutTrackNumber);
  EXPECT_EQ(FramesAt(toc.TrackData[99]), 99u * 300 + 150);
}

TEST(DiscModel, FromCddbOffsets) {
  std::optional<DiscModel> disc = MakeDiscFromOffsets({150, 9700, 25887}, 303602);
  ASSERT_TRUE(disc);
  // The offsets are absolute frames, 150 ahead of the LBA: 9700 becomes 9550 and the lead-out
  // 303602 becomes 303452.
  EXPECT_EQ(disc->tracks[1].start_lba, 9550u);
  EXPECT_EQ(disc->leadout_lba, 303452u);
  EXPECT_EQ(disc->TrackOfLba(9549), 1u);
  EXPECT_EQ(disc->TrackOfLba(9550), 2u);
  // The lead-out belongs to no track, for which TrackOfLba answers 0.
  EXPECT_EQ(disc->TrackOfLba(303452), 0u);

  EXPECT_FALSE(MakeDiscFromOffsets({}, 1000));
  // A start before frame 150 would be a negative LBA. Two equal starts, and a lead-out that falls
  // on the last start, are refused below because a track would have no length.
  EXPECT_FALSE(MakeDiscFromOffsets({149}, 1000));
  EXPECT_FALSE(MakeDiscFromOffsets({150, 150}, 1000));
  EXPECT_FALSE(MakeDiscFromOffsets({150, 900}, 900));
  EXPECT_FALSE(MakeDiscFromOffsets(std::vector<uint32_t>(100, 150), 99999));
}

TEST(DiscModel, FromTheSharedTablesOfContents) {
  std::string json;
  // The data file is optional: without it the test is skipped rather than failed.
  if (!ReadSharedFile("cddb/tocs.json", json)) GTEST_SKIP() << "shared data absent";
  // The first table: 22 tracks, lead-out 303602 frames.
  size_t begin = json.find('[', json.find("\"offsets\""));
  size_t end = json.find(']', begin);
  std::vector<uint32_t> offsets;
  // Picks the numbers out by hand: find the next digit, take the run of digits, go on behind it.
  // When no digit follows, find_first_of gives npos, the largest size_t, so the comparison with
  // end stops the loop in that case too.
  for (size_t i = begin + 1; i < end;) {
    size_t digit = json.find_first_of("0123456789", i);
    if (digit >= end) break;
    size_t after = json.find_first_not_of("0123456789", digit);
    offsets.push_back(static_cast<uint32_t>(std::stoul(json.substr(digit, after - digit))));
    i = after;
  }
  ASSERT_EQ(offsets.size(), 22u);
  std::optional<DiscModel> disc = MakeDiscFromOffsets(offsets, 303602);
  ASSERT_TRUE(disc);
  TDiscTOC toc;
  BuildTocResponse(*disc, true, 1, toc);
  // MakeDiscFromOffsets takes 150 off and the MSF form puts it back, so the table must return the
  // offsets as they were read.
  for (unsigned i = 0; i < 22; ++i) EXPECT_EQ(FramesAt(toc.TrackData[i]), offsets[i]);
  EXPECT_EQ(FramesAt(toc.TrackData[22]), 303602u);
}

TEST(DiscModel, LayoutProblems) {
  struct Case {
    DiscModel disc;
    const char* problem;
  };
  DiscModel backwards = MakeAudioDisc({10, 10});
  // Both tracks now start at LBA 0; equal starts count as out of order.
  backwards.tracks[1].start_lba = 0;
  DiscModel short_leadout = MakeAudioDisc({10});
  short_leadout.leadout_lba = 0;
  // One sector beyond the longest layout accepted below: a lead-out at LBA 449849 is exactly
  // 99:59:74.
  DiscModel too_long = MakeAudioDisc({449850});
  const Case cases[] = {
      {MakeAudioDisc({449849}), ""},
      {DiscModel{}, "no tracks"},
      {MakeAudioDisc(std::vector<uint32_t>(100, 1)), "more than 99 tracks"},
      {backwards, "track 2 does not start after track 1"},
      {short_leadout, "lead-out not after the last track"},
      {too_long, "lead-out past 99:59:74"},
  };
  // An empty string means the layout is fine; otherwise the text names the problem found, and
  // image loading and writing pass it on to their caller.
  for (const Case& c : cases) EXPECT_EQ(DiscLayoutProblem(c.disc), c.problem);
}

// ---- MMC commands ----

TEST(VirtualDriveCommands, ReadTocTrimmedToTheAllocationLength) {
  QuietDrive drive;
  drive.InsertDisc(MakeAudioDisc({100, 200, 300}));
  // Three tracks and the lead-out make 4 + 4 * 8 = 36 bytes, so byte 36 must still hold the 0xEE
  // filler afterwards.
  std::vector<uint8_t> data(sizeof(TDiscTOC), 0xEE);
  ScsiOutcome full = Send(drive, ReadTocCdb(true, 1, 804), data);
  ASSERT_TRUE(full.Good());
  EXPECT_EQ(full.transferred, 36u);
  EXPECT_EQ(data[1], 34);
  EXPECT_EQ(data[36], 0xEE);  // nothing past the response

  std::vector<uint8_t> small(804, 0xEE);
  // An allocation length of 12 leaves room for the header and one descriptor. The buffer is
  // larger, so it is the CDB's length and not the buffer's that trims the answer.
  ScsiOutcome trimmed = Send(drive, ReadTocCdb(true, 1, 12), small);
  ASSERT_TRUE(trimmed.Good());
  EXPECT_EQ(trimmed.transferred, 12u);
  EXPECT_EQ(small[1], 34);  // the length of the whole TOC, as a drive gives it
  EXPECT_EQ(small[12], 0xEE);
}

// The header first, for the length; then header and packs, as a drive answers.
TEST(VirtualDriveCommands, CdTextFromTheDisc) {
  CdTextBlockNames names;
  // Entry 0 is the title of the disc, entry n that of track n.
  names.titles = {"Album", "One"};
  DiscModel disc = MakeAudioDisc({100});
  disc.cd_text = BuildCdTextPacks({names});
  const std::vector<uint8_t> answer = WithCdTextHeader(disc.cd_text);
  QuietDrive drive;
  drive.InsertDisc(disc);

  std::vector<uint8_t> header(4, 0xEE);
  ScsiOutcome first = Send(drive, ReadCdTextCdb(4), header);
  ASSERT_TRUE(first.Good());
  EXPECT_EQ(first.transferred, 4u);
  EXPECT_EQ(header, std::vector<uint8_t>(answer.begin(), answer.begin() + 4));

  std::vector<uint8_t> all(answer.size() + 10, 0xEE);
  // The allocation length exceeds the buffer, which is still a good command: what has to fit is
  // the actual answer.
  ScsiOutcome second = Send(drive, ReadCdTextCdb(0xFFFF), all);
  ASSERT_TRUE(second.Good());
  EXPECT_EQ(second.transferred, answer.size());
  all.resize(answer.size());
  EXPECT_EQ(all, answer);
  EXPECT_EQ(DecodeCdText(all.data(), all.size())[0].Of(TCdTextField::Title, 1), "One");

  std::vector<uint8_t> from_ioctl(answer.size(), 0xEE);
  ScsiOutcome ioctl = drive.ReadCdTextIoctl(from_ioctl.data(), static_cast<uint32_t>(from_ioctl.size()));
  ASSERT_TRUE(ioctl.Good());
  EXPECT_EQ(from_ioctl, answer);
  // CD-Text shares opcode 0x43 with READ TOC and differs in the format field, yet it has a counter
  // of its own and read_toc stays at 0. The ioctl is counted separately again.
  EXPECT_EQ(drive.Counts().read_cd_text, 2u);
  EXPECT_EQ(drive.Counts().cd_text_ioctl, 1u);
  EXPECT_EQ(drive.Counts().read_toc, 0u);

  // The class driver's answer when the drive refuses.
  drive.InsertDisc(MakeAudioDisc({100}));
  EXPECT_EQ(drive.ReadCdTextIoctl(from_ioctl.data(), 4).win32_error, drive_error::kInvalidFunction);
  drive.EjectDisc();
  EXPECT_EQ(drive.ReadCdTextIoctl(from_ioctl.data(), 4).win32_error, drive_error::kNotReady);
}

TEST(VirtualDriveCommands, ReadsGiveThePatternOfTheirSectors) {
  QuietDrive drive;
  drive.InsertDisc(MakeAudioDisc({100, 200}));
  // Sectors 295 to 299 are the last five of a 300-sector disc, so both opcodes are checked right
  // up to the lead-out. The buffer has one sector more than needed to catch writes past the
  // transfer.
  for (const std::vector<uint8_t>& cdb : {ReadCdCdb(295, 5), ReadCddaCdb(295, 5)}) {
    SCOPED_TRACE(cdb[0]);
    std::vector<uint8_t> data(6 * kSectorBytes, 0xEE);
    ScsiOutcome outcome = Send(drive, cdb, data);
    ASSERT_TRUE(outcome.Good());
    EXPECT_EQ(outcome.transferred, 5 * kSectorBytes);
    EXPECT_EQ(CheckSectorStream(data.data(), 5 * kSectorBytes, 295), "");
    EXPECT_EQ(data[5 * kSectorBytes], 0xEE);
  }
  // READ CD's count is bytes 6-8 only: byte 5 is the LBA's lowest byte.
  std::vector<uint8_t> cdb = ReadCdCdb(0, 2);
  // The CDB now says LBA 1, count 2. Were byte 5 taken into the count, it would ask for 0x01000002
  // sectors.
  cdb[5] = 0x01;
  std::vector<uint8_t> data(2 * kSectorBytes);
  ASSERT_TRUE(Send(drive, cdb, data).Good());
  EXPECT_EQ(CheckSectorStream(data.data(), data.size(), 1), "");

  // The pattern computed ahead gives the same sectors, also across its end.
  DiscModel ahead = MakeAudioDisc({100, 200});
  // The table ends after sector 297, so the read from 295 takes three sectors from it and has to
  // go on past its end for 298 and 299, while the read from 290 stays inside.
  ahead.pattern_table = std::make_shared<const std::vector<uint8_t>>(ExpectedSectors(298));
  drive.InsertDisc(ahead);
  for (uint32_t lba : {290u, 295u}) {
    std::vector<uint8_t> block(5 * kSectorBytes);
    ASSERT_TRUE(Send(drive, ReadCdCdb(lba, 5), block).Good());
    EXPECT_EQ(CheckSectorStream(block.data(), block.size(), lba), "") << lba;
  }
}

TEST(VirtualDriveCommands, AReadOffsetMovesTheAudioAndThePregapIsSilentUnlessItHidesATrack) {
  DiscModel disc = MakeAudioDisc({100, 200});
  disc.tracks[0].start_lba = 20;  // a pregap of 20 sectors before track 1
  // The whole disc's samples at offset 0, from which the expected bytes of each case are taken.
  const std::vector<uint8_t> truth = ExpectedSectors(300);
  for (bool pregap_audio : {false, true}) {
    // Offsets are in stereo frames, 588 to a sector. The list has a shift within one sector, one
    // of more than a sector and two of more than two sectors, in both directions.
    for (int32_t offset : {0, -6, 667, -1500, 1500}) {
      SCOPED_TRACE(testing::Message() << "offset " << offset << (pregap_audio ? ", hidden track" : ""));
      QuietDrive drive;
      disc.pregap_audio = pregap_audio;
      drive.InsertDisc(disc);
      drive.SetReadOffset(offset);
      // These reads cover the disc's start, the end of the pregap at sector 20, the middle, and
      // the last four sectors before the lead-out.
      for (uint32_t lba : {0u, 18u, 150u, 296u}) {
        std::vector<uint8_t> data(4 * kSectorBytes);
        ASSERT_TRUE(Send(drive, ReadCdCdb(lba, 4), data).Good());
        // Looks at 336 of the 2352 frames of each read. 7 divides 588, so the first frame of each
        // sector is among them.
        for (uint32_t frame = 0; frame < 4 * 588; frame += 7) {
          // Drive frame p holds the disc's frame p - offset: silence outside the disc and in a silent pregap.
          int64_t disc_frame = int64_t{lba} * 588 + frame - offset;
          // With offset 667 at LBA 0, frame 0 maps to disc frame -667 and must be silent, and so
          // must the frames up to 666. The next ones map to the disc's start, which is silent as
          // well unless the pregap holds audio.
          bool silent = disc_frame < 0 || disc_frame >= 300 * 588 || (!pregap_audio && disc_frame < 20 * 588);
          std::vector<uint8_t> want(4, 0);
          if (!silent) std::copy_n(truth.begin() + disc_frame * 4, 4, want.begin());
          ASSERT_EQ(std::vector<uint8_t>(data.begin() + frame * 4, data.begin() + frame * 4 + 4), want)
              << "LBA " << lba << " frame " << frame;
        }
      }
    }
  }
}

// A sector as READ CD with C2 pointers returns it: samples, then 294 bytes of pointers.
struct ReadWithC2 {
  std::vector<uint8_t> samples;
  // True when one or more pointer bits are set; which samples they point at is not kept.
  bool flagged = false;
};

ReadWithC2 ReadOneWithC2(VirtualDrive& drive, uint32_t lba) {
  // The pointers carry one bit for each of the 2352 sample bytes, hence 294 bytes behind the
  // samples.
  std::vector<uint8_t> data(kSectorBytes + 294);
  // An EXPECT because the function returns a value, which GoogleTest's ASSERT macros do not allow.
  // After a failed read the caller goes on with the zeros of the fresh buffer.
  EXPECT_TRUE(Send(drive, ReadCdCdb(lba, 1, 0x12), data).Good());
  ReadWithC2 read;
  read.samples.assign(data.begin(), data.begin() + kSectorBytes);
  read.flagged = std::any_of(data.begin() + kSectorBytes, data.end(), [](uint8_t b) { return b != 0; });
  return read;
}

TEST(VirtualDriveFlaws, WrongWithoutErrorOnceAlwaysOrInAFewSamples) {
  QuietDrive drive;
  drive.InsertDisc(MakeAudioDisc({100, 200}));
  ReadFlaws flaws;
  // Sector 160 is wrong on its first read from the disc, 170 on each read, and 180 differs in a
  // few samples on its first read. 150 has no flaw and serves as the control.
  flaws.wrong_once = {160};
  flaws.wrong_always = {170};
  flaws.jitter = {180};
  drive.SetReadFlaws(flaws);
  std::vector<uint8_t> previous_always;
  for (int read = 0; read < 3; ++read) {
    SCOPED_TRACE(read);
    for (uint32_t lba : {150u, 160u, 170u, 180u}) {
      ReadWithC2 got = ReadOneWithC2(drive, lba);
      bool right = got.samples == Sector(lba);
      // 150 is right throughout and 170 at no time; 160 and 180 are right from the second pass on.
      bool should_be_right = lba == 150 || (lba != 170 && read > 0);
      EXPECT_EQ(right, should_be_right) << lba;
      // Pointers flag the burst, never the jitter, never a right sector.
      EXPECT_EQ(got.flagged, !right && lba != 180) << lba;
      if (lba == 180 && read == 0) {
        size_t differing = 0;
        for (size_t i = 0; i < kSectorBytes; ++i) differing += got.samples[i] != Sector(lba)[i];
        // Twelve bytes are three stereo frames, the most that jitter may change in a sector.
        EXPECT_LE(differing, 12u);
      }
      if (lba == 170) {
        EXPECT_NE(got.samples, previous_always);  // wrong differently each time: two reads never agree
        previous_always = got.samples;
      }
    }
  }
  // No cache is set, so each of the three passes reached the disc.
  EXPECT_EQ(drive.DiscReadsOf(160), 3u);
  // READ CD-DA and the class driver's raw read meet the same flaws.
  drive.SetReadFlaws(flaws);
  std::vector<uint8_t> data(kSectorBytes);
  // Setting the flaws again has armed the one-time error afresh, although sector 160 was read
  // three times before. This read uses it up, so the raw read after it gets the right samples: the
  // commands share one state per sector.
  ASSERT_TRUE(Send(drive, ReadCddaCdb(160, 1), data).Good());
  EXPECT_NE(data, Sector(160));
  ASSERT_TRUE(drive.RawReadIoctl(160ull * 2048, 1, kTrackModeCdda, data.data(), kSectorBytes).Good());
  EXPECT_EQ(data, Sector(160));
}

TEST(VirtualDriveFlaws, PointersThatMissOrAreNotGiven) {
  QuietDrive drive;
  drive.InsertDisc(MakeAudioDisc({100, 200}));
  ReadFlaws flaws;
  flaws.wrong_always = {170};
  flaws.c2 = C2Pointers::Miss;
  drive.SetReadFlaws(flaws);
  // The samples are wrong but the pointers stay zero, so the caller has no hint from the drive.
  ReadWithC2 missed = ReadOneWithC2(drive, 170);
  EXPECT_NE(missed.samples, Sector(170));
  EXPECT_FALSE(missed.flagged);

  std::vector<uint8_t> page(64);
  // MODE SENSE(10) for page 0x2A with 64 bytes allowed. An 8-byte header precedes the page, so
  // page byte 5 is found at 8 + 5.
  const std::vector<uint8_t> mode_sense = {0x5A, 0, 0x2A, 0, 0, 0, 0, 0, 64, 0};
  ASSERT_TRUE(Send(drive, mode_sense, page).Good());
  EXPECT_EQ(page[8], 0x2A);
  EXPECT_TRUE(page[8 + 5] & 0x10);  // says it gives C2 pointers

  flaws.c2 = C2Pointers::None;
  drive.SetReadFlaws(flaws);
  std::vector<uint8_t> data(kSectorBytes + 294);
  // A drive without C2 pointers refuses the request as an invalid field, key 5 with code 0x24,
  // instead of returning the samples alone. Its capabilities page must agree and drop the bit.
  ScsiOutcome refused = Send(drive, ReadCdCdb(170, 1, 0x12), data);
  EXPECT_EQ(refused.SenseKey(), 5);
  EXPECT_EQ(refused.Asc(), 0x24);
  ASSERT_TRUE(Send(drive, mode_sense, page).Good());
  EXPECT_FALSE(page[8 + 5] & 0x10);
}

TEST(VirtualDriveFlaws, TheCacheAnswersReReadsFromMemory) {
  QuietDrive drive;
  drive.InsertDisc(MakeAudioDisc({100, 200}));
  ReadFlaws flaws;
  flaws.wrong_once = {160};
  // Room for two of the ten-sector blocks read below. The disc read time appears in latency_ms,
  // which is how the test tells a disc read from a cached one.
  flaws.cache_sectors = 20;
  flaws.disc_read_ms = 20;
  drive.SetReadFlaws(flaws);
  std::vector<uint8_t> block(10 * kSectorBytes);
  ScsiOutcome first = Send(drive, ReadCdCdb(155, 10), block);
  EXPECT_EQ(first.latency_ms, 20u);
  // The re-read comes from the cache: at once, and as wrong as the first read.
  ScsiOutcome again = Send(drive, ReadCdCdb(155, 10), block);
  EXPECT_EQ(again.latency_ms, 0u);
  // Sector 160 is the sixth of the block that starts at 155, hence byte offset 5 * kSectorBytes.
  // It still holds the first read's error.
  EXPECT_NE(std::vector<uint8_t>(block.begin() + 5 * kSectorBytes, block.begin() + 6 * kSectorBytes), Sector(160));
  EXPECT_EQ(drive.DiscReadsOf(160), 1u);
  // Reading far enough away pushes the block out: the disc is read again, now right.
  ASSERT_TRUE(Send(drive, ReadCdCdb(200, 10), block).Good());
  // Sectors 200 to 209 and 220 to 229 together fill the 20 places, which drives out the block at
  // 155. The next read of it is the second disc read of sector 160, past its one-time error.
  ASSERT_TRUE(Send(drive, ReadCdCdb(220, 10), block).Good());
  ScsiOutcome fresh = Send(drive, ReadCdCdb(155, 10), block);
  EXPECT_EQ(fresh.latency_ms, 20u);
  EXPECT_EQ(std::vector<uint8_t>(block.begin() + 5 * kSectorBytes, block.begin() + 6 * kSectorBytes), Sector(160));
}

TEST(VirtualDriveCommands, SetSpeedAndInquiry) {
  QuietDrive drive(DriveIdentity{"ACME", "SPINNER 52X", "2.1"});
  // Empty until a SET CD SPEED has been received, so a caller can tell no request from a speed of
  // some value.
  EXPECT_FALSE(drive.LastReadSpeed());
  EXPECT_TRUE(Send(drive, kSetSpeedCdb).Good());  // no disc needed
  EXPECT_EQ(drive.LastReadSpeed(), 720);

  std::vector<uint8_t> data(64, 0xEE);
  ScsiOutcome outcome = Send(drive, kInquiryCdb, data);
  ASSERT_TRUE(outcome.Good());
  EXPECT_EQ(outcome.transferred, 36u);
  // The low five bits are the device type, 5 for a CD/DVD drive.
  EXPECT_EQ(data[0] & 0x1F, 5);
  // The three names are padded with blanks to fixed widths of 8, 16 and 4 bytes, which fill bytes
  // 8 to 35.
  EXPECT_EQ(std::string(data.begin() + 8, data.begin() + 36), "ACME    SPINNER 52X     2.1 ");
  EXPECT_EQ(data[36], 0xEE);
}

TEST(VirtualDriveCommands, ErrorsCarryRealSenseData) {
  struct Case {
    const char* what;
    std::vector<uint8_t> cdb;
    // Whether the enhanced disc is inserted before the command; without it the drive is empty.
    bool disc;
    uint8_t key, asc;
  };
  std::vector<uint8_t> subchannel = ReadCdCdb(0, 1);
  // The low bits of byte 10 select sub-channel data.
  subchannel[10] = 1;
  std::vector<uint8_t> other_type = ReadCdCdb(0, 1);
  // The expected sector type sits in bits 2 to 4 of byte 1, hence the shift.
  other_type[1] = 2 << 2;  // mode 1 sectors
  std::vector<uint8_t> toc_format1 = ReadTocCdb(true, 1, 804);
  toc_format1[2] = 1;
  std::vector<uint8_t> cd_text_msf = ReadCdTextCdb(4);
  cd_text_msf[1] = 2;
  // On this disc the data track starts at 14100 and the lead-out is at 15000. 0xFFFFFF6A is -150
  // as a signed LBA and must be out of range. The range is judged before the buffer size: a count
  // of 2^32-1 far exceeds the eight-sector buffer, yet the answer is 0x21 and not an overrun.
  const Case cases[] = {
      {"unknown opcode", {0x28, 0, 0, 0, 0, 0, 0, 0, 1, 0}, true, 5, 0x20},
      {"READ CD with sync and headers", ReadCdCdb(0, 1, 0xF8), true, 5, 0x24},
      {"READ CD with sub-channel", subchannel, true, 5, 0x24},
      {"READ CD of mode 1 sectors", other_type, true, 5, 0x24},
      {"READ TOC format 1", toc_format1, true, 5, 0x24},
      {"READ TOC from a track past the last", ReadTocCdb(true, 11, 804), true, 5, 0x24},
      {"CD-Text of a disc without it", ReadCdTextCdb(4), true, 5, 0x24},
      {"CD-Text with MSF addresses", cd_text_msf, true, 5, 0x24},
      {"CD-Text without a disc", ReadCdTextCdb(4), false, 2, 0x3A},
      {"INQUIRY of a VPD page", {0x12, 1, 0x80, 0, 36, 0}, true, 5, 0x24},
      {"READ CD at the lead-out", ReadCdCdb(2700 + kSessionGapSectors + 900, 1), true, 5, 0x21},
      {"READ CD-DA across the lead-out", ReadCddaCdb(2700 + kSessionGapSectors + 899, 2), true, 5, 0x21},
      {"READ CD-DA of 2^32-1 sectors", ReadCddaCdb(0, 0xFFFFFFFF), true, 5, 0x21},
      {"READ CD before LBA 0", ReadCdCdb(0xFFFFFF6A, 1), true, 5, 0x21},
      {"READ CD of the data track", ReadCdCdb(2700 + kSessionGapSectors, 1), true, 5, 0x64},
      {"READ CD-DA into the data track", ReadCddaCdb(2700 + kSessionGapSectors - 1, 2), true, 5, 0x64},
      {"READ TOC without a disc", ReadTocCdb(true, 1, 804), false, 2, 0x3A},
      {"READ CD without a disc", ReadCdCdb(0, 1), false, 2, 0x3A},
      {"READ CD-DA without a disc", ReadCddaCdb(0, 1), false, 2, 0x3A},
      {"TEST UNIT READY without a disc", {0, 0, 0, 0, 0, 0}, false, 2, 0x3A},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QuietDrive drive;
    if (c.disc) drive.InsertDisc(EnhancedTestDisc());
    ScsiOutcome outcome = Send(drive, c.cdb);
    // A check condition is a command that reached the drive and was answered, so there is no Win32
    // error. The reason is in the sense data alone, while ASPI reports its general error.
    EXPECT_EQ(outcome.win32_error, 0u);
    EXPECT_EQ(outcome.status, kScsiCheckCondition);
    EXPECT_EQ(outcome.aspi_status, aspi_code::kError);
    // 0x70 is fixed-format sense for the current command; byte 7 says that 10 more bytes follow
    // the first eight.
    EXPECT_EQ(outcome.sense[0], 0x70);
    EXPECT_EQ(outcome.sense[7], 10);
    EXPECT_EQ(outcome.SenseKey(), c.key);
    EXPECT_EQ(outcome.Asc(), c.asc);
    EXPECT_EQ(outcome.Ascq(), 0);
    EXPECT_EQ(outcome.transferred, 0u);
  }
}

TEST(VirtualDriveCommands, BadRequestsFailBoundedAndWriteNothing) {
  QuietDrive drive;
  drive.InsertDisc(MakeAudioDisc({100}));
  std::vector<uint8_t> guard(3 * kSectorBytes, 0xEE);
  std::vector<uint8_t> read3 = ReadCdCdb(0, 3);

  // Buffer one byte short of the transfer, no buffer, or the wrong direction.
  ScsiOutcome small = drive.Execute(read3.data(), 12, guard.data(), 3 * kSectorBytes - 1);
  // The length claims enough room but the pointer is null, which must be caught before a byte is
  // written.
  ScsiOutcome none = drive.Execute(read3.data(), 12, nullptr, 3 * kSectorBytes);
  ScsiOutcome out = drive.Execute(read3.data(), 12, guard.data(), 3 * kSectorBytes, DataIn::No);
  std::vector<uint8_t> toc = ReadTocCdb(true, 1, 804);
  // The answer for one track is 4 + 2 * 8 = 20 bytes, within the allocation length but not within
  // the 11 offered. The READ TOC fails whole; it is not trimmed to the buffer.
  ScsiOutcome toc_small = drive.Execute(toc.data(), 10, guard.data(), 11);
  for (const ScsiOutcome& outcome : {small, none, out, toc_small}) {
    EXPECT_TRUE(outcome.data_overrun);
    EXPECT_EQ(outcome.win32_error, drive_error::kInvalidParameter);
    EXPECT_EQ(outcome.aspi_status, aspi_code::kInvalidSrb);
    EXPECT_EQ(outcome.transferred, 0u);
  }
  // The four failed requests shared this buffer, so one comparison shows that none of them wrote
  // into it.
  EXPECT_EQ(guard, std::vector<uint8_t>(3 * kSectorBytes, 0xEE));

  // CDBs that no transport could carry, or too short for their opcode.
  for (unsigned length : {0u, 17u, 11u}) {
    // 0 and 17 lie outside the 1 to 16 bytes a CDB can have; 11 is one short for READ CD, which
    // needs 12.
    SCOPED_TRACE(length);
    std::vector<uint8_t> long_cdb = read3;
    // Grown to 17 bytes so that the longest length passed below still lies inside the vector.
    long_cdb.resize(17);
    ScsiOutcome outcome = drive.Execute(long_cdb.data(), length, guard.data(), 3 * kSectorBytes);
    EXPECT_EQ(outcome.win32_error, drive_error::kInvalidParameter);
    EXPECT_EQ(outcome.aspi_status, aspi_code::kInvalidSrb);
  }
  EXPECT_EQ(drive.Execute(nullptr, 12, nullptr, 0).win32_error, drive_error::kInvalidParameter);

  // Zero sectors is a good read of nothing.
  ScsiOutcome empty = drive.Execute(ReadCddaCdb(5, 0).data(), 12, nullptr, 0);
  // With no bytes to transfer, a null buffer of length 0 is acceptable.
  EXPECT_TRUE(empty.Good());
  EXPECT_EQ(empty.transferred, 0u);
}

// ---- IOCTLs ----

TEST(VirtualDriveIoctls, TocMatchesReadToc) {
  QuietDrive drive;
  drive.InsertDisc(EnhancedTestDisc());
  TDiscTOC from_ioctl;
  // Both buffers start with the same filler, so the comparison of 804 bytes covers the 92 bytes of
  // answer and also shows that the two paths leave the same tail untouched.
  std::memset(&from_ioctl, 0xEE, sizeof from_ioctl);
  ScsiOutcome outcome = drive.ReadTocIoctl(from_ioctl);
  ASSERT_TRUE(outcome.Good());
  EXPECT_EQ(outcome.transferred, 4u + 8 * 11);
  std::vector<uint8_t> data(804, 0xEE);
  Send(drive, ReadTocCdb(true, 1, 804), data);
  EXPECT_EQ(std::memcmp(&from_ioctl, data.data(), 804), 0);

  drive.EjectDisc();
  EXPECT_EQ(drive.ReadTocIoctl(from_ioctl).win32_error, drive_error::kNotReady);
}

TEST(VirtualDriveIoctls, RawReadAndItsErrors) {
  QuietDrive drive;
  drive.InsertDisc(EnhancedTestDisc());
  std::vector<uint8_t> data(4 * kSectorBytes);
  // The ioctl's offset counts 2048 bytes per sector even though 2352 come back for each: LBA 1000
  // is offset 2048000.
  ScsiOutcome good = drive.RawReadIoctl(1000ull * 2048, 4, kTrackModeCdda, data.data(), 4 * kSectorBytes);
  ASSERT_TRUE(good.Good());
  EXPECT_EQ(good.transferred, 4 * kSectorBytes);
  EXPECT_EQ(CheckSectorStream(data.data(), data.size(), 1000), "");
  // The log keeps the offset as it was given next to the LBA worked out from it.
  EXPECT_EQ(drive.Log().back().disk_offset, 1000ull * 2048);
  EXPECT_EQ(drive.Log().back().lba, 1000u);

  const uint32_t data_track = 2700 + kSessionGapSectors;
  const uint32_t leadout = data_track + 900;
  struct Case {
    const char* what;
    uint64_t offset;
    uint32_t count, mode, out_len;
    uint32_t error;
  };
  // A request outside the disc is an invalid parameter, a data track an invalid function, and a
  // short buffer has its own code. The huge offset is 2^48, which is LBA 2^37: cut to 32 bits it
  // would become 0 and read the first sector.
  const Case cases[] = {
      {"offset inside a 2048-byte unit", 1000ull * 2048 + 1, 1, kTrackModeCdda, kSectorBytes,
       drive_error::kInvalidParameter},
      {"yellow-book mode 2", 0, 1, 0, kSectorBytes, drive_error::kInvalidParameter},
      {"no sectors", 0, 0, kTrackModeCdda, kSectorBytes, drive_error::kInvalidParameter},
      {"across the lead-out", uint64_t{leadout - 1} * 2048, 2, kTrackModeCdda, 2 * kSectorBytes,
       drive_error::kInvalidParameter},
      {"offset past 32 bits of LBA", 0x1000000000000ull, 1, kTrackModeCdda, kSectorBytes,
       drive_error::kInvalidParameter},
      {"data track", uint64_t{data_track} * 2048, 1, kTrackModeCdda, kSectorBytes, drive_error::kInvalidFunction},
      {"buffer too small", 0, 2, kTrackModeCdda, 2 * kSectorBytes - 1, drive_error::kInsufficientBuffer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> guard(2 * kSectorBytes, 0xEE);
    ScsiOutcome outcome = drive.RawReadIoctl(c.offset, c.count, c.mode, guard.data(), c.out_len);
    EXPECT_EQ(outcome.win32_error, c.error);
    EXPECT_EQ(outcome.transferred, 0u);
    // A refused read leaves the caller's buffer as it was.
    EXPECT_EQ(guard, std::vector<uint8_t>(2 * kSectorBytes, 0xEE));
  }
  drive.EjectDisc();
  EXPECT_EQ(drive.RawReadIoctl(0, 1, kTrackModeCdda, data.data(), kSectorBytes).win32_error,
            drive_error::kNotReady);
  uint32_t serial = 7;
  EXPECT_EQ(drive.QueryVolume(serial).win32_error, drive_error::kNotReady);
  // On failure the output keeps the caller's value, so the error code has to be checked before the
  // serial is used.
  EXPECT_EQ(serial, 7u);
}

// ---- counters and log ----

TEST(VirtualDriveCounts, EveryRequestIsCountedByKind) {
  QuietDrive drive;
  // The serial is 0 on purpose, to be told apart below from a query that failed.
  drive.InsertDisc(MakeAudioDisc({100}, 0));
  Send(drive, ReadTocCdb(true, 1, 804));
  Send(drive, kSetSpeedCdb);
  Send(drive, ReadCdCdb(0, 1));
  Send(drive, ReadCdCdb(0, 1, 0xF8));  // rejected, still a READ CD
  Send(drive, ReadCddaCdb(0, 1));
  Send(drive, kInquiryCdb);
  // TEST UNIT READY and the MODE SENSE after it have no counter of their own and fall under other.
  Send(drive, {0, 0, 0, 0, 0, 0});
  Send(drive, {0x5A, 0, 0x2A, 0, 0, 0, 0, 0, 0xFF, 0});
  TDiscTOC toc;
  drive.ReadTocIoctl(toc);
  std::vector<uint8_t> data(kSectorBytes);
  drive.RawReadIoctl(0, 1, kTrackModeCdda, data.data(), kSectorBytes);
  uint32_t serial = 99;
  EXPECT_TRUE(drive.QueryVolume(serial).Good());
  EXPECT_EQ(serial, 0u);  // a zero serial is a serial

  RequestCounts counts = drive.Counts();
  EXPECT_EQ(counts.read_toc, 1u);
  EXPECT_EQ(counts.set_speed, 1u);
  EXPECT_EQ(counts.read_cd, 2u);
  EXPECT_EQ(counts.read_cdda, 1u);
  EXPECT_EQ(counts.inquiry, 1u);
  EXPECT_EQ(counts.other, 2u);
  EXPECT_EQ(counts.toc_ioctl, 1u);
  EXPECT_EQ(counts.raw_read_ioctl, 1u);
  EXPECT_EQ(counts.volume_query, 1u);
  // Eight SCSI commands and three requests through the class driver.
  EXPECT_EQ(counts.Total(), 11u);
  // Two READ CD, one READ CD-DA and one raw read. The refused READ CD counts too.
  EXPECT_EQ(counts.Reads(), 4u);
  EXPECT_EQ(counts.Of(RequestKind::ReadCd), 2u);

  std::vector<RequestRecord> log = drive.Log();
  // The log is in order of arrival, so the indexes below follow the calls above: 0 is READ TOC, 1
  // the speed, 2 and 3 the two READ CDs.
  ASSERT_EQ(log.size(), 11u);
  EXPECT_EQ(log[2].kind, RequestKind::ReadCd);
  EXPECT_EQ(log[3].cdb[9], 0xF8);
  EXPECT_EQ(log[3].outcome.Asc(), 0x24);
  // data_length is the size of the buffer offered, eight sectors from the short form of Send, not
  // the single sector transferred.
  EXPECT_EQ(log[4].data_length, 8 * kSectorBytes);

  // Clears the log and the remembered speed along with the counters, which gives a test a fresh
  // start without a new drive.
  drive.ResetCounts();
  EXPECT_EQ(drive.Counts().Total(), 0u);
  EXPECT_TRUE(drive.Log().empty());
  EXPECT_FALSE(drive.LastReadSpeed());
}

TEST(VirtualDriveCounts, LogKeepsTheLatestRequests) {
  QuietDrive drive;
  drive.InsertDisc(MakeAudioDisc({10000}));
  std::vector<uint8_t> data(kSectorBytes);
  // Ten requests more than the log holds. The oldest ten are dropped, so its first entry is LBA
  // 10, while the counter goes on past the limit.
  for (uint32_t lba = 0; lba < VirtualDrive::kLogLimit + 10; ++lba) Send(drive, ReadCddaCdb(lba, 1), data);
  std::vector<RequestRecord> log = drive.Log();
  ASSERT_EQ(log.size(), VirtualDrive::kLogLimit);
  EXPECT_EQ(log.front().lba, 10u);
  EXPECT_EQ(drive.Counts().read_cdda, VirtualDrive::kLogLimit + 10);
}

// ---- faults ----

TEST(VirtualDriveFaults, FailuresFireOnTheirRequestAndAreUsedUp) {
  QuietDrive drive;
  drive.InsertDisc(MakeAudioDisc({1000}));
  // Counts matching requests: the first READ CD passes, the second times out, and the fault is
  // then gone. The three faults each match a different kind, so they do not disturb one another.
  drive.AddFault(Fault::Transport(RequestKind::ReadCd, drive_error::kSemTimeout).Nth(2));
  drive.AddFault(Fault::Sense(RequestKind::ReadCdda, 3, 0x11, 0x05).Repeating());
  drive.AddFault(Fault::Aspi(RequestKind::Inquiry, aspi_code::kNoDevice));
  EXPECT_EQ(drive.FaultCount(), 3u);

  EXPECT_TRUE(Send(drive, ReadCdCdb(0, 1)).Good());
  ScsiOutcome timed_out = Send(drive, ReadCdCdb(0, 1));
  EXPECT_EQ(timed_out.win32_error, drive_error::kSemTimeout);
  // A transport error has to be visible to both kinds of caller, so the Win32 code comes with a
  // matching ASPI status.
  EXPECT_EQ(timed_out.aspi_status, aspi_code::kAborted);
  EXPECT_TRUE(Send(drive, ReadCdCdb(0, 1)).Good());

  for (int i = 0; i < 3; ++i) {
    ScsiOutcome medium = Send(drive, ReadCddaCdb(0, 1));
    EXPECT_EQ(medium.status, kScsiCheckCondition);
    EXPECT_EQ(medium.aspi_status, aspi_code::kError);
    EXPECT_EQ(medium.SenseKey(), 3);
    EXPECT_EQ(medium.Asc(), 0x11);
    EXPECT_EQ(medium.Ascq(), 0x05);
  }
  ScsiOutcome no_device = Send(drive, kInquiryCdb);
  EXPECT_EQ(no_device.aspi_status, aspi_code::kNoDevice);
  // The fault was written as an ASPI status; a caller that looks at the Win32 side sees a general
  // device error.
  EXPECT_EQ(no_device.win32_error, drive_error::kIoDevice);
  EXPECT_TRUE(Send(drive, kInquiryCdb).Good());
  EXPECT_EQ(drive.FaultCount(), 1u);  // the repeating one stays

  drive.ClearFaults();
  EXPECT_TRUE(Send(drive, ReadCddaCdb(0, 1)).Good());
}

TEST(VirtualDriveFaults, MatchByLbaAndAddUpLatency) {
  QuietDrive drive;
  drive.InsertDisc(MakeAudioDisc({1000}));
  // Fires on a request whose sector range covers LBA 500, whatever its kind.
  drive.AddFault(Fault::Sense(RequestKind::Any, 3, 0x11, 0).At(500));
  drive.AddFault(Fault::Delay(RequestKind::ReadCd, 5000).Repeating());
  drive.AddFault(Fault::Delay(RequestKind::Any, 20));

  std::vector<uint8_t> data(8 * kSectorBytes);
  ScsiOutcome before = Send(drive, ReadCdCdb(492, 8), data);  // 492..499: not the faulty sector
  EXPECT_TRUE(before.Good());
  // Both delays match the first read and add up: 5000 + 20. The one-shot delay is then used up,
  // which leaves 5000 for the next read.
  EXPECT_EQ(before.latency_ms, 5020u);
  EXPECT_EQ(CheckSectorStream(data.data(), 8 * kSectorBytes, 492), "");
  // Sectors 498 to 501 include the faulty one, so the whole read fails, and the delay is still
  // reported.
  ScsiOutcome covering = Send(drive, ReadCdCdb(498, 4), data);
  EXPECT_EQ(covering.SenseKey(), 3);
  EXPECT_EQ(covering.latency_ms, 5000u);
  EXPECT_TRUE(Send(drive, ReadCdCdb(500, 1), data).Good());
  // READ CD-DA does not match the remaining READ CD delay, so there is no latency.
  EXPECT_EQ(Send(drive, ReadCddaCdb(500, 1), data).latency_ms, 0u);
}

TEST(VirtualDriveFaults, IoctlsTurnSenseIntoWin32Errors) {
  QuietDrive drive;
  drive.InsertDisc(MakeAudioDisc({1000}));
  drive.AddFault(Fault::Sense(RequestKind::TocIoctl, 2, 0x04, 0x01));
  drive.AddFault(Fault::Sense(RequestKind::RawReadIoctl, 3, 0x11, 0));
  // The count includes the read that the fault before it fails. The first raw read gives kCrc, the
  // second kMediaChanged and the third succeeds.
  drive.AddFault(Fault::Sense(RequestKind::RawReadIoctl, 6, 0x28, 0).Nth(2));
  TDiscTOC toc;
  // An ioctl's caller gets no sense data, so the sense key decides the error code: 2 is not ready,
  // 3 a read error, 6 a changed medium.
  EXPECT_EQ(drive.ReadTocIoctl(toc).win32_error, drive_error::kNotReady);
  std::vector<uint8_t> data(kSectorBytes);
  EXPECT_EQ(drive.RawReadIoctl(0, 1, kTrackModeCdda, data.data(), kSectorBytes).win32_error, drive_error::kCrc);
  EXPECT_EQ(drive.RawReadIoctl(0, 1, kTrackModeCdda, data.data(), kSectorBytes).win32_error,
            drive_error::kMediaChanged);
  EXPECT_TRUE(drive.RawReadIoctl(0, 1, kTrackModeCdda, data.data(), kSectorBytes).Good());
}

TEST(VirtualDriveFaults, DiscRemovedOrChangedFromTheNthRequest) {
  QuietDrive drive;
  drive.InsertDisc(MakeAudioDisc({1000}, 0x1111));
  drive.AddFault(Fault::ChangeSerial(RequestKind::VolumeQuery, 2, 0x2222));
  uint32_t serial = 0;
  drive.QueryVolume(serial);
  EXPECT_EQ(serial, 0x1111u);
  drive.QueryVolume(serial);
  // The change takes effect before the request that triggers it is answered, so this second query
  // already returns the new serial.
  EXPECT_EQ(serial, 0x2222u);
  // The fault touched the serial alone; the disc's layout is still the first one.
  EXPECT_EQ(drive.Disc()->leadout_lba, 1000u);

  drive.AddFault(Fault::Change(RequestKind::ReadToc, 1, MakeAudioDisc({10, 20}, 0x3333)));
  std::vector<uint8_t> data(804);
  Send(drive, ReadTocCdb(true, 1, 804), data);
  // Byte 3 of the answer is the last track number: this READ TOC already describes the new
  // two-track disc.
  EXPECT_EQ(data[3], 2);
  EXPECT_EQ(drive.VolumeSerial(), 0x3333u);

  drive.AddFault(Fault::Remove(RequestKind::ReadCdda, 3));
  EXPECT_TRUE(Send(drive, ReadCddaCdb(0, 1)).Good());
  EXPECT_TRUE(Send(drive, ReadCddaCdb(1, 1)).Good());
  // The third READ CD-DA finds the drive empty and answers like a drive that had no disc to begin
  // with: key 2, code 0x3A.
  ScsiOutcome gone = Send(drive, ReadCddaCdb(2, 1));
  EXPECT_EQ(gone.SenseKey(), 2);
  EXPECT_EQ(gone.Asc(), 0x3A);
  EXPECT_FALSE(drive.HasDisc());
  EXPECT_EQ(drive.VolumeSerial(), 0u);
}

TEST(VirtualDriveFaults, TheFirstFailureDecides) {
  QuietDrive drive;
  drive.InsertDisc(MakeAudioDisc({1000}));
  drive.AddFault(Fault::Delay(RequestKind::Any, 7));
  drive.AddFault(Fault::Sense(RequestKind::ReadCd, 4, 0x44, 0));
  drive.AddFault(Fault::Transport(RequestKind::ReadCd, drive_error::kIoDevice));
  ScsiOutcome outcome = Send(drive, ReadCdCdb(0, 1));
  // Both failures match this READ CD and the one added first gives the answer, so no Win32 error
  // shows. The later one is used up all the same and cannot fail the next command, and the delay
  // still counts.
  EXPECT_EQ(outcome.status, kScsiCheckCondition);
  EXPECT_EQ(outcome.SenseKey(), 4);
  EXPECT_EQ(outcome.win32_error, 0u);
  EXPECT_EQ(outcome.latency_ms, 7u);
  EXPECT_EQ(drive.FaultCount(), 0u);  // all three fired on the one request
}

// ---- threads ----

// ---- unit attention ----

bool IsUnitAttention(const ScsiOutcome& outcome, uint8_t asc) {
  // Sense key 6 with the given additional code: 0x28 for a changed medium, 0x29 after power on or
  // reset.
  return outcome.status == kScsiCheckCondition && outcome.aspi_status == aspi_code::kError &&
         outcome.SenseKey() == 6 && outcome.Asc() == asc && outcome.Ascq() == 0;
}

TEST(VirtualDriveUnitAttention, ReportedOnceByTheNextCommandAfterEachChange) {
  VirtualDrive drive;  // raises it unless told otherwise
  drive.InsertDisc(MakeAudioDisc({1000}, 0x1111));
  // INQUIRY, the class driver's ioctls and volume queries pass it by.
  std::vector<uint8_t> data(8 * kSectorBytes);
  EXPECT_TRUE(Send(drive, kInquiryCdb, data).Good());
  TDiscTOC toc;
  EXPECT_TRUE(drive.ReadTocIoctl(toc).Good());
  EXPECT_TRUE(drive.RawReadIoctl(0, 1, kTrackModeCdda, data.data(), kSectorBytes).Good());
  uint32_t serial = 0;
  EXPECT_TRUE(drive.QueryVolume(serial).Good());
  // The insertion is still waiting to be reported, although the four requests above succeeded.
  EXPECT_TRUE(drive.UnitAttentionPending());

  ScsiOutcome first = Send(drive, ReadCdCdb(0, 1), data);
  EXPECT_TRUE(IsUnitAttention(first, 0x28));
  // The command that reports the condition does no work of its own, so the caller has to send it
  // again to get the data.
  EXPECT_EQ(first.transferred, 0u);
  EXPECT_TRUE(Send(drive, ReadCdCdb(0, 1), data).Good());
  EXPECT_EQ(CheckSectorStream(data.data(), kSectorBytes, 0), "");

  // Each change raises it again, whatever command comes next.
  struct Change {
    const char* name;
    // Brings the change about; the lambdas work on this test's drive and serial by reference, so
    // the cases build on each other in order.
    std::function<void()> make;
    std::vector<uint8_t> cdb;
    uint8_t asc;
  } changes[] = {
      {"disc inserted", [&] { drive.InsertDisc(MakeAudioDisc({500}, 0x2222)); }, ReadTocCdb(true, 1, 804), 0x28},
      {"serial fault",
       [&] {
         // The fault needs a volume query to fire. The query itself passes the condition by, so it
         // is left for the SET CD SPEED that follows.
         drive.AddFault(Fault::ChangeSerial(RequestKind::VolumeQuery, 1, 0x3333));
         drive.QueryVolume(serial);
       },
       kSetSpeedCdb, 0x28},
      {"disc changed by a fault on this command",
       [&] { drive.AddFault(Fault::Change(RequestKind::ReadCdda, 1, MakeAudioDisc({700}, 0x4444))); },
       ReadCddaCdb(0, 1), 0x28},
      {"power on", [&] { drive.PowerOnReset(); }, ReadCdCdb(0, 1), 0x29},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    c.make();
    // In the third case the fault fires on this very READ CD-DA: the disc changes first and the
    // same command then reports it. In each case the second sending must succeed.
    EXPECT_TRUE(IsUnitAttention(Send(drive, c.cdb, data), c.asc));
    EXPECT_TRUE(Send(drive, c.cdb, data).Good());
  }

  // A scripted failure decides its command and leaves the condition pending.
  drive.PowerOnReset();
  drive.AddFault(Fault::Transport(RequestKind::ReadCd, drive_error::kIoDevice));
  // The transport error comes first because the command did not reach the point of reporting. The
  // reset is therefore still pending for the next READ CD.
  EXPECT_EQ(Send(drive, ReadCdCdb(0, 1), data).win32_error, drive_error::kIoDevice);
  EXPECT_TRUE(IsUnitAttention(Send(drive, ReadCdCdb(0, 1), data), 0x29));
  EXPECT_EQ(drive.Counts().read_cd, 6u) << "a command that reports it is a request like any other";
}

TEST(VirtualDriveUnitAttention, AQuietDriveNeverRaisesIt) {
  QuietDrive drive;
  drive.SetRaisesUnitAttention(true);
  // Raises a condition while raising is switched on, so that there is one to drop. The insertion
  // and the reset after the switch must leave none.
  drive.InsertDisc(MakeAudioDisc({1000}));
  drive.SetRaisesUnitAttention(false);  // drops the pending one too
  drive.InsertDisc(MakeAudioDisc({500}));
  drive.PowerOnReset();
  EXPECT_FALSE(drive.UnitAttentionPending());
  EXPECT_TRUE(Send(drive, ReadCdCdb(0, 1)).Good());
}

TEST(VirtualDriveThreads, ConcurrentCallersSeeWholeSectors) {
  QuietDrive drive;
  drive.InsertDisc(MakeAudioDisc({20000}));
  constexpr int kReads = 400;
  auto reader = [&](uint32_t first) {
    std::vector<uint8_t> data(4 * kSectorBytes);
    for (int i = 0; i < kReads; ++i) {
      // Each thread reads 400 blocks of 4 sectors, 1600 in a row, from LBA 0 or 10000. The ranges
      // do not meet and stay within the disc, so a sector from the other thread's read would show
      // as a wrong LBA.
      uint32_t lba = first + static_cast<uint32_t>(i) * 4;
      ScsiOutcome outcome = Send(drive, ReadCdCdb(lba, 4), data);
      if (outcome.Good()) EXPECT_EQ(CheckSectorStream(data.data(), data.size(), lba), "");
    }
  };
  std::thread a(reader, 0), b(reader, 10000);
  // Meanwhile this thread changes the fault list and copies the counters, state that the readers'
  // requests use at the same time. The added delays alter latency but not data.
  for (int i = 0; i < kReads; ++i) {
    uint32_t serial;
    drive.QueryVolume(serial);
    drive.AddFault(Fault::Delay(RequestKind::ReadCd, 1));
    drive.Counts();
  }
  a.join();
  b.join();
  // Read after both joins, when the totals are final: 800 reads and 400 queries, with none lost to
  // a race.
  RequestCounts counts = drive.Counts();
  EXPECT_EQ(counts.read_cd, 2u * kReads);
  EXPECT_EQ(counts.volume_query, static_cast<uint32_t>(kReads));
}

// ---- CUE/BIN images ----

class CueImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directory name includes the test's name, so tests of one run do not share files.
    dir_ = std::filesystem::temp_directory_path() /
           ("vantrel-cue-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  void WriteFile(const std::string& name, const std::string& content) const {
    // Binary mode keeps line ends and non-ASCII bytes as given. The temporary stream closes at the
    // end of the statement, so the file is complete before a loader opens it.
    std::ofstream(Path(name), std::ios::binary) << content;
  }

  std::filesystem::path dir_;
};

TEST(CueSheet, ParsesTheSimpleForm) {
  // One sheet with a byte-order mark, CRLF and LF line ends, lower-case keywords, an unquoted
  // title and indentation, all of which the parser must accept.
  const char* text =
      "\xEF\xBB\xBFREM GENRE Test\r\n"
      "PERFORMER \"Someone\"\r\n"
      "TITLE Plain words\r\n"
      "FILE \"My Disc.bin\" BINARY\r\n"
      "  TRACK 01 AUDIO\r\n"
      "    TITLE \"One\"\r\n"
      "    FLAGS DCP PRE\r\n"
      "    INDEX 01 00:00:00\r\n"
      "  track 02 audio\n"
      "    INDEX 00 00:10:00\n"
      "    INDEX 01 00:12:74\n"
      "  TRACK 03 MODE1/2352\n"
      "    INDEX 01 100:00:00\n";
  CueSheet sheet;
  std::string error;
  ASSERT_TRUE(ParseCueSheet(text, sheet, error)) << error;
  EXPECT_EQ(sheet.bin_file, "My Disc.bin");
  EXPECT_EQ(sheet.performer, "Someone");
  EXPECT_EQ(sheet.title, "Plain words");
  EXPECT_EQ(sheet.cd_text_file, "");
  ASSERT_EQ(sheet.tracks.size(), 3u);
  EXPECT_EQ(sheet.tracks[0].control, kControlCopyPermitted | kControlPreEmphasis);
  EXPECT_EQ(sheet.tracks[0].title, "One");
  EXPECT_EQ(sheet.tracks[1].title, "");
  // 00:12:74 is 12 * 75 + 74 = 974. Sheet times count from the start of the BIN, without the 150
  // frames, and INDEX 00 does not move the track's start.
  EXPECT_EQ(sheet.tracks[1].index01_lba, 12u * 75 + 74);
  EXPECT_TRUE(sheet.tracks[1].audio);
  EXPECT_FALSE(sheet.tracks[2].audio);
  EXPECT_EQ(sheet.tracks[2].control, kControlDataTrack);
  // Minutes may have three digits here. Whether the disc fits on a CD is judged when the image is
  // loaded.
  EXPECT_EQ(sheet.tracks[2].index01_lba, 100u * 4500);
}

TEST(CueSheet, RefusesWhatItCannotServe) {
  const std::string file = "FILE \"a.bin\" BINARY\n";
  const std::string track1 = "TRACK 01 AUDIO\nINDEX 01 00:00:00\n";
  struct Case {
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {"", "the sheet is empty"},
      {file, "end of sheet: no TRACK"},
      {"TRACK 01 AUDIO\n", "line 1: TRACK before FILE"},
      {"FILE \"a.wav\" WAVE\n", "line 1: FILE must be \"name\" BINARY"},
      {"FILE \"a.bin BINARY\n", "line 1: unterminated quote"},
      {file + file, "line 2: only one FILE is supported"},
      {file + "TRACK 00 AUDIO\n", "line 2: tracks must be numbered on from the first, which is 1 or more"},
      {file + track1 + "TRACK 03 AUDIO\n", "line 4: tracks must be numbered on from the first, which is 1 or more"},
      {file + "TRACK 01 AUDIO\nINDEX 00 00:02:00\nINDEX 01 00:01:00\n", "line 4: INDEX 01 comes before INDEX 00"},
      {"REM SESSION 03\n" + file + track1, "line 1: only sessions 01 and 02 are supported"},
      {file + "TRACK 01 MODE2/2352\n", "line 2: track type MODE2/2352 is not supported"},
      {file + "TRACK 01 AUDIO\nTRACK 02 AUDIO\n", "line 3: track 1 has no INDEX 01"},
      {file + "TRACK 01 AUDIO\nINDEX 00 00:00:00\n", "end of sheet: track 1 has no INDEX 01"},
      {file + "TRACK 01 AUDIO\nINDEX 01 00:60:00\n", "line 3: INDEX must be nn mm:ss:ff"},
      {file + "TRACK 01 AUDIO\nINDEX 01 00:00:75\n", "line 3: INDEX must be nn mm:ss:ff"},
      {file + "TRACK 01 AUDIO\nINDEX 01 0:0:0\n", "line 3: INDEX must be nn mm:ss:ff"},
      {file + track1 + "INDEX 01 00:01:00\n", "line 4: second INDEX 01"},
      {file + track1 + "TRACK 02 AUDIO\nINDEX 01 00:00:00\n",
       "line 5: INDEX 01 does not come after the previous track's"},
      {file + "TRACK 01 AUDIO\nFLAGS FAST\n", "line 3: unknown flag FAST"},
      {file + "TRACK 01 AUDIO\nPREGAP 00:02:00\n", "line 3: PREGAP is not supported (gaps must be in the BIN)"},
      {file + track1 + "BOGUS 1\n", "line 4: unknown command BOGUS"},
      {"CDTEXTFILE a.cdt b.cdt\n" + file + track1, "line 1: CDTEXTFILE must be \"name\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CueSheet sheet;
    std::string error;
    EXPECT_FALSE(ParseCueSheet(c.text, sheet, error));
    // Messages count lines from 1. Faults that show only once the sheet is over say "end of sheet"
    // instead of a line.
    EXPECT_EQ(error, c.error);
  }
}

// What sheets of real discs carry: a first track other than 1, audio before
// track 1, an enhanced CD's data session, and a disc too long for a CD.
TEST_F(CueImageTest, ImagesOfRealDiscs) {
  std::string error;
  // Writes a BIN of 225 sectors; the sheets below are written by hand and share it.
  ASSERT_TRUE(WriteCueImage(MakeAudioDisc({75, 75, 75}), dir_.string(), "disc", error)) << error;
  const std::string file = "FILE \"disc.bin\" BINARY\n";

  WriteFile("from2.cue", file + "TRACK 02 AUDIO\nINDEX 01 00:00:00\nTRACK 03 AUDIO\nINDEX 01 00:01:00\n");
  DiscModel disc;
  ASSERT_TRUE(LoadCueImage(Path("from2.cue"), disc, error)) << error;
  EXPECT_EQ(disc.first_track, 2u);
  TDiscTOC toc;
  // Track 1 lies before the first track, so the whole table is returned: tracks 2 and 3 and the
  // lead-out.
  ASSERT_EQ(BuildTocResponse(disc, true, 1, toc), 4u + 8 * 3);
  EXPECT_EQ(toc.FirstTrack, 2);
  EXPECT_EQ(toc.LastTrack, 3);
  EXPECT_EQ(toc.TrackData[0].TrackNumber, 2);
  EXPECT_EQ(toc.TrackData[1].TrackNumber, 3);
  EXPECT_EQ(toc.TrackData[2].TrackNumber, kLeadOutTrackNumber);
  ASSERT_EQ(BuildTocResponse(disc, true, 3, toc), 4u + 8 * 2);
  EXPECT_EQ(toc.TrackData[0].TrackNumber, 3);
  // Writing the sheet back must keep the numbers from 2 and not start again at 1.
  EXPECT_EQ(CueSheetText(disc, "disc.bin").find("TRACK 01"), std::string::npos);

  WriteFile("hidden.cue", file + "TRACK 01 AUDIO\nINDEX 00 00:00:00\nINDEX 01 00:01:00\n"
                                 "TRACK 02 AUDIO\nINDEX 01 00:02:00\n");
  ASSERT_TRUE(LoadCueImage(Path("hidden.cue"), disc, error)) << error;
  // The track starts at INDEX 01, sector 75. The sectors from INDEX 00 on stay in front of it as a
  // pregap.
  EXPECT_EQ(disc.tracks[0].start_lba, 75u);
  EXPECT_EQ(disc.tracks[1].start_lba, 150u);

  // The BIN holds the data track right after the audio; on the disc it
  // starts 11400 sectors after the audio's end, with or without a pregap.
  struct Enhanced {
    const char* data_track;
    uint32_t leadout;  // the BIN's 225 sectors, the data track's ones moved with it
  } enhanced[] = {{"INDEX 01 00:02:00\n", 225 + kSessionGapSectors},
                  {"INDEX 00 00:02:00\nINDEX 01 00:02:20\n", 225 + kSessionGapSectors - 20}};
  for (const Enhanced& c : enhanced) {
    SCOPED_TRACE(c.data_track);
    WriteFile("enhanced.cue", file + "TRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:01:00\n"
                                     "REM SESSION 02\nTRACK 03 MODE1/2352\n" + c.data_track);
    ASSERT_TRUE(LoadCueImage(Path("enhanced.cue"), disc, error)) << error;
    EXPECT_EQ(disc.tracks[1].start_lba, 75u);
    EXPECT_EQ(disc.tracks[2].start_lba, 150u + kSessionGapSectors);
    // The shift is whatever brings INDEX 01 to 150 + 11400. From BIN sector 150 that is 11400,
    // from sector 170 it is 11380, and the lead-out moves by the same amount.
    EXPECT_EQ(disc.leadout_lba, c.leadout);
    EXPECT_TRUE(disc.tracks[2].IsData());
  }

  // Longer than 99:59:74: the lead-out could not be addressed.
  std::filesystem::resize_file(Path("disc.bin"), uint64_t{100} * 4500 * kSectorBytes);
  // The BIN now has 450000 sectors. Track 2 at 99:00:00 can still be addressed, so it is the
  // lead-out alone that goes too far.
  WriteFile("long.cue", file + "TRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 99:00:00\n");
  EXPECT_FALSE(LoadCueImage(Path("long.cue"), disc, error));
  EXPECT_EQ(error, Path("long.cue") + " is not a disc a CD could hold: lead-out past 99:59:74");
}

TEST_F(CueImageTest, WrittenImageServesTheSameDisc) {
  DiscModel original = MakeAudioDisc({150, 75, 30});
  // Sectors 225 to 254 become data, so the image holds 225 sectors of audio.
  original.tracks[2].control = kControlDataTrack;
  original.tracks[0].control = kControlPreEmphasis | kControlCopyPermitted;
  std::string error;
  ASSERT_TRUE(WriteCueImage(original, dir_.string(), "demo", error)) << error;
  EXPECT_EQ(std::filesystem::file_size(Path("demo.bin")), uint64_t{original.leadout_lba} * kSectorBytes);

  DiscModel loaded;
  ASSERT_TRUE(LoadCueImage(Path("demo.cue"), loaded, error)) << error;
  // Set when the disc is served from a file and not from the computed pattern.
  ASSERT_TRUE(loaded.image);
  EXPECT_EQ(loaded.leadout_lba, original.leadout_lba);
  ASSERT_EQ(loaded.TrackCount(), 3u);
  for (unsigned i = 0; i < 3; ++i) {
    EXPECT_EQ(loaded.tracks[i].start_lba, original.tracks[i].start_lba);
    EXPECT_EQ(loaded.tracks[i].control, original.tracks[i].control);
  }
  DiscModel again;
  ASSERT_TRUE(LoadCueImage(Path("demo.cue"), again, error));
  // Two loads of the same sheet must agree on the serial, or one disc would look like two.
  EXPECT_EQ(again.volume_serial, loaded.volume_serial);

  QuietDrive drive;
  drive.InsertDisc(loaded);
  std::vector<uint8_t> data(225 * kSectorBytes);
  ASSERT_TRUE(Send(drive, ReadCddaCdb(0, 225), data).Good());
  EXPECT_EQ(CheckSectorStream(data.data(), data.size(), 0), "");
  // The track type survives the round trip: sector 225 is data and an audio read of it is refused.
  EXPECT_EQ(Send(drive, ReadCdCdb(225, 1)).Asc(), 0x64);

  // The image, not the pattern, is what the drive serves.
  std::fstream bin(Path("demo.bin"), std::ios::binary | std::ios::in | std::ios::out);
  // Overwrites the first byte of sector 10 while the disc is in the drive. Closing the stream
  // flushes it, so the next read has to bring the new byte from the file.
  bin.seekp(10 * kSectorBytes);
  bin.put('\x7F');
  bin.close();
  std::vector<uint8_t> one(kSectorBytes);
  ASSERT_TRUE(Send(drive, ReadCddaCdb(10, 1), one).Good());
  EXPECT_EQ(one[0], 0x7F);
  EXPECT_NE(CheckSectorStream(one.data(), one.size(), 10), "");
}

// CD-Text as sheets carry it: a CDTEXTFILE with or without the READ TOC
// header (and with the odd trailing byte some tools write), or TITLE and
// PERFORMER lines built into packs.
TEST_F(CueImageTest, CdTextFromTheSheet) {
  std::string error;
  ASSERT_TRUE(WriteCueImage(MakeAudioDisc({75, 75}), dir_.string(), "disc", error)) << error;
  CdTextBlockNames names;
  names.titles = {"Album", "One", "Two"};
  const std::vector<uint8_t> packs = BuildCdTextPacks({names});
  const std::string sheet_tracks = "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                                   "TRACK 02 AUDIO\nINDEX 01 00:01:00\n";
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  } cases[] = {
      {"raw packs", packs},
      {"with header", WithCdTextHeader(packs)},
      {"with a trailing byte", [&] { auto p = packs; p.push_back(0); return p; }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("disc.cdt", std::string(c.file.begin(), c.file.end()));
    // The sheet also has a TITLE, which must give way to the packs from the file.
    WriteFile("file.cue", "CDTEXTFILE \"disc.cdt\"\nTITLE \"Ignored\"\n" + sheet_tracks);
    DiscModel disc;
    ASSERT_TRUE(LoadCueImage(Path("file.cue"), disc, error)) << error;
    // The three files differ in header and tail, yet each must load as the bare packs.
    EXPECT_EQ(disc.cd_text, packs);
  }

  // A TITLE before the first TRACK names the disc. The one appended at the end falls under track
  // 2, which leaves track 1 without a title.
  WriteFile("lines.cue", "TITLE \"Album\"\nPERFORMER \"Band\"\n" + sheet_tracks + "TITLE \"Two\"\n");
  DiscModel disc;
  ASSERT_TRUE(LoadCueImage(Path("lines.cue"), disc, error)) << error;
  std::vector<TCdTextBlock> blocks = DecodeCdText(disc.cd_text.data(), disc.cd_text.size());
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].Of(TCdTextField::Title, 0), "Album");
  EXPECT_EQ(blocks[0].Of(TCdTextField::Performer, 0), "Band");
  EXPECT_EQ(blocks[0].Of(TCdTextField::Title, 1), "");
  EXPECT_EQ(blocks[0].Of(TCdTextField::Title, 2), "Two");

  // disc still carries the packs of the previous load, so this also shows that loading replaces
  // them.
  ASSERT_TRUE(LoadCueImage(Path("disc.cue"), disc, error)) << error;
  EXPECT_TRUE(disc.cd_text.empty());  // a sheet without any: no CD-Text

  // A written image keeps its CD-Text in a file of its own.
  disc.cd_text = packs;
  ASSERT_TRUE(WriteCueImage(disc, dir_.string(), "again", error)) << error;
  DiscModel again;
  ASSERT_TRUE(LoadCueImage(Path("again.cue"), again, error)) << error;
  EXPECT_EQ(again.cd_text, packs);

  WriteFile("nocdt.cue", "CDTEXTFILE \"absent.cdt\"\n" + sheet_tracks);
  EXPECT_FALSE(LoadCueImage(Path("nocdt.cue"), disc, error));
  EXPECT_EQ(error, "cannot open " + Path("absent.cdt"));
  // A pack is 18 bytes, so 17 bytes hold no whole one.
  WriteFile("empty.cdt", std::string(17, '\x80'));
  WriteFile("emptycdt.cue", "CDTEXTFILE \"empty.cdt\"\n" + sheet_tracks);
  EXPECT_FALSE(LoadCueImage(Path("emptycdt.cue"), disc, error));
  EXPECT_EQ(error, Path("empty.cdt") + " holds no CD-Text packs");
}

// TITLE and PERFORMER as sheets are written today: UTF-8 with or without a
// byte-order mark, else ISO 8859-1. The disc's block holds them in ISO 8859-1
// when it can, else in MS-JIS, whose single-byte characters (ASCII, half-width
// katakana) leave the next text on a pair boundary.
TEST_F(CueImageTest, SheetTextsInTheBlockCodeThatHoldsThem) {
  std::string error;
  ASSERT_TRUE(WriteCueImage(MakeAudioDisc({75, 75}), dir_.string(), "disc", error)) << error;
  const std::string bom = "\xEF\xBB\xBF";
  const std::string bjork = "Bj\xC3\xB6rk", joga = "J\xC3\xB3ga", tokyo = "\xE6\x9D\xB1\xE4\xBA\xAC";
  const std::string katakana_ka = "\xEF\xBD\xB6", kino = "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE";
  struct Case {
    const char* what;
    std::string start, performer, title1, title2;  // sheet bytes
    // The character code expected for the block, ISO 8859-1 or MS-JIS.
    uint8_t code;
    std::string shown_performer, shown_title1, shown_title2;  // the block's bytes, NULs dropped
  } cases[] = {
      {"UTF-8 with a byte-order mark", bom, bjork, joga, "", kCdTextLatin1, "Bj\xF6rk", "J\xF3ga", ""},
      {"UTF-8", "", bjork, joga, "", kCdTextLatin1, "Bj\xF6rk", "J\xF3ga", ""},
      {"ISO 8859-1", "", "Bj\xF6rk", "J\xF3ga", "", kCdTextLatin1, "Bj\xF6rk", "J\xF3ga", ""},
      {"Japanese", "", "m-flo", katakana_ka, tokyo, kCdTextMsJis, "m-flo", "\xB6", "\x93\x8C\x8B\x9E"},
      {"Cyrillic", bom, kino, "", "", kCdTextMsJis, "\x84\x4B\x84\x79\x84\x7E\x84\x80", "", ""},
  };
  auto shown = [](std::string text) {
    // In a two-byte code the decoded text may carry NUL padding, which is dropped here so that the
    // characters alone are compared.
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    return text;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // PERFORMER stands before the first TRACK and so belongs to the disc; the two titles belong to
    // their tracks.
    WriteFile("texts.cue", c.start + "PERFORMER \"" + c.performer + "\"\nFILE \"disc.bin\" BINARY\n" +
                               "TRACK 01 AUDIO\nTITLE \"" + c.title1 + "\"\nINDEX 01 00:00:00\n" +
                               "TRACK 02 AUDIO\nTITLE \"" + c.title2 + "\"\nINDEX 01 00:01:00\n");
    DiscModel disc;
    ASSERT_TRUE(LoadCueImage(Path("texts.cue"), disc, error)) << error;
    std::vector<TCdTextBlock> blocks = DecodeCdText(disc.cd_text.data(), disc.cd_text.size());
    ASSERT_EQ(blocks.size(), 1u);
    // The first three cases must give identical bytes. In the third, 0xF6 before an r is not valid
    // UTF-8, so the text is taken as ISO 8859-1. The Cyrillic letters are not in ISO 8859-1, but
    // MS-JIS has them as two-byte characters.
    EXPECT_EQ(blocks[0].CharacterCode, c.code);
    EXPECT_EQ(shown(blocks[0].Of(TCdTextField::Performer, 0)), c.shown_performer);
    EXPECT_EQ(shown(blocks[0].Of(TCdTextField::Title, 1)), c.shown_title1);
    EXPECT_EQ(shown(blocks[0].Of(TCdTextField::Title, 2)), c.shown_title2);
  }

  // Accented Latin and Japanese on one disc: no block code has both.
  WriteFile("mixed.cue", "PERFORMER \"" + bjork + "\"\nFILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\n" +
                             "INDEX 01 00:00:00\nTRACK 02 AUDIO\nTITLE \"" + tokyo + "\"\nINDEX 01 00:01:00\n");
  DiscModel disc;
  EXPECT_FALSE(LoadCueImage(Path("mixed.cue"), disc, error));
  // The message names for each code a character it lacks and the line it came from, so the sheet's
  // author can see which text to change.
  EXPECT_EQ(error, Path("mixed.cue") +
                       ": no CD-Text character code holds every TITLE and PERFORMER: U+6771 in track 2's TITLE is not "
                   "in ISO 8859-1, U+00F6 in the disc's PERFORMER is not in MS-JIS");
}

TEST_F(CueImageTest, LoadFailuresSayWhy) {
  std::string error;
  DiscModel disc;
  EXPECT_FALSE(LoadCueImage(Path("absent.cue"), disc, error));
  EXPECT_EQ(error, "cannot open " + Path("absent.cue"));

  WriteFile("nobin.cue", "FILE \"nobin.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
  EXPECT_FALSE(LoadCueImage(Path("nobin.cue"), disc, error));
  EXPECT_EQ(error, "cannot open " + Path("nobin.bin"));

  // Two whole sectors and 100 bytes. Track 2 starts at 00:00:02, sector 2, of which the file has
  // only a part, and a part does not count.
  WriteFile("short.bin", std::string(2 * kSectorBytes + 100, '\0'));
  WriteFile("short.cue", "FILE \"short.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                         "TRACK 02 AUDIO\nINDEX 01 00:00:02\n");
  EXPECT_FALSE(LoadCueImage(Path("short.cue"), disc, error));
  EXPECT_EQ(error, Path("short.bin") + " ends before track 2 starts");

  WriteFile("bad.cue", "FILE \"short.bin\" BINARY\nTRACK 01 AUDIO\n");
  EXPECT_FALSE(LoadCueImage(Path("bad.cue"), disc, error));
  // A parser message is passed on with the sheet's path in front.
  EXPECT_EQ(error, Path("bad.cue") + ": end of sheet: track 1 has no INDEX 01");

  // The layout is checked before writing, and the problem's text becomes part of the error.
  EXPECT_FALSE(WriteCueImage(DiscModel{}, dir_.string(), "empty", error));
  EXPECT_EQ(error, "disc cannot be written as an image: no tracks");
}

}  // namespace
