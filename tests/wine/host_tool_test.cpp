// vantrel-host.exe as a user runs it: its listing of the demo disc with the
// CDDB test server's titles, of a disc image, a track's Info Box text, and its
// answer to bad arguments.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "audio_response.h"
#include "cd_text_charsets.h"
#include "cd_text_packs.h"
#include "cue_image.h"
#include "disc_model.h"
#include "folder_names.h"
#include "playback/deemphasis.h"
#include "sector_pattern.h"
#include "shared_data.h"
#include "utf8_files.h"
#include "common/win32/ansi_text.h"
#include "metadata/win32/whole_file.h"
#include "win32/cover_art_test_server.h"
#include "disc/accuraterip_checksum.h"
#include "metadata/accuraterip/accuraterip_ids.h"
#include "metadata/accuraterip/drive_offsets.h"
#include "win32/accuraterip_test_server.h"
#include "win32/local_disc_db.h"
#include "win32/musicbrainz_test_server.h"
#include "win32/scratch_copy.h"

namespace {

constexpr uint32_t kDemoSerial = 0xDE30C0DE;  // the tool's demo disc
constexpr DWORD kRunTimeoutMs = 120000;

// The exit code stays -1 when the pipe or the process could not be created. No test expects that
// value, so a tool that never ran cannot pass.
struct ToolRun {
  int exit_code = -1;
  std::string output;  // stdout and stderr together
};

// arguments in UTF-8; on_output, when given, sees the output so far after each piece of it;
// directory: the current directory it starts in (default the program's).
ToolRun RunProgram(const std::string& program, const std::string& arguments, const std::string& directory = "",
                   const std::function<void(const std::string&)>& on_output = nullptr) {
  ToolRun run;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return run;
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = write_end;
  startup.hStdError = write_end;
  std::wstring command = WideFromUtf8("\"" + program + "\" " + arguments);
  PROCESS_INFORMATION process{};
  bool started = CreateProcessW(WideFromUtf8(program).c_str(), &command[0], nullptr, nullptr, TRUE, 0, nullptr,
                                WideFromUtf8(directory.empty() ? ProgramDirectory() : directory).c_str(), &startup,
                                &process);
  CloseHandle(write_end);
  if (started) {
    // Until the program ends, and then what it left in the pipe: waiting for the pipe's end
    // instead would wait for whatever else still holds it, such as a process it started.
    const DWORD start = GetTickCount();
    bool ended = false;
    do {
      ended = WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0;
      DWORD available = 0, got = 0;
      char chunk[4096];
      while (PeekNamedPipe(read_end, nullptr, 0, nullptr, &available, nullptr) && available > 0 &&
             ReadFile(read_end, chunk, std::min<DWORD>(available, sizeof chunk), &got, nullptr) && got > 0) {
        run.output.append(chunk, got);
        if (on_output) on_output(run.output);
      }
    } while (!ended && GetTickCount() - start < kRunTimeoutMs);
    if (!ended) {
      TerminateProcess(process.hProcess, 99);
      WaitForSingleObject(process.hProcess, kRunTimeoutMs);
    }
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    run.exit_code = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(read_end);
  return run;
}

ToolRun RunTool(const std::string& arguments) { return RunProgram(ProgramDirectory() + "vantrel-host.exe", arguments); }

TEST(HostTool, ListsTheDemoDiscWithTheServersTitles) {
  ForgetLocalRecord(kDemoSerial);  // so that the names come from the server
  ToolRun run = RunTool("--demo --list");
  ForgetLocalRecord(kDemoSerial);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  for (const char* line : {"   1    0:20  Vantrel Demo Ensemble - A440 Sine\n",
                           "   3    0:30  Vantrel Demo Ensemble - Left Right Check\n",
                           "   5    0:40  Vantrel Demo Ensemble - Silence and Clicks\n"})
    EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
  EXPECT_EQ(run.output.find("   6 "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("(titles from the CDDB test server on loopback)"), std::string::npos) << run.output;
}

// Without its server the demo disc is named by its own CD-Text, and says so.
TEST(HostTool, ListsTheDemoDiscByItsCdTextWithoutTheServer) {
  ForgetLocalRecord(kDemoSerial);
  ToolRun run = RunTool("--demo --no-server --list");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  for (const char* line : {"   1    0:20  Vantrel Demo Ensemble - A440 Sine\n",
                           "   5    0:40  Vantrel Demo Ensemble - Silence and Clicks\n",
                           "(titles from the disc's CD-Text (no CDDB test server))\n"})
    EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
  EXPECT_TRUE(LocalRecord(kDemoSerial).empty()) << "nothing stored without the local database";
}

// Names kept in cdplayer.ini win over the server; --forget drops them first.
TEST(HostTool, ForgetsTheNamesKeptForTheDisc) {
  WriteLocalRecord(kDemoSerial, {{"Artist", "Kept Artist"}, {"Title", "Kept"}, {"NumTracks", "5"},
                                 {"0", "Kept One"}, {"1", "Kept Two"}, {"2", "Kept Three"},
                                 {"3", "Kept Four"}, {"4", "Kept Five"}});
  ToolRun kept = RunTool("--demo --list");
  ToolRun forgotten = RunTool("--demo --forget --list");
  ForgetLocalRecord(kDemoSerial);
  EXPECT_NE(kept.output.find("   1    0:20  Kept Artist - Kept One\n"), std::string::npos) << kept.output;
  EXPECT_EQ(forgotten.exit_code, 0) << forgotten.output;
  EXPECT_NE(forgotten.output.find("names of disc DE30C0DE in D: forgotten (cdplayer.ini)\n"), std::string::npos)
      << forgotten.output;
  EXPECT_NE(forgotten.output.find("   1    0:20  Vantrel Demo Ensemble - A440 Sine\n"), std::string::npos)
      << forgotten.output;
  ToolRun again = RunTool("--demo --no-server --forget");  // nothing left to forget
  EXPECT_EQ(again.exit_code, 0) << again.output;
  EXPECT_EQ(again.output, "no names of disc DE30C0DE in D: were kept: nothing to forget\n");
  EXPECT_NE(forgotten.output.find("(titles from the CDDB test server on loopback)"), std::string::npos)
      << forgotten.output;
}

TEST(HostTool, ShowsTheInfoBoxTextOfADemoTrack) {
  ToolRun run = RunTool("--demo --info 2");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("Info Box of D:\\Track02.cda: "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("  Size: 4410000 bytes\n  Length: 25 seconds\n  CD-DA 44100Hz Stereo\n"
                            "  1411kbit\n  Pre-emphasis: No\n  Digital copy: Prohibited\n"),
            std::string::npos)
      << run.output;

}

TEST(HostTool, ListsADiscImage) {
  char temp[MAX_PATH] = {};
  GetTempPathA(sizeof temp, temp);
  std::string directory = std::string(temp) + "host_tool_test_" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(directory.c_str(), nullptr);
  std::string error;
  ASSERT_TRUE(WriteCueImage(MakeAudioDisc({76, 150}), directory, "image", error)) << error;

  ToolRun run = RunTool("--image \"" + directory + "\\image.cue\" --list");
  DeleteFileA((directory + "\\image.cue").c_str());
  DeleteFileA((directory + "\\image.bin").c_str());
  RemoveDirectoryA(directory.c_str());
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("drive D:\n   1    0:01  CD Track 1\n   2    0:02  CD Track 2\n"),
            std::string::npos)
      << run.output;
}

// Where ListImageFiles writes its image.
std::string ImageFolder() {
  char temp[MAX_PATH] = {};
  GetTempPathA(sizeof temp, temp);
  return std::string(temp) + "host_tool_real_" + std::to_string(GetCurrentProcessId()) + "\\";
}

// The tool run on an image (--list unless other arguments are given): a sheet of
// exactly these bytes as real.cue, over a real.bin of bin_bytes zero bytes.
ToolRun ListImageFiles(const std::string& cue_bytes, uint64_t bin_bytes, const std::string& arguments = "--list") {
  std::string directory = ImageFolder();
  CreateDirectoryA(directory.c_str(), nullptr);
  std::string cue = directory + "real.cue", bin = directory + "real.bin";
  std::ofstream(cue, std::ios::binary) << cue_bytes;
  // Zero audio, left sparse: a full-length disc costs no disc space.
  HANDLE file = CreateFileA(bin.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  LARGE_INTEGER size;
  size.QuadPart = static_cast<LONGLONG>(bin_bytes);
  SetFilePointerEx(file, size, nullptr, FILE_BEGIN);
  SetEndOfFile(file);
  CloseHandle(file);
  ToolRun run = RunTool("--image \"" + cue + "\" " + arguments);
  DeleteFileA(cue.c_str());
  DeleteFileA(bin.c_str());
  RemoveDirectoryA(directory.c_str());
  return run;
}

// A sheet of real disc over a BIN of the given length, as the tool reads it.
ToolRun ListImage(const std::string& sheet, uint64_t bin_sectors) {
  return ListImageFiles("FILE \"real.bin\" BINARY\r\n" + sheet, bin_sectors * 2352);
}

// An enhanced CD: two audio tracks, and a data track in a second session.
constexpr char kEnhancedCdSheet[] =
    "TRACK 01 AUDIO\r\nINDEX 01 00:00:00\r\nTRACK 02 AUDIO\r\nINDEX 01 00:02:00\r\n"
    "REM SESSION 02\r\nTRACK 03 MODE1/2352\r\nINDEX 01 00:05:00\r\n";

TEST(HostTool, ListsImagesOfRealDiscs) {
  struct Case {
    const char* what;
    const char* sheet;
    const char* listing;
  } cases[] = {
      // Named by CD-Text from the sheet's lines, numbered as the disc numbers its tracks.
      {"first track 2",
       "PERFORMER P\r\nTRACK 02 AUDIO\r\nTITLE Two\r\nINDEX 01 00:00:00\r\nTRACK 03 AUDIO\r\nTITLE Three\r\n"
       "INDEX 01 00:02:00\r\nTRACK 04 AUDIO\r\nTITLE Four\r\nINDEX 01 00:04:00\r\n",
       "drive D:\n   2    0:02  P - Two\n   3    0:02  P - Three\n   4    0:03  P - Four\n"},
      {"audio before track 1",
       "PERFORMER P\r\nTRACK 01 AUDIO\r\nTITLE One\r\nINDEX 00 00:00:00\r\nINDEX 01 00:01:00\r\n"
       "TRACK 02 AUDIO\r\nTITLE Two\r\nINDEX 01 00:03:00\r\n",
       "drive D:\n   1    0:02  P - One\n   2    0:04  P - Two\n"},
      {"enhanced CD", kEnhancedCdSheet,
       // The data track lies after the session gap, as on the pressed disc.
       // Track 2 ends at the audio session's lead-out, not at the data track.
       "drive D:\n   1    0:02  CD Track 1\n   2    0:03  CD Track 2\n   3    0:02  CD Data Track\n"},
  };
  for (const Case& c : cases) {
    ToolRun run = ListImage(c.sheet, 75 * 7);
    EXPECT_EQ(run.exit_code, 0) << c.what << "\n" << run.output;
    EXPECT_NE(run.output.find(c.listing), std::string::npos) << c.what << "\n" << run.output;
  }
}

// An enhanced CD whose audio is the disc the MusicBrainz stand-in knows from
// its release file (tracks at 150, 20000 and 40000 frames, audio lead-out at
// 60000), listed by a copy of the tool whose settings turn MusicBrainz on;
// its release's front cover comes from the Cover Art Archive stand-in.
TEST(HostTool, ListsARealDiscImageWithNamesFromMusicBrainzAndWritesItsCover) {
  if (SharedDataDir().empty()) GTEST_SKIP() << "shared data absent";
  MusicBrainzTestServer server;
  CoverArtTestServer covers;
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(covers.Start());
  const std::wstring cached = PluginDataFolder() + L"\\aff4a693-5970-4e2e-bd46-e2ee49c22de7.jpg";
  DeleteFileW(cached.c_str());
  char temp[MAX_PATH] = {};
  GetTempPathA(sizeof temp, temp);
  std::string directory = std::string(temp) + "host_tool_mb_" + std::to_string(GetCurrentProcessId()) + "\\";
  CreateDirectoryA(directory.c_str(), nullptr);
  for (const char* file : {"vantrel-host.exe", "in_Vantrel.dll"})
    ASSERT_TRUE(CopyFileA((ProgramDirectory() + file).c_str(), (directory + file).c_str(), FALSE)) << file;
  auto write_settings = [&](const char* use_cover_art) {
    std::ofstream(directory + "ZovorUruvid.ini")
        << "[Vantrel Input Plugin]\r\nUseMusicBrainz=1\r\nUseCDText=0\r\nMusicBrainzAddress=" << server.Address()
        << "\r\nCoverArtAddress=" << covers.Address() << "\r\nUseCoverArt=" << use_cover_art << "\r\n";
  };
  std::ofstream(directory + "real.cue", std::ios::binary)
      << "FILE \"real.bin\" BINARY\r\nTRACK 01 AUDIO\r\nINDEX 01 00:00:00\r\nTRACK 02 AUDIO\r\nINDEX 01 04:24:50\r\n"
         "TRACK 03 AUDIO\r\nINDEX 01 08:51:25\r\nREM SESSION 02\r\nTRACK 04 MODE1/2352\r\nINDEX 01 13:18:00\r\n";
  HANDLE bin = CreateFileA((directory + "real.bin").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  LARGE_INTEGER size;
  size.QuadPart = LONGLONG{59850 + 75} * 2352;
  SetFilePointerEx(bin, size, nullptr, FILE_BEGIN);
  SetEndOfFile(bin);
  CloseHandle(bin);

  std::string program = directory + "vantrel-host.exe";
  const std::string image = "--image \"" + directory + "real.cue\" ";
  write_settings("0");
  ToolRun without = RunProgram(program, image + "--art 1");
  write_settings("1");
  ToolRun run = RunProgram(program, image + "--list --art 1 --out \"" + directory + "cover.jpg\"");
  std::ifstream written(directory + "cover.jpg", std::ios::binary);
  const std::string cover((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
  written.close();
  for (const char* file : {"vantrel-host.exe", "in_Vantrel.dll", "ZovorUruvid.ini", "real.cue", "real.bin", "cover.jpg"})
    DeleteFileA((directory + file).c_str());
  RemoveDirectoryA(directory.c_str());
  DeleteFileW(cached.c_str());
  EXPECT_EQ(without.exit_code, 1) << without.output;
  EXPECT_NE(without.output.find("vantrel-host: no cover for D:\\Track01.cda: fetching covers is off (UseCoverArt=0)\n"),
            std::string::npos)
      << without.output;
  EXPECT_EQ(run.exit_code, 0) << run.output;
  // Tracks 1 and 3 are credited to other artists than the release ("m-flo"),
  // track 1 to "m-flo\u2665BoA", its heart in the code page or "?".
  EXPECT_NE(run.output.find("   1    4:24  m-flo"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("BoA - the Love Bug\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("   3    4:26  BAGDAD CAFE THE trench town - the Love Bug (cover)\n"), std::string::npos)
      << run.output;
  const std::string served = CoverArtTestServer::Image();
  EXPECT_NE(run.output.find("cover of D:\\Track01.cda: JPEG, " + std::to_string(served.size()) + " bytes, written to "),
            std::string::npos)
      << run.output;
  EXPECT_TRUE(cover == served) << "the file holds the served image, " << cover.size() << " bytes";
}

// 100 x 4500 sectors are 100 minutes; with the 150 frames before the first sector the lead-out
// would stand at 100:02:00. The exit code is 1, as for other failures with the disc, since the
// arguments themselves are valid.
TEST(HostTool, RefusesAnImageLongerThanACdHolds) {
  // 100 minutes: a drive's MSF minutes would have no room for the lead-out.
  ToolRun run = ListImage("TRACK 01 AUDIO\r\nINDEX 01 00:00:00\r\nTRACK 02 AUDIO\r\nINDEX 01 98:00:00\r\n",
                          uint64_t{100} * 4500);
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_NE(run.output.find("is not a disc a CD could hold: lead-out past 99:59:74"), std::string::npos)
      << run.output;
  // The image is refused before any of the listing is printed.
  EXPECT_EQ(run.output.find("drive D:"), std::string::npos) << run.output;
}

// What is wrong with an image, in one line that names the file at fault; an
// image refused ends the tool with exit code 1, one merely odd is listed.
TEST(HostTool, SaysInOneLineWhatIsWrongWithAnImage) {
  std::string tracks_to_100 = "FILE \"real.bin\" BINARY\r\n";
  for (unsigned t = 1; t <= 100; ++t) {
    char lines[64];
    std::snprintf(lines, sizeof lines, "TRACK %02u AUDIO\r\nINDEX 01 %02u:%02u:00\r\n", t, t / 60, t % 60);
    tracks_to_100 += lines;
  }
  const std::string one_track = "FILE \"real.bin\" BINARY\r\nTRACK 01 AUDIO\r\nINDEX 01 00:00:00\r\n";
  const std::string cue = ImageFolder() + "real.cue", bin = ImageFolder() + "real.bin";
  // An executable's start, then what would clear a terminal.
  const char binary[] = "\x7F" "ELF\x01\x01\x01\0\0\0\x1B[2J\r\n\x9B" "2J and more";
  struct Case {
    const char* what;
    std::string sheet;
    uint64_t bin_bytes;
    int exit_code;
    std::string first_line;
  } cases[] = {
      {"100 tracks", tracks_to_100, 0, 1, cue + ": line 200: TRACK 100: a disc holds tracks 1 to 99"},
      {"an empty sheet", "", 0, 1, cue + ": the sheet is empty"},
      {"a sheet of blank lines", "\r\n  \r\n", 0, 1, cue + ": the sheet is empty"},
      {"a binary file", std::string(binary, sizeof binary - 1), 0, 1,
       cue + ": not a cue sheet: it holds binary data (a NUL byte on line 1), starting "
             "\"\\x7FELF\\x01\\x01\\x01\\x00\\x00\\x00\\x1B[2J\\x0D\\x0A...\""},
      {"a sheet saved as UTF-16", std::string("\xFF\xFE" "F\0I\0L\0E\0", 10), 0, 1,
       cue + ": the sheet is UTF-16 text, which is not read: save it as UTF-8"},
      {"terminal controls for a command", "\x1B]0;title\x07\x1B[2J\r\n", 0, 1,
       cue + ": line 1: unknown command \\x1B]0;title\\x07\\x1B[2J"},
      {"a BIN of 76 sectors and 100 bytes", one_track, 76 * 2352 + 100, 0,
       bin + " is 178852 bytes, not whole sectors of 2352: its last 100 bytes are left out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ToolRun run = ListImageFiles(c.sheet, c.bin_bytes);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.output;
    EXPECT_EQ(run.output.substr(0, run.output.find("\n")), "vantrel-host: " + c.first_line);
    if (c.exit_code != 0) {
      EXPECT_EQ(run.output.find("\n") + 1, run.output.size()) << "one line:\n" << run.output;
    }
  }
  // The partial sector is left out: 76 sectors are 1 second and 1 frame.
  ToolRun run = ListImageFiles(one_track, 76 * 2352 + 100);
  EXPECT_NE(run.output.find("drive D:\n   1    0:01  CD Track 1\n"), std::string::npos) << run.output;
}

// A directory of the test's own under the temporary directory, removed with
// what it holds.
class TempDirectory {
 public:
  // The path depends only on the process number, so only one object of this class may exist at a
  // time; a second one would share the directory and its removal.
  TempDirectory() {
    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof temp, temp);
    path_ = std::string(temp) + "host_tool_play_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(path_.c_str(), nullptr);
  }
  // Files go first, since RemoveDirectoryA fails on a directory that still holds something. A file
  // that was not registered through File would therefore keep the directory alive.
  ~TempDirectory() {
    for (const std::string& file : files_) DeleteFileA(file.c_str());
    RemoveDirectoryA(path_.c_str());
  }
  // Registers a name for removal and returns its full path; it creates nothing. Call it for every
  // file that will appear in the directory, even when the path itself is not needed. The result is
  // a copy, so it stays valid when the list grows.
  std::string File(const std::string& name) {
    files_.push_back(path_ + "\\" + name);
    return files_.back();
  }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

// The sample bytes of a WAV file: what follows its "data" chunk header.
std::vector<uint8_t> WavSamples(const std::string& path) {
  std::ifstream in(PathOfUtf8(path), std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (size_t at = 12; at + 8 <= bytes.size();) {
    uint32_t size = bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 | uint32_t{bytes[at + 7]} << 24;
    if (std::string(bytes.begin() + at, bytes.begin() + at + 4) == "data") {
      size_t end = std::min(bytes.size(), at + 8 + size);
      return std::vector<uint8_t>(bytes.begin() + at + 8, bytes.begin() + end);
    }
    at += 8 + size + (size & 1);
  }
  return {};
}

// The WAV holds sectors first, first + 1, ... of the disc, count of them.
::testing::AssertionResult WavHoldsSectors(const std::string& path, uint32_t first, uint32_t count) {
  std::vector<uint8_t> samples = WavSamples(path);
  // The length is checked first, so extra or lost sectors are reported as such and not as a wrong
  // pattern.
  if (samples.size() != size_t{count} * 2352)
    return ::testing::AssertionFailure() << samples.size() << " bytes of audio instead of " << count << " sectors";
  // An empty string means that the stream matches; otherwise the text describes what was wrong and
  // becomes the failure message.
  std::string fault = CheckSectorStream(samples.data(), samples.size(), first);
  if (!fault.empty()) return ::testing::AssertionFailure() << fault;
  return ::testing::AssertionSuccess();
}

TEST(HostTool, PlaysADemoTrackIntoAWavFileWithTheDiscsSamples) {
  TempDirectory directory;
  std::string wav = directory.File("track2.wav");
  ToolRun run = RunTool("--demo --play 2 --out \"" + wav + "\"");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find(wav + ": 4410000 bytes of audio (0:25)"), std::string::npos) << run.output;
  // Track 1 lasts 20 seconds, or 1500 sectors, so track 2 starts at sector 1500; its 25 seconds
  // are 1875 sectors, the 4410000 bytes named above.
  EXPECT_TRUE(WavHoldsSectors(wav, 1500, 1875));  // track 2 of the demo disc
}

TEST(HostTool, WithoutArgumentsPlaysTrackOneOfTheDemoDiscIntoDemoWavBesideIt) {
  std::string wav = ProgramDirectory() + "demo.wav";
  DeleteFileA(wav.c_str());
  ToolRun run = RunTool("");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find(wav + ": 3528000 bytes of audio (0:20)"), std::string::npos) << run.output;
  EXPECT_TRUE(WavHoldsSectors(wav, 0, 1500));
  EXPECT_NE(run.output.find("Info Box of D:\\Track01.cda: "), std::string::npos) << run.output;
  // What the plug-in's record holds is for --verbose only.
  EXPECT_EQ(run.output.find("module record"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("IsOurFile"), std::string::npos) << run.output;
  run = RunTool("--demo --no-server --list --verbose");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("module record at "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("IsOurFile answers:\n"), std::string::npos) << run.output;
}

TEST(HostTool, SeeksIntoATrack) {
  TempDirectory directory;
  std::string wav = directory.File("seek.wav");
  ToolRun run = RunTool("--demo --play 1 --seek 10000 --out \"" + wav + "\"");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  // 10000 ms at 75 sectors a second skip 750 of the track's 1500 sectors.
  EXPECT_TRUE(WavHoldsSectors(wav, 750, 750));  // the second half of track 1
}

TEST(HostTool, PlaysATrackOfADiscImage) {
  TempDirectory directory;
  std::string cue = directory.File("image.cue");
  // Only registered for removal: WriteCueImage creates the BIN beside the sheet.
  directory.File("image.bin");
  std::string wav = directory.File("image.wav");
  std::string error;
  // The function wants a directory and a base name, so the file name is cut off the sheet's path.
  ASSERT_TRUE(WriteCueImage(MakeAudioDisc({76, 150}), cue.substr(0, cue.rfind('\\')), "image", error)) << error;
  ToolRun run = RunTool("--image \"" + cue + "\" --play 2 --out \"" + wav + "\"");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_TRUE(WavHoldsSectors(wav, 76, 150));
}

// FLAGS PRE in the sheet reaches the TOC: the Info Box says so, and the track
// plays de-emphasised, as the plug-in's default settings ask.
TEST(HostTool, PlaysAPreEmphasisedTrackOfADiscImageDeEmphasised) {
  TempDirectory directory;
  std::string cue = directory.File("pre.cue");
  directory.File("pre.bin");
  std::string wav = directory.File("pre.wav");
  DiscModel layout = MakeAudioDisc({76});
  layout.tracks[0].control = kControlPreEmphasis;
  std::vector<uint8_t> audio = NoiseSectors(76, 5);
  std::string error;
  ASSERT_TRUE(WriteCueImageOfAudio(layout, audio, cue.substr(0, cue.rfind('\\')), "pre", error)) << error;

  ToolRun run = RunTool("--image \"" + cue + "\" --info 1");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("  Pre-emphasis: Yes\n"), std::string::npos) << run.output;

  run = RunTool("--image \"" + cue + "\" --play 1 --out \"" + wav + "\"");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  TDeEmphasis filter;
  filter.Filter(audio.data(), audio.data(), audio.size() / 4);
  EXPECT_TRUE(WavSamples(wav) == audio);
}

// The last audio track of an enhanced CD plays to the audio session's end and
// never into the session gap before the data track.
TEST(HostTool, PlaysTheLastAudioTrackOfAnEnhancedCdToItsSessionsEnd) {
  TempDirectory directory;
  std::string cue = directory.File("enhanced.cue");
  std::string bin = directory.File("enhanced.bin");
  std::string wav = directory.File("enhanced.wav");
  std::string error;
  ASSERT_TRUE(WriteCueImage(MakeAudioDisc({76, 150}), cue.substr(0, cue.rfind('\\')), "enhanced", error)) << error;
  // A data track of 75 sectors in a second session, right after the audio in the BIN.
  std::ofstream(cue, std::ios::binary | std::ios::app) << "REM SESSION 02\r\nTRACK 03 MODE1/2352\r\nINDEX 01 00:03:01\r\n";
  // The sheet puts the data track at 00:03:01, sector 226, just behind the 76 + 150 sectors of
  // audio; these zero bytes fill its 75 sectors.
  std::ofstream(bin, std::ios::binary | std::ios::app) << std::string(75 * 2352, '\0');
  ToolRun run = RunTool("--image \"" + cue + "\" --play 2 --out \"" + wav + "\"");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  // Playing on into the gap or the data track would make the WAV longer than 150 sectors.
  EXPECT_TRUE(WavHoldsSectors(wav, 76, 150));
}

// --rip reads through the extended read, not the playback path: a
// pre-emphasised track comes out as the disc holds it, where --play filters it.
TEST(HostTool, RipsATrackOfADiscImageWithTheDiscsExactSamples) {
  TempDirectory directory;
  std::string cue = directory.File("rip.cue");
  directory.File("rip.bin");
  std::string wav = directory.File("rip.wav");
  DiscModel layout = MakeAudioDisc({76, 150});
  layout.tracks[0].control = kControlPreEmphasis;
  std::vector<uint8_t> audio = NoiseSectors(226, 7);
  std::string error;
  ASSERT_TRUE(WriteCueImageOfAudio(layout, audio, cue.substr(0, cue.rfind('\\')), "rip", error)) << error;
  ToolRun run = RunTool("--image \"" + cue + "\" --rip 1 --out \"" + wav + "\"");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("ripping D:\\Track01.cda: "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(wav + ": 178752 bytes of audio (0:01)"), std::string::npos) << run.output;
  EXPECT_TRUE(WavSamples(wav) == std::vector<uint8_t>(audio.begin(), audio.begin() + 76 * 2352));
}

// As a new user would see secure reading at work: the image's drive reads
// two sectors wrong, without an error, the first time; a secure rip still
// equals the image, today's read does not, and each says how it read.
TEST(HostTool, ASecureRipOfADriveThatMisreadsEqualsTheImage) {
  TempDirectory directory;
  std::string cue = directory.File("secure.cue");
  directory.File("secure.bin");
  std::string wav = directory.File("secure.wav");
  // Long enough that the drive's cache test, which reads three blocks spread
  // over the track, leaves the misread sectors to the rip.
  DiscModel layout = MakeAudioDisc({750, 150});
  std::vector<uint8_t> audio = NoiseSectors(900, 9);
  std::string error;
  ASSERT_TRUE(WriteCueImageOfAudio(layout, audio, cue.substr(0, cue.rfind('\\')), "secure", error)) << error;
  const std::vector<uint8_t> track(audio.begin(), audio.begin() + 750 * 2352);
  struct Case {
    const char* options;
    bool equals_image;
    const char* says;
  } cases[] = {
      // C2 pointers on the tool's default interface.
      {"--secure", true, "secure read: 2 sectors read again, 0 never agreed; C2 pointers used; no audio cache\n"},
      {"--secure --no-c2", true,
       "secure read: 2 sectors read again, 0 never agreed; no C2 pointers: every block read twice; no audio cache\n"},
      {"", false, "not a secure read: the drive's sectors were taken as they came\n"},
  };
  for (const Case& c : cases) {
    ToolRun run = RunTool("--image \"" + cue + "\" --rip 1 --misread-once 60,61 " + c.options + " --out \"" + wav + "\"");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    EXPECT_EQ(WavSamples(wav) == track, c.equals_image) << c.options;
  }
  ToolRun lost = RunTool("--image \"" + cue + "\" --rip 1 --secure --misread-always 70 --out \"" + wav + "\"");
  EXPECT_NE(lost.exit_code, 0);
  EXPECT_NE(lost.output.find("1 never agreed (at 00:00.70)"), std::string::npos) << lost.output;
  // The failure names that sector, not where the delivered blocks ended.
  EXPECT_NE(lost.output.find("the sector at 00:00.70 cannot be read; no file written"), std::string::npos)
      << lost.output;
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A rip or play that fails part way, over a file the user already has: the
// image's BIN is cut short once the tool has started on it, so that the rest
// of the track cannot be read.
TEST(HostTool, AFailedRipOrPlayLeavesAnExistingFileAsItWasAndNoPartOfANewOne) {
  TempDirectory directory;
  std::string cue = directory.File("cut.cue");
  std::string bin = directory.File("cut.bin");
  std::string wav = directory.File("mine.wav");
  const std::string folder = cue.substr(0, cue.rfind('\\'));
  { std::ofstream(cue, std::ios::binary) << "FILE \"cut.bin\" BINARY\r\nTRACK 01 AUDIO\r\nINDEX 01 00:00:00\r\n"; }
  const std::string mine = "the user's own file, not a WAV";
  for (const char* action : {"--rip 1", "--play 1"}) {
    // Twenty minutes of silence, without writing them: long enough that the
    // cut comes before the end.
    HANDLE image = CreateFileA(bin.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(image, INVALID_HANDLE_VALUE);
    auto resize = [&](uint32_t sectors) {
      LARGE_INTEGER size;
      size.QuadPart = int64_t{sectors} * 2352;
      return SetFilePointerEx(image, size, nullptr, FILE_BEGIN) && SetEndOfFile(image);
    };
    ASSERT_TRUE(resize(20 * 60 * 75));
    { std::ofstream(wav, std::ios::binary) << mine; }
    bool cut = false;
    ToolRun run = RunProgram(ProgramDirectory() + "vantrel-host.exe",
                             "--image \"" + cue + "\" " + action + " --out \"" + wav + "\"", "",
                             [&](const std::string& output) {
                               if (!cut && output.find(" into ") != std::string::npos) cut = resize(75);
                             });
    CloseHandle(image);
    ASSERT_TRUE(cut) << action << "\n" << run.output;
    EXPECT_EQ(run.exit_code, 1) << action << "\n" << run.output;
    EXPECT_NE(run.output.find("no file written"), std::string::npos) << action << "\n" << run.output;
    EXPECT_EQ(FileText(wav), mine) << action << run.output;
    EXPECT_EQ(NamesInFolder(folder), (std::vector<std::string>{"cut.bin", "cut.cue", "mine.wav"})) << action;
  }
}

// A copy of the tool and the plug-in in a folder of their own, with settings
// of their own beside them: for runs that change the settings file.
class PrivateTool {
 public:
  explicit PrivateTool(const std::string& settings) {
    for (const char* file : {"vantrel-host.exe", "in_Vantrel.dll"})
      EXPECT_TRUE(CopyFileA((ProgramDirectory() + file).c_str(), directory_.File(file).c_str(), FALSE)) << file;
    std::ofstream(directory_.File("ZovorUruvid.ini")) << "[Vantrel Input Plugin]\r\n" << settings;
  }
  ToolRun Run(const std::string& arguments) { return RunProgram(directory_.File("vantrel-host.exe"), arguments); }
  std::string File(const std::string& name) { return directory_.File(name); }

 private:
  TempDirectory directory_;
};

// A disc of noise as a CUE image, and what a rip of each of its tracks must
// hold: the disc's own samples.
struct NoiseDisc {
  explicit NoiseDisc(TempDirectory& directory, const std::vector<uint32_t>& tracks = {300, 200, 250})
      : layout(MakeAudioDisc(tracks)), audio(NoiseSectors(layout.leadout_lba, 27)) {
    cue = directory.File("noise.cue");
    directory.File("noise.bin");
    std::string error;
    EXPECT_TRUE(WriteCueImageOfAudio(layout, audio, cue.substr(0, cue.rfind('\\')), "noise", error)) << error;
  }
  std::vector<uint8_t> Track(int n) const {
    const uint32_t start = layout.tracks[n - 1].start_lba;
    return std::vector<uint8_t>(audio.begin() + start * 2352,
                                audio.begin() + (start + layout.TrackLength(n)) * 2352);
  }
  // The record AccurateRip keeps of it: its tracks' v2 checksums, 5 rips each.
  TAccurateRipPressing Pressing() const {
    TAccurateRipPressing pressing;
    for (int n = 1; n <= 3; ++n) {
      std::vector<uint8_t> pcm = Track(n);
      TAccurateRipSums sums = AccurateRipSumsOf(pcm.data(), pcm.size(), n == 1, n == 3);
      pressing.Tracks.push_back({5, sums.V2, sums.Frame450});
    }
    return pressing;
  }
  TAccurateRipIds Ids() const {
    TDiscTOC toc;
    BuildTocResponse(layout, true, 1, toc);
    TAccurateRipIds ids;
    EXPECT_TRUE(AccurateRipIdsOf(toc, ids));
    return ids;
  }

  DiscModel layout;
  std::vector<uint8_t> audio;
  std::string cue;
};

// The drive's offset, from AccurateRip's list by its INQUIRY names, and found
// from a disc the database knows by the tracks' frame-450 checksums.
TEST(HostTool, FindsTheDrivesReadOffsetFromTheListAndFromTheDisc) {
  AccurateRipTestServer server;
  ASSERT_TRUE(server.Start());
  TempDirectory directory;
  NoiseDisc disc(directory, {600, 600, 600});
  ASSERT_TRUE(server.Serve(disc.Ids(), {disc.Pressing()}));
  ASSERT_TRUE(server.ServeDriveOffsets(DriveOffsetsBytes({{48, "OTHER - DRIVE", 9}, {667, "VANTREL - VIRTUAL CDROM", 21}})));
  PrivateTool tool("AccurateRipAddress=" + server.Address() + "\r\n");
  ToolRun listed = tool.Run("--image \"" + disc.cue + "\" --offset");
  EXPECT_EQ(listed.exit_code, 0) << listed.output;
  EXPECT_EQ(listed.output, "D: VANTREL - VIRTUAL CDROM: read offset +667 (AccurateRip's list, 21 submissions)\n");

  for (int offset : {667, -472}) {
    ToolRun found = tool.Run("--image \"" + disc.cue + "\" --drive-offset " + std::to_string(offset) + " --find-offset");
    EXPECT_EQ(found.exit_code, 0) << found.output;
    const std::string said = std::string("read offset ") + (offset > 0 ? "+" : "") + std::to_string(offset) +
                             ", confirmed by tracks 1, 2, 3 (searched -5000 to +5000 samples on 3 tracks, ";
    EXPECT_EQ(found.output.find(said), 0u) << found.output;
  }
  // A damaged list is an error, never an offset.
  std::vector<uint8_t> damaged = DriveOffsetsBytes({{667, "VANTREL - VIRTUAL CDROM", 21}});
  damaged.pop_back();
  ASSERT_TRUE(server.ServeDriveOffsets(damaged));
  ToolRun refused = tool.Run("--image \"" + disc.cue + "\" --offset");
  EXPECT_EQ(refused.exit_code, 1) << refused.output;
  EXPECT_NE(refused.output.find("AccurateRip's list of drives is damaged"), std::string::npos) << refused.output;
  // A server without the list answered, and is not called silent; no copy is kept in a fresh APPDATA.
  ASSERT_EQ(server.Control("forget DriveOffsets.bin"), "ok");
  char app_data[32768] = {};
  const DWORD had_app_data = GetEnvironmentVariableA("APPDATA", app_data, sizeof app_data);
  const std::string fresh_app_data = directory.File("appdata");
  CreateDirectoryA(fresh_app_data.c_str(), nullptr);
  SetEnvironmentVariableA("APPDATA", fresh_app_data.c_str());
  ToolRun missing = tool.Run("--image \"" + disc.cue + "\" --offset");
  SetEnvironmentVariableA("APPDATA", had_app_data ? app_data : nullptr);
  RemoveDirectoryA((fresh_app_data + "\\Vantrel").c_str());
  RemoveDirectoryA(fresh_app_data.c_str());
  EXPECT_EQ(missing.exit_code, 1) << missing.output;
  EXPECT_NE(missing.output.find(": " + server.Address() + " answered not found, and none kept"), std::string::npos)
      << missing.output;
}

// The demo disc with a track hidden before track 1: listed as track 0, and
// --rip 0 writes it; the plain demo disc has none.
TEST(HostTool, ListsAndRipsTheHiddenTrackBeforeTrackOne) {
  TempDirectory directory;
  const std::string wav = directory.File("hidden.wav");
  ToolRun run = RunTool("--demo --no-server --hidden-track --list --rip 0 --out \"" + wav + "\"");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("   0    0:10  Vantrel Demo Ensemble - Hidden track\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("   1    0:20  "), std::string::npos) << run.output;
  EXPECT_TRUE(WavHoldsSectors(wav, 0, 750));
  // The other commands that take a track take track 0 too; a disc without one refuses each alike.
  struct Case {
    const char* arguments;
    const char* said;
  } cases[] = {
      {"--play 0 --out", "\\hidden.wav: 1764000 bytes of audio (0:10)\n"},
      {"--rip 0 --out", "\\hidden.wav: 1764000 bytes of audio (0:10)\n"},
      {"--info 0", "Info Box of D:\\Track00.cda: Vantrel Demo Ensemble - Hidden track\n  Size: 1764000 bytes\n"},
      {"--tags 0", "  length            10000\n"},
      {"--tags 0", "  formatinformation Size: 1764000 bytes\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const std::string arguments =
        std::string(c.arguments) + (std::strstr(c.arguments, "--out") ? " \"" + wav + "\"" : "");
    DeleteFileA(wav.c_str());
    run = RunTool("--demo --no-server --hidden-track " + arguments);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
    run = RunTool("--demo --no-server " + arguments);
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_EQ(run.output, "vantrel-host: the disc in D: hides no track before track 1 (no track 0)\n");
  }
}

// A drive that returns its audio 667 samples late: with --read-offset 667 every
// track of --rip all is the disc's own audio, without it none is.
TEST(HostTool, RipsEveryTrackCorrectedForTheDrivesReadOffset) {
  TempDirectory directory;
  NoiseDisc disc(directory);
  PrivateTool tool("");
  const std::string out = tool.File("rips");
  for (bool corrected : {true, false}) {
    SCOPED_TRACE(corrected ? "corrected" : "not corrected");
    ToolRun run = tool.Run("--image \"" + disc.cue + "\" --drive-offset 667" +
                           (corrected ? " --read-offset 667" : "") + " --rip all --out \"" + out + "\"");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    for (int n = 1; n <= 3; ++n) {
      const std::string wav = out + "\\Track0" + std::to_string(n) + ".wav";
      std::vector<uint8_t> pcm = WavSamples(wav);
      EXPECT_EQ(pcm.size(), disc.Track(n).size()) << n;
      // The last track's last 667 samples lie past the disc's end: silence.
      std::vector<uint8_t> want = disc.Track(n);
      if (n == 3) std::fill(want.end() - 667 * 4, want.end(), 0);
      EXPECT_EQ(pcm == want, corrected) << "track " << n;
      DeleteFileA(wav.c_str());
    }
  }
  RemoveDirectoryA(out.c_str());
  std::ifstream settings(tool.File("ZovorUruvid.ini"));
  std::string text((std::istreambuf_iterator<char>(settings)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find("ReadOffsetOf"), std::string::npos) << "--read-offset is for the run only: " << text;
}

TEST(HostTool, VerifiesRipsAgainstTheAccurateRipDatabase) {
  AccurateRipTestServer server;
  ASSERT_TRUE(server.Start());
  TempDirectory directory;
  NoiseDisc disc(directory);
  ASSERT_TRUE(server.Serve(disc.Ids(), {disc.Pressing()}));
  PrivateTool tool("AccurateRipAddress=" + server.Address() + "\r\n");
  const std::string out = tool.File("rips");
  struct Case {
    const char* what;
    const char* arguments;
    int exit_code;
    const char* verdict;
  } cases[] = {
      {"corrected", " --read-offset 667", 0, "accurate (confidence 5, v2)"},
      {"not corrected", "", 2, "not accurate (5 rips of this pressing differ)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ToolRun run = tool.Run("--image \"" + disc.cue + "\" --drive-offset 667" + c.arguments + " --rip all --out \"" +
                           out + "\" --verify");
    EXPECT_EQ(run.exit_code, c.exit_code) << run.output;
    for (int n = 1; n <= 3; ++n) {
      EXPECT_NE(run.output.find("track 0" + std::to_string(n) + "  v1 "), std::string::npos) << run.output;
      DeleteFileA((out + "\\Track0" + std::to_string(n) + ".wav").c_str());
    }
    size_t verdicts = 0;
    for (size_t at = run.output.find(c.verdict); at != std::string::npos; at = run.output.find(c.verdict, at + 1))
      ++verdicts;
    EXPECT_EQ(verdicts, 3u) << run.output;
  }
  // A disc the database does not know still gets its files, and exit code 2.
  ASSERT_EQ(server.Control("forget " + AccurateRipRecordPath(disc.Ids())), "ok");
  ToolRun unknown = tool.Run("--image \"" + disc.cue + "\" --rip 2 --out \"" + tool.File("two.wav") + "\" --verify");
  EXPECT_EQ(unknown.exit_code, 2) << unknown.output;
  EXPECT_NE(unknown.output.find("track 02  v1 "), std::string::npos) << unknown.output;
  EXPECT_NE(unknown.output.find("not in the database"), std::string::npos) << unknown.output;
  EXPECT_EQ(WavSamples(tool.File("two.wav")), disc.Track(2));
  RemoveDirectoryA(out.c_str());

  // With the plug-in's own check on, the Info Box after a rip shows its verdict and how it read.
  ASSERT_TRUE(server.Serve(disc.Ids(), {disc.Pressing()}));
  PrivateTool checking("AccurateRipAddress=" + server.Address() + "\r\nUseAccurateRip=1\r\n");
  ToolRun shown = checking.Run("--image \"" + disc.cue + "\" --drive-offset 667 --read-offset 667 --rip 2 --out \"" +
                               checking.File("two.wav") + "\" --info 2");
  EXPECT_EQ(shown.exit_code, 0) << shown.output;
  EXPECT_NE(shown.output.find("  AccurateRip: accurate (confidence 5, v2)\n  Last rip: not a secure read"),
            std::string::npos)
      << shown.output;
  EXPECT_LT(shown.output.find("bytes of audio"), shown.output.find("Info Box of D:\\Track02.cda")) << shown.output;
}

// The demo answers --verify from its own AccurateRip stand-in, which knows the demo
// disc as read without an offset: a drive 667 samples late is not accurate until
// corrected.
TEST(HostTool, VerifiesTheDemoDiscAgainstItsOwnRecord) {
  TempDirectory directory;
  const std::string out = directory.File("rips");
  struct Case {
    const char* arguments;
    int exit_code;
    const char* verdict;
  } cases[] = {
      {"", 0, "accurate (confidence 7, v2)"},
      {" --drive-offset 667", 2, "not accurate (7 rips of this pressing differ)"},
      {" --drive-offset 667 --read-offset 667", 0, "accurate (confidence 7, v2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    ToolRun run = RunTool(std::string("--demo") + c.arguments + " --rip all --out \"" + out + "\" --verify");
    EXPECT_EQ(run.exit_code, c.exit_code) << run.output;
    EXPECT_NE(run.output.find(" at http://127.0.0.1:"), std::string::npos) << run.output;
    for (int n = 1; n <= 5; ++n) {
      const size_t at = run.output.find("track 0" + std::to_string(n) + "  v1 ");
      ASSERT_NE(at, std::string::npos) << run.output;
      const std::string line = run.output.substr(at, run.output.find('\n', at) - at);
      const size_t verdict_at = line.size() - std::min(line.size(), std::strlen(c.verdict));
      EXPECT_EQ(line.substr(verdict_at), c.verdict) << run.output;
      DeleteFileA((out + "\\Track0" + std::to_string(n) + ".wav").c_str());
    }
  }
  RemoveDirectoryA(out.c_str());
}

// What the tool cannot do for the disc it has: one line that says why, the
// same whichever command met it, exit code 1, and no WAV file.
TEST(HostTool, SaysInOneLineWhyItCannotDoWhatWasAsked) {
  struct Case {
    const char* arguments;
    bool enhanced_cd;  // else the demo disc, or no disc with --list alone
    const char* message;
  } cases[] = {
      {"--demo --play 99", false, "track 99 is not on the disc in D: (its tracks are 1 to 5)"},
      {"--demo --rip 9", false, "track 9 is not on the disc in D: (its tracks are 1 to 5)"},
      {"--demo --info 6", false, "track 6 is not on the disc in D: (its tracks are 1 to 5)"},
      {"--demo --tags 6", false, "track 6 is not on the disc in D: (its tracks are 1 to 5)"},
      {"--tags 4", true, "track 4 is not on the disc in D: (its tracks are 1 to 3)"},
      {"--play 3", true, "track 3 is a data track: only audio tracks play or rip"},
      {"--rip 3", true, "track 3 is a data track: only audio tracks play or rip"},
      {"--demo --play 1 --seek 20000", false, "--seek 20000 is not within track 1, which is 0:20 (20000 ms) long"},
      {"--demo --play 5 --seek 99999", false, "--seek 99999 is not within track 5, which is 0:40 (40000 ms) long"},
      {"--list", false, "no CD drive found: try --demo for the demo disc or --image disc.cue"},
  };
  for (const Case& c : cases) {
    const std::string wav = ProgramDirectory() + "refused.wav";
    DeleteFileA(wav.c_str());
    const bool writes = std::strstr(c.arguments, "--play") || std::strstr(c.arguments, "--rip");
    const std::string arguments = std::string(c.arguments) + (writes ? " --out refused.wav" : "");
    ToolRun run = c.enhanced_cd ? ListImageFiles(std::string("FILE \"real.bin\" BINARY\r\n") + kEnhancedCdSheet,
                                                 75 * 7 * 2352, arguments)
                                : RunTool(arguments);
    EXPECT_EQ(run.exit_code, 1) << c.arguments << "\n" << run.output;
    // That line alone: no playing, no second complaint, nothing else.
    EXPECT_EQ(run.output, std::string("vantrel-host: ") + c.message + "\n") << c.arguments;
    EXPECT_EQ(GetFileAttributesA(wav.c_str()), INVALID_FILE_ATTRIBUTES) << c.arguments;
  }
}

// Arguments that make no sense: the mistake, naming its option, and that
// option's one line of usage; exit code 2.
TEST(HostTool, RefusesArgumentsThatMakeNoSense) {
  struct Case {
    const char* arguments;
    const char* message;
    const char* usage;  // after "usage: vantrel-host [--demo | --image F.cue] "
  } cases[] = {
      {"--bogus", "unknown argument --bogus: vantrel-host --help lists the options",
       "--list | --info N | --tags N | --play N | --rip N"},
      {"--play -1", "--play wants a number from 0 to 99", "--play N [--out F.wav] [--seek ms]"},
      {"--play 100", "--play wants a number from 0 to 99", "--play N [--out F.wav] [--seek ms]"},
      {"--rip 100", "--rip wants a track number from 0 to 99, or all", "--rip N|all [--out F.wav|DIR] [--verify]"},
      {"--demo --list --verify", "--verify needs --rip", "--rip N|all --verify"},
      {"--rip 1 --drive-offset 6", "the virtual drive's options go with --demo or --image",
       "--image F.cue --drive-offset N --rip N"},
      {"--demo --rip 1 --read-offset 6000", "--read-offset wants a number from -5000 to 5000",
       "--read-offset N --rip N"},
      {"--seek 5 --list", "--seek needs --play", "--play N --seek ms"},
      {"--demo --rip 1 --play 1", "--play and --rip exclude each other", "--rip N|all [--out F.wav|DIR] [--verify]"},
      {"--demo --rip 1 --seek 5", "--seek needs --play", "--play N --seek ms"},
      {"--out x.wav --list", "--out needs --play, --rip or --art",
       "--play N --out F.wav | --rip N --out F.wav | --rip all --out DIR | --art N --out F.jpg"},
      {"--demo --art 1 --play 1 --out x", "--out names one file: give --art apart from --play and --rip",
       "--play N --out F.wav | --rip N --out F.wav | --rip all --out DIR | --art N --out F.jpg"},
      {"--art 100", "--art wants a number from 1 to 99", "--art N [--out F.jpg]"},
      {"--demo --image x.cue --list", "--demo and --image exclude each other", "--image F.cue --list"},
      {"--image", "--image wants a file name", "--image F.cue --list"},
      {"--demo", "nothing to do: give --list, --info, --tags, --art, --play, --rip, --offset, --find-offset or --forget",
       "--list | --info N | --tags N | --play N | --rip N"},
      {"--no-server --list", "--no-server goes with --demo", "--demo --no-server --list"},
      {"--demo --list --secure", "--secure needs --rip", "--rip N --secure"},
      {"--rip 1 --misread-once 5", "--misread-once needs --demo or --image: only the virtual drive misreads",
       "--rip N --misread-once LBA[,LBA...]"},
      {"--demo --rip 1 --misread-always 5,x",
       "--misread-always wants sector numbers (LBA, 0 to 449999) separated by commas",
       "--rip N --misread-always LBA[,LBA...]"},
      {"--rip 1 --secure --no-c2", "--no-c2 needs --demo or --image", "--rip N --secure --no-c2"},
  };
  for (const Case& c : cases) {
    ToolRun run = RunTool(c.arguments);
    EXPECT_EQ(run.exit_code, 2) << c.arguments << "\n" << run.output;
    EXPECT_EQ(run.output, std::string("vantrel-host: ") + c.message + "\nusage: vantrel-host [--demo | --image F.cue] " +
                              c.usage + "\n");
  }
}

// CD-Text the way CUE sheets carry it: a CDTEXTFILE beside the sheet, or
// TITLE and PERFORMER lines; with the default settings the list shows them.
TEST(HostTool, ListsADiscImageByItsCdText) {
  TempDirectory directory;
  DiscModel disc = MakeAudioDisc({76, 150});
  CdTextBlockNames names;
  names.titles = {"Image Album", "Opening", "Closing"};
  names.performers = {"Image Band", "Image Band", "Image Band"};
  disc.cd_text = BuildCdTextPacks({names});
  std::string error;
  std::string cue = directory.File("cdtext.cue");
  directory.File("cdtext.bin");
  directory.File("cdtext.cdt");
  ASSERT_TRUE(WriteCueImage(disc, cue.substr(0, cue.rfind('\\')), "cdtext", error)) << error;
  std::string lines = directory.File("lines.cue");
  std::ofstream(lines, std::ios::binary) << "PERFORMER \"Image Band\"\r\nTITLE \"Image Album\"\r\n"
                                            "FILE \"cdtext.bin\" BINARY\r\n"
                                            "TRACK 01 AUDIO\r\nTITLE \"Opening\"\r\nINDEX 01 00:00:00\r\n"
                                            "TRACK 02 AUDIO\r\nTITLE \"Closing\"\r\nINDEX 01 00:01:01\r\n";
  for (const std::string& sheet : {cue, lines}) {
    ToolRun run = RunTool("--image \"" + sheet + "\" --list");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("   1    0:01  Image Band - Opening\n   2    0:02  Image Band - Closing\n"),
              std::string::npos)
        << sheet << "\n" << run.output;
  }
}

// --tags prints what a host reads through the wide export, in UTF-8: here
// names a UTF-8 sheet gives as CD-Text, which no single-byte code page holds.
TEST(HostTool, PrintsATracksExtendedFileInfoInUtf8) {
  TempDirectory directory;
  std::string error;
  std::string cue = directory.File("tags.cue");
  directory.File("tags.bin");
  ASSERT_TRUE(WriteCueImage(MakeAudioDisc({76, 150}), cue.substr(0, cue.rfind('\\')), "tags", error)) << error;
  std::string sheet = directory.File("utf8.cue");
  std::ofstream(sheet, std::ios::binary) << "PERFORMER \"\xE6\x9D\xB1\xE4\xBA\xAC\"\r\nTITLE \"Album\"\r\n"
                                            "FILE \"tags.bin\" BINARY\r\n"
                                            "TRACK 01 AUDIO\r\nTITLE \"\xE3\x82\xA2\"\r\nINDEX 01 00:00:00\r\n"
                                            "TRACK 02 AUDIO\r\nTITLE \"Two\"\r\nINDEX 01 00:01:01\r\n";
  ToolRun run = RunTool("--image \"" + sheet + "\" --tags 1");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  for (const char* line : {"D:\\Track01.cda\n", "  title             \xE3\x82\xA2\n",
                           "  artist            \xE6\x9D\xB1\xE4\xBA\xAC\n", "  track             1/2\n",
                           "  length            1013\n", "  formatinformation Size: 178752 bytes\n"
                           "                    Length: 1 seconds\n"})
    EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
}

// Names in every script show exactly in a pipe, as UTF-8 with LF line ends
// (the test runs under Wine), whichever command prints them: Japanese, Greek
// and Cyrillic from one MS-JIS CD-Text block, Latin letters from an ISO 8859-1 one.
TEST(HostTool, EveryCommandPrintsNamesInEveryScriptExactly) {
  TempDirectory directory;
  std::string error;
  std::string cue = directory.File("scripts.cue");
  directory.File("scripts.bin");
  ASSERT_TRUE(WriteCueImage(MakeAudioDisc({76, 150}), cue.substr(0, cue.rfind('\\')), "scripts", error)) << error;
  const std::string tokyo = "\xE6\x9D\xB1\xE4\xBA\xAC\xE4\xBA\x8B\xE5\xA4\x89";  // 東京事変
  const std::string greek = "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB1\xCE\xB4\xCE\xB1";   // Ελλαδα
  const std::string cyrillic = "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE";                    // Кино
  const std::string bjork = "Bj\xC3\xB6rk";
  struct Case {
    std::string artist, title1, title2;
  } cases[] = {{tokyo, greek, cyrillic}, {bjork, "J\xC3\xB3ga", "Hyperballad"}};
  for (const Case& c : cases) {
    std::string sheet = directory.File("names.cue");
    std::ofstream(sheet, std::ios::binary) << "PERFORMER \"" << c.artist << "\"\r\nFILE \"scripts.bin\" BINARY\r\n"
                                           << "TRACK 01 AUDIO\r\nTITLE \"" << c.title1 << "\"\r\nINDEX 01 00:00:00\r\n"
                                           << "TRACK 02 AUDIO\r\nTITLE \"" << c.title2 << "\"\r\nINDEX 01 00:01:01\r\n";
    ToolRun run = RunTool("--image \"" + sheet + "\" --list --info 2 --tags 1");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    for (const std::string& line :
         {"   1    0:01  " + c.artist + " - " + c.title1 + "\n", "   2    0:02  " + c.artist + " - " + c.title2 + "\n",
          "Info Box of D:\\Track02.cda: " + c.artist + " - " + c.title2 + "\n", "  title             " + c.title1 + "\n",
          "  artist            " + c.artist + "\n"})
      EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
    EXPECT_EQ(run.output.find('\r'), std::string::npos) << run.output;
  }
}

// Names outside the ANSI code page reach their files, typed on the command line or named in a
// sheet: an image, its BIN and CD-Text file in a folder named in another script, a sheet in
// ISO 8859-1 naming its BIN, the WAV files and the folder written, and relative names from a
// current directory so named, through the demo's scratch copy.
TEST(HostTool, TakesFileNamesInEveryScript) {
  struct Case {
    std::string name;
    bool latin1_sheet;
  } cases[] = {{"\xE6\x9D\xB1\xE4\xBA\xAC", false},                            // 東京
               {"\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1", false},    // Ελλάδα
               {"\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE", false},                    // Кино
               {"Bj\xC3\xB6rk", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / PathOfUtf8("names " + c.name);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const std::string there = folder.u8string();
    DiscModel disc = MakeAudioDisc({76, 150});
    CdTextBlockNames names;
    names.titles = {"Disc", "One", "Two"};
    names.performers = {"Band", "Band", "Band"};
    if (!c.latin1_sheet) disc.cd_text = BuildCdTextPacks({names});
    std::string error;
    ASSERT_TRUE(WriteCueImage(disc, there, c.name, error)) << error;
    std::string latin1;
    if (c.latin1_sheet && Latin1OfUtf8(c.name, latin1))
      std::ofstream(PathOfUtf8(there + "\\" + c.name + ".cue"), std::ios::binary)
          << "FILE \"" << latin1 << ".bin\" BINARY\r\nTRACK 01 AUDIO\r\nINDEX 01 00:00:00\r\n"
          << "TRACK 02 AUDIO\r\nINDEX 01 00:01:01\r\n";

    const std::string rips = there + "\\rips " + c.name;
    ToolRun run = RunTool("--image \"" + there + "\\" + c.name + ".cue\" --list --rip all --out \"" + rips + "\"");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find(c.latin1_sheet ? "   1    0:01  CD Track 1\n" : "   1    0:01  Band - One\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(rips + "\\Track02.wav: 352800 bytes of audio (0:02)"), std::string::npos)
        << run.output;
    EXPECT_TRUE(WavHoldsSectors(rips + "\\Track01.wav", 0, 76));

    run = RunProgram(ProgramDirectory() + "vantrel-host.exe", "--demo --play 1 --out \"" + c.name + ".wav\"", there);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find(c.name + ".wav: 3528000 bytes of audio (0:20)"), std::string::npos) << run.output;
    EXPECT_TRUE(WavHoldsSectors(there + "\\" + c.name + ".wav", 0, 1500));
    std::filesystem::remove_all(folder, ignored);
  }
}

// The tool in a folder whose name the ANSI code page lacks runs the demo as it does from the
// build's folder: its scratch copy, the demo's server beside it and demo.wav written there.
TEST(HostTool, RunsTheDemoFromAFolderNamedInAnyScript) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / PathOfUtf8("\xE5\x90\x8D\xE5\x89\x8D");  // 名前
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  for (const char* file : {"vantrel-host.exe", "in_Vantrel.dll", "wnaspi32.dll", "demo-server"})
    std::filesystem::copy(PathOfUtf8(ProgramDirectory() + file), folder / file, std::filesystem::copy_options::recursive);
  const std::string there = folder.u8string();
  ForgetLocalRecord(kDemoSerial);  // so that the names come from the server
  ToolRun run = RunProgram(there + "\\vantrel-host.exe", "");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("(titles from the CDDB test server on loopback)"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(there + "\\demo.wav: 3528000 bytes of audio (0:20)"), std::string::npos) << run.output;
  EXPECT_TRUE(WavHoldsSectors(there + "\\demo.wav", 0, 1500));
  ForgetLocalRecord(kDemoSerial);
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace
