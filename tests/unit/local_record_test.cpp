/*
 * Writes a disc's names as a local record into a map and reads them back, for discs whose first
 * track is 1, another number or 0. The map stands between the two calls, so its keys can be
 * checked as well as the titles that return.
 */
#include "metadata/local_record.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using Keys = std::map<std::string, std::string>;

// Key k of a record is the disc's k-th track in order; the names keep the
// titles by track number.
TEST(LocalRecord, KeysFollowTheDiscsTracksFromItsFirst) {
  struct Case {
    unsigned first_track;
    unsigned track_count;
  } cases[] = {{1, 3}, {2, 3}, {2, 99}, {0, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first_track) + " + " + std::to_string(c.track_count));
    // A first track of 0 is handled as 1, so its titles start at index 1.
    const unsigned first = c.first_track == 0 ? 1 : c.first_track;
    // For 2 + 3 the last track is 4: titles 2 to 4 take keys 0 to 2, and key 3 must be absent.
    const unsigned last = std::min(first + c.track_count - 1, kMaxDiscEntries);
    TDiscNames names;
    names.Artist = "Artist";
    for (unsigned t = first; t <= last; ++t) names.TrackTitles[t] = "Track " + std::to_string(t);
    names.TrackArtists[first] = "Guest";
    Keys keys;
    WriteLocalRecordValues(
        c.track_count, names, [&](const std::string& key, const std::string& value) { keys[key] = value; },
        c.first_track);
    EXPECT_EQ(keys["NumTracks"], std::to_string(c.track_count));
    EXPECT_EQ(keys["0"], "Guest / Track " + std::to_string(first));
    EXPECT_EQ(keys["1"], "Track " + std::to_string(first + 1));
    EXPECT_EQ(keys.count(std::to_string(last - first + 1)), 0u) << "no key past the stored tracks";

    TDiscNames read;
    ASSERT_TRUE(NamesFromLocalRecord(
        c.track_count, [&](const std::string& key) { return keys.count(key) ? keys[key] : std::string(); }, read,
        c.first_track));
    EXPECT_EQ(read.TrackTitles[first - 1], "");
    // The artist is not split off again on reading; it stays in front of the title.
    EXPECT_EQ(read.TrackTitles[first], "Guest / Track " + std::to_string(first));
    EXPECT_EQ(read.TrackTitles[last], "Track " + std::to_string(last));
  }
}

}  // namespace
