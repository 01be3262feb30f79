#include "config/settings_values.h"

#include <algorithm>

#include "common/common.h"
#include "config/read_options.h"
#include "device/command_blocks.h"

namespace {

// Numbers stored into 8-bit fields keep their low 8 bits; 32-bit fields keep
// the value modulo 2^32, so a signed text such as -1 reads as its unsigned twin.
uint8_t Low8(int64_t value) { return static_cast<uint8_t>(value); }
uint32_t Low32(int64_t value) { return static_cast<uint32_t>(value); }

// What a drive key gives when its text is not a number, or (for the two whose
// value picks a drive table or a read command) a number the dialog does not offer.
constexpr uint8_t kDefaultInterface = kInterfaceSpti;
constexpr uint8_t kDefaultCommandStyle = kCommandStyleReadCD;

struct DriveField {
  const char* prefix;
  int64_t fallback;  // when the text is not a number
  int64_t (*get)(const TDrive&);
  void (*set)(TDrive&, int64_t);
};

// A read offset beyond what any drive has is a damaged value: no correction.
int32_t OfferedReadOffset(int64_t samples) {
  return samples >= -kMaxReadOffset && samples <= kMaxReadOffset ? static_cast<int32_t>(samples) : 0;
}

// The per-drive keys, in the order they are read, deleted and written.
const DriveField kDriveFields[] = {
    {"InterfaceOf", kDefaultInterface, [](const TDrive& d) -> int64_t { return d.Interface; },
     [](TDrive& d, int64_t v) { d.Interface = Low8(v); }},
    {"DeviceNumberOf", 0, [](const TDrive& d) -> int64_t { return d.DeviceNumber; },
     [](TDrive& d, int64_t v) { d.DeviceNumber = Low8(v); }},
    {"BufferSizeOf", 24, [](const TDrive& d) -> int64_t { return d.BufferSize; },
     [](TDrive& d, int64_t v) { d.BufferSize = Low32(v); }},
    {"CommandStyleOf", kDefaultCommandStyle, [](const TDrive& d) -> int64_t { return d.CommandStyle; },
     [](TDrive& d, int64_t v) { d.CommandStyle = Low8(v); }},
    {"SpeedOf", 720, [](const TDrive& d) -> int64_t { return d.Speed; },
     [](TDrive& d, int64_t v) { d.Speed = Low32(v); }},
    {"ReadRetriesOf", 5, [](const TDrive& d) -> int64_t { return d.ReadRetries; },
     [](TDrive& d, int64_t v) { d.ReadRetries = Low32(v); }},
    {"IgnoreReadErrorsOf", 0, [](const TDrive& d) -> int64_t { return d.IgnoreReadErrors ? 1 : 0; },
     [](TDrive& d, int64_t v) { d.IgnoreReadErrors = Low8(v) != 0; }},
    {"ReadOffsetOf", 0, [](const TDrive& d) -> int64_t { return d.ReadOffset; },
     [](TDrive& d, int64_t v) { d.ReadOffset = OfferedReadOffset(v); }},
    {"SecureReadOf", 0, [](const TDrive& d) -> int64_t { return d.SecureRead ? 1 : 0; },
     [](TDrive& d, int64_t v) { d.SecureRead = Low8(v) != 0; }},
};

int64_t NumberOr(const std::string& text, int64_t fallback) {
  int64_t value;
  return ParseSettingNumber(text, value) ? value : fallback;
}

bool FlagOf(const std::string& text, int64_t fallback) { return Low8(NumberOr(text, fallback)) != 0; }

const char* FlagText(bool flag) { return flag ? "1" : "0"; }

// A hand-edited BufferSize the dialog does not offer becomes the largest offer
// not above it (the smallest for 0): every read size then is one the dialog
// can show, and no buffer grows past what the dialog allows.
uint32_t OfferedBufferSize(uint32_t sectors) {
  uint32_t offered = BufferSizeChoices.front();
  for (uint32_t choice : BufferSizeChoices)
    if (choice <= sectors) offered = choice;
  return offered;
}

// ReadRetries within the dialog's range, so that a hand-edited count cannot
// keep a failing read going for ever.
uint32_t OfferedReadRetries(uint32_t retries) {
  return std::min(std::max(retries, kMinReadRetries), kMaxReadRetries);
}

// A hand-edited Priority outside the General page's choices would reach the
// system as it is: 15 there is time-critical, which can starve the player.
int32_t OfferedPriority(int64_t priority) {
  return priority >= kLowestPriority && priority <= kHighestPriority ? static_cast<int32_t>(priority)
                                                                     : kDefaultPriority;
}

std::string WithoutTrailingBlanks(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  return text;
}

unsigned UsedDrives(const TConfigurationValues& values) {
  return std::min<uint32_t>(values.DriveCount, kMaxDrives);
}

}  // namespace

bool AddSystemDrive(TConfigurationValues& values, std::string_view root, uint8_t aspi_device_count) {
  if (values.DriveCount >= kMaxDrives) return false;
  TDrive& drive = values.Drives[values.DriveCount];
  drive = TDrive{};
  drive.Root = AsciiUpperCase(root);
  bool paired = values.DriveCount < aspi_device_count;
  drive.Interface = paired ? kInterfaceAspi : kInterfaceSpti;
  drive.DeviceNumber = paired ? static_cast<uint8_t>(values.DriveCount) : NoAspiDevice;
  drive.CommandStyle = 0;
  drive.BufferSize = 24;
  drive.Speed = 720;
  drive.ReadRetries = 5;
  drive.IgnoreReadErrors = false;
  drive.ReadOffset = 0;
  drive.SecureRead = false;
  ++values.DriveCount;
  return true;
}

void LoadValues(TConfigurationValues& values, uint8_t aspi_device_count, const ProfileReader& profile) {
  // The profile functions drop the blanks around a value, but cut a long one
  // after that: a cut value may end in blanks, which a save and the next load
  // would lose, so that the settings would read as changed after every save.
  auto read = [&](const std::string& key, const char* default_text) {
    return WithoutTrailingBlanks(profile(key, default_text));
  };
  values.Priority = OfferedPriority(NumberOr(read("Priority", "1"), kDefaultPriority));
  values.UseCDDB = FlagOf(read("UseCDDB", "0"), 0);
  values.UseLocalCDDB = FlagOf(read("UseLocalCDDB", "0"), 0);
  values.UseProxy = FlagOf(read("UseProxy", "0"), 0);
  values.Protocol = Low8(NumberOr(read("Protocol", "0"), 0));
  values.CDDBAddress = read("CDDBAddress", kDefaultCDDBAddress);
  values.ProxyAddress = read("ProxyAddress", "");
  values.TitleFormat = read("TitleFormat", kDefaultTitleFormat);
  values.UseCDText = FlagOf(read("UseCDText", "1"), 1);
  values.UseMusicBrainz = FlagOf(read("UseMusicBrainz", "0"), 0);
  values.MusicBrainzAddress = read("MusicBrainzAddress", kDefaultMusicBrainzAddress);
  values.UseCoverArt = FlagOf(read("UseCoverArt", "1"), 1);
  values.CoverArtAddress = read("CoverArtAddress", kDefaultCoverArtAddress);
  values.ContactEmail = read("ContactEmail", "");
  values.DeEmphasis = FlagOf(read("DeEmphasis", "1"), 1);
  values.UseAccurateRip = FlagOf(read("UseAccurateRip", "0"), 0);
  values.AccurateRipAddress = read("AccurateRipAddress", kDefaultAccurateRipAddress);

  for (unsigned i = 0; i < UsedDrives(values); ++i) {
    TDrive& drive = values.Drives[i];
    for (const DriveField& field : kDriveFields) {
      std::string text = read(field.prefix + drive.Root, "");
      if (!text.empty()) field.set(drive, NumberOr(text, field.fallback));
    }
    // Only a device that exists may be addressed; with no device at all this
    // gives 0, which users check against the device count before indexing.
    if (drive.DeviceNumber >= aspi_device_count) drive.DeviceNumber = 0;
    // An interface or command style without a table or command behind it
    // would leave the drive unusable: no audio disc, and Play failing.
    if (drive.Interface >= InterfaceNames.size()) drive.Interface = kDefaultInterface;
    if (drive.CommandStyle >= CommandStyleNames.size()) drive.CommandStyle = kDefaultCommandStyle;
    drive.BufferSize = OfferedBufferSize(drive.BufferSize);
    drive.ReadRetries = OfferedReadRetries(drive.ReadRetries);
  }
}

void SaveValues(const TConfigurationValues& stored, const TConfigurationValues& values,
                const ProfileWriter& write) {
  for (unsigned i = 0; i < UsedDrives(stored); ++i)
    for (const DriveField& field : kDriveFields) write(field.prefix + stored.Drives[i].Root, nullptr);

  write("Priority", SignedDecimalText(values.Priority).c_str());
  write("UseCDDB", FlagText(values.UseCDDB));
  write("UseLocalCDDB", FlagText(values.UseLocalCDDB));
  write("UseProxy", FlagText(values.UseProxy));
  write("Protocol", DecimalText(values.Protocol).c_str());
  write("CDDBAddress", values.CDDBAddress.c_str());
  write("ProxyAddress", values.ProxyAddress.c_str());
  write("TitleFormat", values.TitleFormat.c_str());
  write("UseCDText", FlagText(values.UseCDText));
  write("UseMusicBrainz", FlagText(values.UseMusicBrainz));
  write("MusicBrainzAddress", values.MusicBrainzAddress.c_str());
  write("UseCoverArt", FlagText(values.UseCoverArt));
  write("CoverArtAddress", values.CoverArtAddress.c_str());
  write("ContactEmail", values.ContactEmail.c_str());
  write("DeEmphasis", FlagText(values.DeEmphasis));
  write("UseAccurateRip", FlagText(values.UseAccurateRip));
  write("AccurateRipAddress", values.AccurateRipAddress.c_str());

  for (unsigned i = 0; i < UsedDrives(values); ++i) {
    const TDrive& drive = values.Drives[i];
    for (const DriveField& field : kDriveFields)
      write(field.prefix + drive.Root, SignedDecimalText(field.get(drive)).c_str());
  }
}

bool ValuesDiffer(const TConfigurationValues& a, const TConfigurationValues& b) {
  if (a.DriveCount != b.DriveCount || a.Priority != b.Priority || a.UseCDDB != b.UseCDDB ||
      a.UseLocalCDDB != b.UseLocalCDDB || a.UseProxy != b.UseProxy || a.Protocol != b.Protocol ||
      a.UseCDText != b.UseCDText || a.UseMusicBrainz != b.UseMusicBrainz || a.DeEmphasis != b.DeEmphasis ||
      a.UseAccurateRip != b.UseAccurateRip || a.UseCoverArt != b.UseCoverArt)
    return true;
  if (a.CDDBAddress != b.CDDBAddress || a.ProxyAddress != b.ProxyAddress || a.TitleFormat != b.TitleFormat ||
      a.MusicBrainzAddress != b.MusicBrainzAddress || a.AccurateRipAddress != b.AccurateRipAddress ||
      a.CoverArtAddress != b.CoverArtAddress ||
      a.ContactEmail != b.ContactEmail)
    return true;
  for (unsigned i = 0; i < UsedDrives(a); ++i) {
    if (a.Drives[i].Root != b.Drives[i].Root) return true;
    if (DriveOptionsDiffer(a.Drives[i], b.Drives[i])) return true;
  }
  return false;
}

bool DriveOptionsDiffer(const TDrive& a, const TDrive& b) {
  for (const DriveField& field : kDriveFields)
    if (field.get(a) != field.get(b)) return true;
  return false;
}

TDrive* FindDriveIn(TConfigurationValues& values, std::string_view drive) {
  if (drive.empty()) return nullptr;
  std::string root = std::string(drive) + "\\";
  for (unsigned i = 0; i < UsedDrives(values); ++i)
    if (values.Drives[i].Root == root) return &values.Drives[i];
  return nullptr;
}

// Signed values are stored signed, unsigned ones up to 32 bits: both read back.
bool ParseSettingNumber(std::string_view text, int64_t& value) {
  return ParseDecimalInRange(text, -2147483648LL, 4294967295LL, value);
}
