// The checks a cover passes before it is kept or served, and the names of
// the files it is kept in.
#include <gtest/gtest.h>

#include <string>

#include "metadata/cover_art/cover_art_request.h"
#include "metadata/cover_art/cover_image.h"
#include "metadata/cover_art/cover_record.h"

namespace {

// The length is passed explicitly because the bytes contain NULs, which would end a plain C
// string. The 33 bytes are the 8-byte signature, 4 of chunk length, 4 of chunk name, 13 of header
// data and 4 of CRC.
const std::string kPng("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0\x90wS\xDE", 33);
// Eleven bytes, again counted by hand because of the NULs at offsets 4 and 10; the size is used
// below to pad a cover up to the limit.
const std::string kJpeg("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11);
constexpr char kRelease[] = "aff4a693-5970-4e2e-bd46-e2ee49c22de7";

TEST(CoverImage, IsKnownByItsSignatureAlone) {
  struct Case {
    std::string bytes;
    TCoverType type;
    const char* what;
  };
  // Several rows sit on a boundary. The PNG cut to 32 bytes is one short of kPng, and the one with
  // IDAT is 16 + 17 = 33 bytes, so it is long enough and fails on its chunk name. The padded JPEGs
  // hold kMaxCoverBytes and kMaxCoverBytes + 1 bytes, which makes the limit inclusive. The GIF row
  // is built from a plain literal and therefore ends at its first NUL.
  const Case cases[] = {
      {kJpeg, TCoverType::Jpeg, "JFIF"},
      {std::string("\xFF\xD8\xFF\xDB", 4), TCoverType::Jpeg, "a bare quantisation table first"},
      {std::string("\xFF\xD8\xFF\xFF", 4), TCoverType::None, "fill bytes where a marker belongs"},
      {std::string("\xFF\xD8\xFF", 3), TCoverType::None, "cut before the first marker"},
      {kPng, TCoverType::Png, "PNG with its header chunk"},
      {kPng.substr(0, 32), TCoverType::None, "PNG cut inside its header chunk"},
      {std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIDAT", 16) + std::string(17, '\0'), TCoverType::None,
       "PNG without IHDR first"},
      {"GIF89a\x01\0\x01\0", TCoverType::None, "GIF"},
      {"<html><body>Not Found</body></html>", TCoverType::None, "an error page"},
      {"", TCoverType::None, "nothing"},
      {kJpeg + std::string(kMaxCoverBytes - kJpeg.size(), '\0'), TCoverType::Jpeg, "exactly the limit"},
      {kJpeg + std::string(kMaxCoverBytes - kJpeg.size() + 1, '\0'), TCoverType::None, "one byte over it"},
  };
  for (const Case& c : cases) EXPECT_EQ(CoverTypeOf(c.bytes), c.type) << c.what;
}

// One lookup takes bare extensions, extensions with a dot and MIME types, regardless of case. A
// prefix with nothing after it, as in "image/", counts as unknown.
TEST(CoverImage, TypesByNameAsHostsAndFilesGiveThem) {
  EXPECT_EQ(CoverTypeOfName("jpg"), TCoverType::Jpeg);
  EXPECT_EQ(CoverTypeOfName(".JPEG"), TCoverType::Jpeg);
  EXPECT_EQ(CoverTypeOfName("image/png"), TCoverType::Png);
  EXPECT_EQ(CoverTypeOfName("PNG"), TCoverType::Png);
  EXPECT_EQ(CoverTypeOfName("gif"), TCoverType::None);
  EXPECT_EQ(CoverTypeOfName("image/"), TCoverType::None);
  EXPECT_EQ(CoverTypeOfName(""), TCoverType::None);
  EXPECT_STREQ(CoverExtension(TCoverType::Jpeg), "jpg");
  EXPECT_STREQ(CoverExtension(TCoverType::Png), "png");
  // The type None gives an empty string rather than a null pointer, so the result can be appended
  // to a name without a check.
  EXPECT_STREQ(CoverExtension(TCoverType::None), "");
}

TEST(CoverFiles, AreNamedByReleaseOrDiscAndNothingElseIsOurs) {
  EXPECT_EQ(ReleaseCoverFileName(kRelease, TCoverType::Jpeg), std::string(kRelease) + ".jpg");
  // The disc id goes into the name as given, without padding: "0" becomes "disc-0.jpg", not eight
  // digits.
  EXPECT_EQ(UserCoverFileName("DE30C0DE", TCoverType::Png), "disc-DE30C0DE.png");
  EXPECT_EQ(UserCoverFileName("0", TCoverType::Jpeg), "disc-0.jpg");
  struct Case {
    const char* name;
    TCoverType type;
  };
  // The whole name has to match, not just its beginning or its extension. A disc id is one to
  // eight upper-case hex digits, so the nine-digit and the empty one are refused, and a path in
  // front or a second extension behind spoils an otherwise good name.
  const Case cases[] = {
      {"aff4a693-5970-4e2e-bd46-e2ee49c22de7.jpg", TCoverType::Jpeg},
      {"disc-DE30C0DE.png", TCoverType::Png},
      {"AFF4A693-5970-4E2E-BD46-E2EE49C22DE7.jpg", TCoverType::None},  // ids are lower-case
      {"aff4a693-5970-4e2e-bd46-e2ee49c22de.jpg", TCoverType::None},
      {"aff4a693_5970-4e2e-bd46-e2ee49c22de7.jpg", TCoverType::None},
      {"aff4a693-5970-4e2e-bd46-e2ee49c22de7.gif", TCoverType::None},
      {"aff4a693-5970-4e2e-bd46-e2ee49c22de7", TCoverType::None},
      {"disc-de30c0de.png", TCoverType::None},
      {"disc-123456789.png", TCoverType::None},
      {"disc-.png", TCoverType::None},
      {"..\\..\\boot.ini", TCoverType::None},
      {"disc-DE30C0DE\\..\\x.png", TCoverType::None},
      {"C:\\covers\\disc-DE30C0DE.png", TCoverType::None},
      {"disc-DE30C0DE.png.jpg", TCoverType::None},
      {"", TCoverType::None},
  };
  for (const Case& c : cases) EXPECT_EQ(CoverTypeOfFileName(c.name), c.type) << c.name;
  // The builders check their input too and answer an empty name for a bad id or a missing type, so
  // callers must test for empty before using the result as a file name.
  EXPECT_EQ(ReleaseCoverFileName("not-an-id", TCoverType::Jpeg), "");
  EXPECT_EQ(ReleaseCoverFileName(kRelease, TCoverType::None), "");
  EXPECT_EQ(UserCoverFileName("..\\x", TCoverType::Png), "");
}

TEST(CoverRecord, KeepsOnlyWhatNamesOurFiles) {
  TCoverRecord fetched{kRelease, std::string(kRelease) + ".jpg", false};
  // Writes a record out as values and reads it back; the fields must survive the round trip
  // because both have the form the reader accepts.
  TExactValues values = CoverRecordValues(fetched);
  TCoverRecord read = CoverRecordOf(values);
  EXPECT_EQ(read.Release, fetched.Release);
  EXPECT_EQ(read.File, fetched.File);
  EXPECT_FALSE(read.ByUser);

  // A record with neither release nor file still has to carry ByUser, otherwise the user's removal
  // of a cover would be lost on the next read.
  TCoverRecord removed_by_user;
  removed_by_user.ByUser = true;
  EXPECT_TRUE(CoverRecordOf(CoverRecordValues(removed_by_user)).ByUser);
  EXPECT_TRUE(CoverRecordValues(TCoverRecord{}).empty()) << "a record of nothing leaves no section";

  // Values changed by hand are dropped field by field instead of being passed on: neither path
  // matches the accepted names, and "yes" is not read as true.
  TCoverRecord edited = CoverRecordOf({{"Release", "../x"}, {"File", "..\\..\\win.ini"}, {"ByUser", "yes"}});
  EXPECT_EQ(edited.Release, "");
  EXPECT_EQ(edited.File, "");
  EXPECT_FALSE(edited.ByUser);
  EXPECT_EQ(CoverSectionName("DE30C0DE"), "Cover DE30C0DE");
}

TEST(CoverArtRequest, AsksForTheFiveHundredPixelFront) {
  TServiceAddress address;
  // A failed split would leave nothing meaningful to build a path from, hence ASSERT. The base
  // path "/caa" has to stay in front of the request path, while an address without one adds
  // nothing.
  ASSERT_TRUE(SplitServiceAddress("http://127.0.0.1:8080/caa", address));
  EXPECT_EQ(FrontCoverRequestPath(address, kRelease), "/caa/release/" + std::string(kRelease) + "/front-500");
  ASSERT_TRUE(SplitServiceAddress("https://coverartarchive.org", address));
  EXPECT_EQ(FrontCoverRequestPath(address, kRelease), "/release/" + std::string(kRelease) + "/front-500");
  EXPECT_EQ(FrontCoverRequestPath(address, "x y"), "") << "nothing but an id goes into the path";
}

}  // namespace
