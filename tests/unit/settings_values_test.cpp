/*
 * Checks the life of the configuration values: built from the system's drives, loaded from INI
 * text, saved, compared and searched, and the path of the file that holds them. Loading and saving
 * take a reader and a writer function, so an in-memory section stands in for the INI file and
 * records the writes in order. Most load tests build the values first and then load over them,
 * because the drives in the list decide which drive keys are read. Many cases feed text that a
 * user could have typed by hand and fix what it turns into.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "config/settings_values.h"
#include "disc/locator.h"
#include "host/settings_location.h"

namespace {

// One INI section with the profile functions' rules: a written key replaces
// its value in place or is appended at the end, a null value deletes it.
struct FakeSection {
  std::vector<std::pair<std::string, std::string>> lines;
  std::vector<std::string> log;  // "key=value" or "key deleted", in call order

  // A key that is not in the section gives the caller's default text, while a key stored with an
  // empty value gives the empty text, so a test can tell the two apart. The function returned
  // holds this section's address, so the section must outlive it and stay where it is.
  ProfileReader Reader() {
    return [this](const std::string& key, const char* default_text) {
      for (auto& line : lines)
        if (line.first == key) return line.second;
      return std::string(default_text);
    };
  }
  // The call is logged before the section is touched, so deleting a key that is not there still
  // shows up in the log. Only a null value deletes; an empty string is stored as a value.
  ProfileWriter Writer() {
    return [this](const std::string& key, const char* value) {
      log.push_back(value ? key + "=" + value : key + " deleted");
      for (auto it = lines.begin(); it != lines.end(); ++it) {
        if (it->first != key) continue;
        if (value)
          it->second = value;
        else
          lines.erase(it);
        // Leaving at the first match is enough, since keys are added only when absent. It is also
        // needed after the erase, which makes the iterator invalid for the loop's next step.
        return;
      }
      if (value) lines.emplace_back(key, value);
    };
  }
  std::vector<std::string> Keys() const {
    std::vector<std::string> keys;
    for (auto& line : lines) keys.push_back(line.first);
    return keys;
  }
};

// D: is at index 0 and E: at index 1, which is why the tests below look at Drives[1] for E: keys.
// The number of ASPI devices decides how the drives start out: with 0 both are SPTI, with 1 only
// D: is ASPI.
TConfigurationValues TwoDrives(uint8_t aspi_devices) {
  TConfigurationValues values;
  AddSystemDrive(values, "d:\\", aspi_devices);
  AddSystemDrive(values, "E:\\", aspi_devices);
  return values;
}

TEST(SettingsValues, ConstructionPairsDrivesWithAspiDevicesInOrder) {
  TConfigurationValues values = TwoDrives(1);
  ASSERT_EQ(values.DriveCount, 2u);
  const TDrive& d = values.Drives[0];
  EXPECT_EQ(d.Root, "D:\\");
  EXPECT_EQ(d.Interface, kInterfaceAspi);
  EXPECT_EQ(d.DeviceNumber, 0);
  EXPECT_EQ(d.BufferSize, 24u);
  EXPECT_EQ(d.CommandStyle, 0);
  EXPECT_EQ(d.Speed, 720u);
  EXPECT_EQ(d.ReadRetries, 5u);
  EXPECT_FALSE(d.IgnoreReadErrors);
  EXPECT_EQ(values.Drives[1].Interface, kInterfaceSpti);
  EXPECT_EQ(values.Drives[1].DeviceNumber, NoAspiDevice);

  TConfigurationValues three = TwoDrives(3);
  AddSystemDrive(three, "F:\\", 3);
  EXPECT_EQ(three.Drives[2].Interface, kInterfaceAspi);
  EXPECT_EQ(three.Drives[2].DeviceNumber, 2);
}

TEST(SettingsValues, DriveListStopsAtFifteen) {
  TConfigurationValues values;
  std::string root = "A:\\";
  // The letters A to O fill the fifteen places. One more drive is refused with false, and the
  // count and the last entry stay as they were.
  for (char letter = 'A'; letter < 'A' + 15; ++letter) {
    root[0] = letter;
    EXPECT_TRUE(AddSystemDrive(values, root, 0));
  }
  EXPECT_FALSE(AddSystemDrive(values, "Q:\\", 0));
  EXPECT_EQ(values.DriveCount, 15u);
  EXPECT_EQ(values.Drives[14].Root, "O:\\");
}

// With no key stored each value comes from its default. The interface default follows what
// construction chose for the drive, so D: stays ASPI and E: stays SPTI. The device number of E:
// does change: construction left NoAspiDevice there, and loading turns it into 0.
TEST(SettingsValues, EmptySectionGivesDefaults) {
  TConfigurationValues values = TwoDrives(1);
  FakeSection section;
  LoadValues(values, 1, section.Reader());
  EXPECT_EQ(values.Priority, 1);
  EXPECT_FALSE(values.UseCDDB);
  EXPECT_FALSE(values.UseLocalCDDB);
  EXPECT_FALSE(values.UseProxy);
  EXPECT_EQ(values.Protocol, 0);
  EXPECT_EQ(values.CDDBAddress, "gnudb.gnudb.org");
  EXPECT_EQ(values.ProxyAddress, "");
  EXPECT_EQ(values.TitleFormat, "%1 - %2");
  EXPECT_TRUE(values.UseCDText);
  EXPECT_FALSE(values.UseMusicBrainz);
  EXPECT_EQ(values.MusicBrainzAddress, "https://musicbrainz.org");
  EXPECT_TRUE(values.UseCoverArt);
  EXPECT_EQ(values.CoverArtAddress, "https://coverartarchive.org");
  EXPECT_TRUE(values.DeEmphasis);
  EXPECT_FALSE(values.UseAccurateRip);
  EXPECT_EQ(values.AccurateRipAddress, "http://www.accuraterip.com");
  EXPECT_EQ(values.Drives[1].ReadOffset, 0);
  EXPECT_EQ(values.Drives[0].Interface, kInterfaceAspi);
  EXPECT_EQ(values.Drives[1].Interface, kInterfaceSpti);
  EXPECT_EQ(values.Drives[1].DeviceNumber, 0) << "255 never survives loading";
  EXPECT_EQ(values.Drives[1].BufferSize, 24u);
}

// Flags and Protocol keep only the low byte of the number: 256 becomes 0 and so off, 257 becomes 1
// and so on. Priority is judged by its whole value, and anything but 0, 1 or 2 gives 1. Text that
// is no number gives the key's own default, so abc leaves UseCDText on while yes leaves UseCDDB
// off. For the text settings an empty value is kept as empty and does not bring the default back.
TEST(SettingsValues, GlobalKeyConversions) {
  struct Case {
    const char* key;
    const char* text;
    std::function<bool(const TConfigurationValues&)> check;
  } cases[] = {
      {"UseCDDB", "257", [](auto& v) { return v.UseCDDB; }},
      {"UseCDDB", "256", [](auto& v) { return !v.UseCDDB; }},
      {"UseCDDB", "yes", [](auto& v) { return !v.UseCDDB; }},
      {"UseLocalCDDB", "1", [](auto& v) { return v.UseLocalCDDB; }},
      {"UseProxy", "-1", [](auto& v) { return v.UseProxy; }},
      {"Protocol", "257", [](auto& v) { return v.Protocol == 1; }},
      {"Protocol", "7", [](auto& v) { return v.Protocol == 7; }},
      {"Priority", "abc", [](auto& v) { return v.Priority == 1; }},
      {"Priority", "", [](auto& v) { return v.Priority == 1; }},
      {"Priority", "0", [](auto& v) { return v.Priority == 0; }},
      {"Priority", "2", [](auto& v) { return v.Priority == 2; }},
      {"Priority", "15", [](auto& v) { return v.Priority == 1; }},
      {"Priority", "3", [](auto& v) { return v.Priority == 1; }},
      {"Priority", "-3", [](auto& v) { return v.Priority == 1; }},
      {"Priority", "4294967295", [](auto& v) { return v.Priority == 1; }},
      {"CDDBAddress", "", [](auto& v) { return v.CDDBAddress.empty(); }},
      {"CDDBAddress", "cddb.example:8880", [](auto& v) { return v.CDDBAddress == "cddb.example:8880"; }},
      {"ProxyAddress", "proxy:3128", [](auto& v) { return v.ProxyAddress == "proxy:3128"; }},
      {"TitleFormat", "", [](auto& v) { return v.TitleFormat.empty(); }},
      {"UseCDText", "0", [](auto& v) { return !v.UseCDText; }},
      {"UseCDText", "abc", [](auto& v) { return v.UseCDText; }},
      {"UseMusicBrainz", "257", [](auto& v) { return v.UseMusicBrainz; }},
      {"MusicBrainzAddress", "http://127.0.0.1:8123", [](auto& v) { return v.MusicBrainzAddress == "http://127.0.0.1:8123"; }},
      {"UseCoverArt", "0", [](auto& v) { return !v.UseCoverArt; }},
      {"UseCoverArt", "abc", [](auto& v) { return v.UseCoverArt; }},
      {"CoverArtAddress", "http://127.0.0.1:8125", [](auto& v) { return v.CoverArtAddress == "http://127.0.0.1:8125"; }},
      {"DeEmphasis", "0", [](auto& v) { return !v.DeEmphasis; }},
      {"DeEmphasis", "abc", [](auto& v) { return v.DeEmphasis; }},
  };
  for (const Case& c : cases) {
    // Fresh values and a section of one line for each case, so a result can come only from that
    // key or from the defaults, not from the case before.
    TConfigurationValues values = TwoDrives(0);
    FakeSection section;
    section.lines = {{c.key, c.text}};
    LoadValues(values, 0, section.Reader());
    EXPECT_TRUE(c.check(values)) << c.key << "=" << c.text;
  }
}

// A drive's key is a prefix followed by its root, backslash included. Interface and CommandStyle
// are cut to a byte before they are checked, so 258 is interface 2 and 257 is style 1. BufferSize
// and ReadRetries take -1 as a huge unsigned number and clamp it to 128 and 100, but 4294967296
// does not fit 32 bits, counts as no number and gives the default 24. ReadOffset is checked with
// its sign from -5000 to 5000, so 4294967290 does not pass for -6.
TEST(SettingsValues, DriveKeyConversions) {
  struct Case {
    const char* key;
    const char* text;
    std::function<bool(const TDrive&)> check;
  } cases[] = {
      {"InterfaceOfE:\\", "", [](auto& d) { return d.Interface == kInterfaceSpti; }},
      {"InterfaceOfE:\\", "abc", [](auto& d) { return d.Interface == 1; }},
      {"InterfaceOfE:\\", "2", [](auto& d) { return d.Interface == 2; }},
      {"InterfaceOfE:\\", "258", [](auto& d) { return d.Interface == 2; }},
      // Numbers the dialog does not offer take the key's default.
      {"InterfaceOfE:\\", "3", [](auto& d) { return d.Interface == 1; }},
      {"InterfaceOfE:\\", "255", [](auto& d) { return d.Interface == 1; }},
      {"BufferSizeOfE:\\", "x", [](auto& d) { return d.BufferSize == 24; }},
      {"BufferSizeOfE:\\", "64", [](auto& d) { return d.BufferSize == 64; }},
      // Sizes the dialog does not offer: the largest offer not above them.
      {"BufferSizeOfE:\\", "-1", [](auto& d) { return d.BufferSize == 128; }},
      {"BufferSizeOfE:\\", "0", [](auto& d) { return d.BufferSize == 1; }},
      {"BufferSizeOfE:\\", "25", [](auto& d) { return d.BufferSize == 24; }},
      {"BufferSizeOfE:\\", "100000", [](auto& d) { return d.BufferSize == 128; }},
      {"BufferSizeOfE:\\", "4294967296", [](auto& d) { return d.BufferSize == 24; }},
      {"CommandStyleOfE:\\", "1", [](auto& d) { return d.CommandStyle == 1; }},
      {"CommandStyleOfE:\\", "?", [](auto& d) { return d.CommandStyle == 0; }},
      {"CommandStyleOfE:\\", "2", [](auto& d) { return d.CommandStyle == 0; }},
      {"CommandStyleOfE:\\", "257", [](auto& d) { return d.CommandStyle == 1; }},
      {"SpeedOfE:\\", "65535", [](auto& d) { return d.Speed == 65535; }},
      {"SpeedOfE:\\", "fast", [](auto& d) { return d.Speed == 720; }},
      // Retries load into the dialog's 1..100.
      {"ReadRetriesOfE:\\", "0", [](auto& d) { return d.ReadRetries == 1; }},
      {"ReadRetriesOfE:\\", "100", [](auto& d) { return d.ReadRetries == 100; }},
      {"ReadRetriesOfE:\\", "2147483647", [](auto& d) { return d.ReadRetries == 100; }},
      {"ReadRetriesOfE:\\", "-1", [](auto& d) { return d.ReadRetries == 100; }},
      {"ReadRetriesOfE:\\", "many", [](auto& d) { return d.ReadRetries == 5; }},
      {"IgnoreReadErrorsOfE:\\", "1", [](auto& d) { return d.IgnoreReadErrors; }},
      {"IgnoreReadErrorsOfE:\\", "256", [](auto& d) { return !d.IgnoreReadErrors; }},
      {"IgnoreReadErrorsOfE:\\", "no", [](auto& d) { return !d.IgnoreReadErrors; }},
      // A read offset beyond what drives have, or no number, is no correction.
      {"ReadOffsetOfE:\\", "-472", [](auto& d) { return d.ReadOffset == -472; }},
      {"ReadOffsetOfE:\\", "5000", [](auto& d) { return d.ReadOffset == 5000; }},
      {"ReadOffsetOfE:\\", "-5001", [](auto& d) { return d.ReadOffset == 0; }},
      {"ReadOffsetOfE:\\", "4294967290", [](auto& d) { return d.ReadOffset == 0; }},
      {"ReadOffsetOfE:\\", "+6x", [](auto& d) { return d.ReadOffset == 0; }},
      // Another drive's keys are not this drive's.
      {"InterfaceOfD:\\", "2", [](auto& d) { return d.Interface == kInterfaceSpti; }},
  };
  for (const Case& c : cases) {
    TConfigurationValues values = TwoDrives(0);
    FakeSection section;
    section.lines = {{c.key, c.text}};
    LoadValues(values, 0, section.Reader());
    // Only E: is looked at. The last case stores a key of D: and expects E: to keep its default.
    EXPECT_TRUE(c.check(values.Drives[1])) << c.key << "=" << c.text;
  }
}

// The number is cut to a byte and must then be below the count of devices found, or it becomes 0.
// With 3 devices 258 is cut to 2 and kept; with 2 devices 2 is out of range and gives 0. With no
// devices the result is 0 as well.
TEST(SettingsValues, DeviceNumberMustNameAFoundDevice) {
  struct Case {
    const char* text;
    uint8_t devices;
    uint8_t expected;
  } cases[] = {
      {"2", 2, 0}, {"2", 3, 2}, {"1", 2, 1}, {"255", 3, 0}, {"258", 3, 2}, {"0", 0, 0}, {"abc", 2, 0},
  };
  for (const Case& c : cases) {
    TConfigurationValues values = TwoDrives(c.devices);
    FakeSection section;
    section.lines = {{"DeviceNumberOfE:\\", c.text}};
    LoadValues(values, c.devices, section.Reader());
    EXPECT_EQ(values.Drives[1].DeviceNumber, c.expected) << c.text << " with " << int(c.devices);
  }
}

TEST(SettingsValues, SaveDeletesThenWritesInKeyOrder) {
  TConfigurationValues values = TwoDrives(1);
  FakeSection section;
  // Drive keys stand between global ones here, along with a key of the absent drive Z: and a key
  // the settings do not know, so that the order after saving shows which lines were moved,
  // replaced in place or left alone.
  section.lines = {{"InterfaceOfD:\\", "0"}, {"TitleFormat", "%2"}, {"SpeedOfZ:\\", "180"},
                   {"Priority", "2"}, {"SpeedOfE:\\", "360"}, {"Other", "kept"}};
  LoadValues(values, 1, section.Reader());
  // The copy is taken before the edits, so the two sets differ in three fields of E: only. The
  // save still writes the full set of keys and not just the changed ones.
  TConfigurationValues stored = values;
  values.Drives[1].ReadRetries = 9;
  values.Drives[1].ReadOffset = -6;  // written signed
  values.Drives[1].SecureRead = true;
  SaveValues(stored, values, section.Writer());

  // Nine keys for each of two drives are deleted, then 17 global keys are written, then the 18
  // drive keys again. Entry 8 is therefore the last deletion for D:, and entry 16, which is 9 + 7,
  // the eighth for E:.
  ASSERT_EQ(section.log.size(), 18u + 17u + 18u);
  EXPECT_EQ(section.log[0], "InterfaceOfD:\\ deleted");
  EXPECT_EQ(section.log[8], "SecureReadOfD:\\ deleted");
  EXPECT_EQ(section.log[16], "ReadOffsetOfE:\\ deleted");
  // Flags are written as 0 or 1. An empty ProxyAddress is written as an empty value and not
  // deleted, so it differs from a missing key at the next load.
  const char* globals[] = {"Priority=2", "UseCDDB=0", "UseLocalCDDB=0", "UseProxy=0",
                           "Protocol=0", "CDDBAddress=gnudb.gnudb.org", "ProxyAddress=", "TitleFormat=%2",
                           "UseCDText=1", "UseMusicBrainz=0", "MusicBrainzAddress=https://musicbrainz.org",
                           "UseCoverArt=1", "CoverArtAddress=https://coverartarchive.org", "ContactEmail=",
                           "DeEmphasis=1", "UseAccurateRip=0", "AccurateRipAddress=http://www.accuraterip.com"};
  for (unsigned i = 0; i < 17; ++i) EXPECT_EQ(section.log[18 + i], globals[i]);
  const char* drive_e[] = {"InterfaceOfE:\\=1", "DeviceNumberOfE:\\=0", "BufferSizeOfE:\\=24",
                           "CommandStyleOfE:\\=0", "SpeedOfE:\\=360", "ReadRetriesOfE:\\=9",
                           "IgnoreReadErrorsOfE:\\=0", "ReadOffsetOfE:\\=-6", "SecureReadOfE:\\=1"};
  // The writes for E: begin at 18 + 17 + 9 = 44, after the deletions, the global keys and the nine
  // writes for D:.
  for (unsigned i = 0; i < 9; ++i) EXPECT_EQ(section.log[44 + i], drive_e[i]);

  // Keys of a drive not on the machine stay where they were; the machine's
  // drive keys stand at the end, grouped by drive in drive order.
  std::vector<std::string> keys = section.Keys();
  // TitleFormat and Priority were there before and are replaced in place, so they keep their
  // positions. The other global keys are appended in the order written. The old lines for D: and
  // E: are gone from the front because their deletion came first; without it they would have been
  // replaced where they stood.
  std::vector<std::string> expected = {"TitleFormat", "SpeedOfZ:\\", "Priority", "Other",
                                       "UseCDDB", "UseLocalCDDB", "UseProxy", "Protocol",
                                       "CDDBAddress", "ProxyAddress", "UseCDText", "UseMusicBrainz",
                                       "MusicBrainzAddress", "UseCoverArt", "CoverArtAddress", "ContactEmail",
                                       "DeEmphasis", "UseAccurateRip", "AccurateRipAddress"};
  for (const char* drive : {"D:\\", "E:\\"})
    for (const char* prefix : {"InterfaceOf", "DeviceNumberOf", "BufferSizeOf", "CommandStyleOf",
                               "SpeedOf", "ReadRetriesOf", "IgnoreReadErrorsOf", "ReadOffsetOf", "SecureReadOf"})
      expected.push_back(std::string(prefix) + drive);
  EXPECT_EQ(keys, expected);
}

TEST(SettingsValues, SavedValuesReadBackIdentically) {
  // Two devices for two drives give both a device number that loading accepts. With fewer, a drive
  // would hold NoAspiDevice, load back as 0 and count as a difference.
  TConfigurationValues values = TwoDrives(2);
  values.Priority = 0;
  values.UseCDDB = true;
  values.UseProxy = true;
  values.Protocol = 255;
  values.CDDBAddress = "freedb.example:888";
  values.ProxyAddress = "10.0.0.1:8080";
  values.TitleFormat = "%7 [%3]";
  values.UseMusicBrainz = true;
  values.MusicBrainzAddress = "http://127.0.0.1:8123";
  values.DeEmphasis = false;
  // The list is positional and follows the order of the fields in TDrive, so a field added in the
  // middle would shift these values. They lie within what loading accepts, several at the limit,
  // such as 128 sectors and 100 retries; a value beyond would come back changed and break the
  // round trip.
  values.Drives[0] = {"D:\\", 2, 128, 1, 1, 65535, 100, true, -1164};
  values.UseCoverArt = false;
  values.CoverArtAddress = "http://127.0.0.1:8125";
  values.UseAccurateRip = true;
  values.AccurateRipAddress = "http://127.0.0.1:8124";
  values.Drives[1].BufferSize = 1;
  FakeSection section;
  SaveValues(values, values, section.Writer());

  TConfigurationValues again = TwoDrives(2);
  LoadValues(again, 2, section.Reader());
  EXPECT_FALSE(ValuesDiffer(values, again));
  // Compared directly as well, so that the round trip does not rest on ValuesDiffer alone.
  EXPECT_EQ(again.Priority, values.Priority);
  EXPECT_EQ(again.Drives[0].BufferSize, 128u);
}

TEST(SettingsValues, ALongValueCutBeforeABlankReadsBackAsLoaded) {
  // The profile functions cut a value to 254 characters after dropping the
  // blanks around it, so a cut may end in blanks.
  const std::string cut = std::string(250, 'a') + "    ";
  FakeSection section;
  // The fake section hands text back exactly as stored, so the blanks reach LoadValues, which has
  // to drop them itself. The tab after the title format goes too, and the speed comes out as 360
  // and not as the default 720.
  section.lines = {{"CDDBAddress", cut}, {"TitleFormat", "%1 \t"}, {"SpeedOfD:\\", "360  "}};
  TConfigurationValues values = TwoDrives(0);
  LoadValues(values, 0, section.Reader());
  EXPECT_EQ(values.CDDBAddress, std::string(250, 'a'));
  EXPECT_EQ(values.TitleFormat, "%1");
  EXPECT_EQ(values.Drives[0].Speed, 360u);

  // Saved and read as the system reads it (without the blanks), nothing differs.
  FakeSection saved;
  // The first load has already dropped the blanks, so the address saved is the 250 letters alone
  // and the second load gets the same text.
  SaveValues(values, values, saved.Writer());
  TConfigurationValues again = TwoDrives(0);
  LoadValues(again, 0, saved.Reader());
  EXPECT_FALSE(ValuesDiffer(values, again));
}

TEST(SettingsValues, DifferencesThatCount) {
  using Change = std::function<void(TConfigurationValues&)>;
  // Each entry changes one field. A setting that ValuesDiffer leaves out would be seen as
  // unchanged when it is edited, so a new setting needs an entry here too.
  Change changes[] = {
      [](auto& v) { v.DriveCount = 1; },         [](auto& v) { v.Priority = 2; },
      [](auto& v) { v.UseCDDB = true; },         [](auto& v) { v.UseLocalCDDB = true; },
      [](auto& v) { v.UseProxy = true; },        [](auto& v) { v.Protocol = 1; },
      [](auto& v) { v.CDDBAddress = "x"; },      [](auto& v) { v.ProxyAddress = "x"; },
      [](auto& v) { v.TitleFormat = "%1 - %3"; }, [](auto& v) { v.UseCDText = false; },
      [](auto& v) { v.UseMusicBrainz = true; },  [](auto& v) { v.MusicBrainzAddress = "x"; },
      [](auto& v) { v.ContactEmail = "me@x"; },
      [](auto& v) { v.DeEmphasis = false; },
      [](auto& v) { v.CDDBAddress = "GNUDB.GNUDB.ORG"; },  // case counts
      [](auto& v) { v.Drives[1].Root = "F:\\"; }, [](auto& v) { v.Drives[1].Interface = 2; },
      [](auto& v) { v.Drives[1].BufferSize = 8; }, [](auto& v) { v.Drives[1].DeviceNumber = 1; },
      [](auto& v) { v.Drives[1].CommandStyle = 1; }, [](auto& v) { v.Drives[1].Speed = 180; },
      [](auto& v) { v.Drives[1].ReadRetries = 1; }, [](auto& v) { v.Drives[1].IgnoreReadErrors = true; },
      [](auto& v) { v.Drives[1].ReadOffset = -1; }, [](auto& v) { v.UseAccurateRip = true; },
      [](auto& v) { v.AccurateRipAddress = "x"; },
      [](auto& v) { v.UseCoverArt = false; },    [](auto& v) { v.CoverArtAddress = "x"; },
  };
  TConfigurationValues base = TwoDrives(1);
  // The base is built but not loaded, so these two texts are set by hand. The upper-case address
  // among the changes proves that case counts only if the base holds the same address in lower
  // case.
  base.CDDBAddress = kDefaultCDDBAddress;
  base.TitleFormat = kDefaultTitleFormat;
  EXPECT_FALSE(ValuesDiffer(base, base));
  for (size_t i = 0; i < std::size(changes); ++i) {
    // Each change gets its own copy of the base; changes that piled up would let an early one hide
    // a field that is not compared.
    TConfigurationValues changed = base;
    changes[i](changed);
    EXPECT_TRUE(ValuesDiffer(base, changed)) << "change " << i;
  }
  // Records past the used drives are not settings.
  TConfigurationValues unused = base;
  // DriveCount is 2, so index 5 lies past the drives in use and the compare must not reach it.
  unused.Drives[5].Speed = 1;
  EXPECT_FALSE(ValuesDiffer(base, unused));
}

TEST(SettingsValues, FindDriveByTrackName) {
  TConfigurationValues values = TwoDrives(0);
  EXPECT_EQ(FindDriveIn(values, DriveOfFile("d:\\Track01.cda")), &values.Drives[0]);
  EXPECT_EQ(FindDriveIn(values, DriveOfFile("cda://e,3")), &values.Drives[1]);
  EXPECT_EQ(FindDriveIn(values, DriveOfFile("F:\\Track01.cda")), nullptr);
  EXPECT_EQ(FindDriveIn(values, DriveOfFile("cda://abc,3")), nullptr);
  EXPECT_EQ(FindDriveIn(values, DriveOfFile("\\\\server\\share\\Track01.cda")), nullptr);
  EXPECT_EQ(FindDriveIn(values, DriveOfFile("")), nullptr);
  TConfigurationValues none;
  EXPECT_EQ(FindDriveIn(none, DriveOfFile("D:\\Track01.cda")), nullptr);
}

// The range runs from the lowest signed to the highest unsigned 32-bit number, which is why the
// value is 64 bits wide. One sign may lead, but a lone sign, a leading blank or a trailing letter
// refuses the whole text. A refused text is checked for the result alone, not for what is left in
// value.
TEST(SettingsValues, NumberTexts) {
  struct Case {
    const char* text;
    bool ok;
    int64_t value;
  } cases[] = {
      {"0", true, 0},          {"+7", true, 7},           {"-2147483648", true, -2147483648LL},
      {"4294967295", true, 4294967295LL}, {"4294967296", false, 0}, {"-2147483649", false, 0},
      {"", false, 0},          {"-", false, 0},           {"12a", false, 0},
      {" 5", false, 0},        {"99999999999999999999999", false, 0},
  };
  for (const Case& c : cases) {
    int64_t value = 0;
    EXPECT_EQ(ParseSettingNumber(c.text, value), c.ok) << c.text;
    if (c.ok) EXPECT_EQ(value, c.value) << c.text;
  }
}

// What follows the last backslash is replaced by the settings file's name, so the dot in the
// folder a.b does no harm. A program name without a folder gives an empty path, not a file name
// relative to the current directory.
TEST(SettingsLocation, BesideTheHostProgram) {
  EXPECT_EQ(SettingsFilePath("C:\\Player\\Host.exe"), "C:\\Player\\ZovorUruvid.ini");
  EXPECT_EQ(SettingsFilePath("X:\\Host.exe"), "X:\\ZovorUruvid.ini");
  EXPECT_EQ(SettingsFilePath("\\\\srv\\share\\a.b\\Host.exe"), "\\\\srv\\share\\a.b\\ZovorUruvid.ini");
  EXPECT_EQ(SettingsFilePath("Host.exe"), "");
}

}  // namespace
