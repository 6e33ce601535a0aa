// What the platform layer does on Windows only: read-only files and devices are refused, an
// existing file is replaced in place and keeps what Windows keeps of a file, no temporary file
// survives a failure or a console control event, and names are UTF-8 inside, UTF-16 outside.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/clock.h"
#include "platform/host_system.h"
#include "platform/safe_output.h"
#include "platform/text_stream.h"
#include "platform/wide_name.h"
#include "test_support.h"

namespace {
using PlatformWin32 = ScratchDirTest;

void write_wide(const wchar_t* name, const std::string& bytes) {
  HANDLE file = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}
}  // namespace

TEST_F(PlatformWin32, SafeOutputReplacesAnExistingFileInAnyLetterCase) {
  write_file("lab1.kem", "old bytes");
  safe_output out;
  ASSERT_EQ(0, safe_output_open(out, "LAB1.KEM"));
  EXPECT_EQ(0, strncmp(out.temp_name, ".LAB1.KEM.", 10)) << out.temp_name;
  fputs("new\r\n", out.file);
  ASSERT_EQ(0, safe_output_commit(out));
  EXPECT_EQ("new\r\n", read_file("LAB1.KEM"));  // written in binary mode: no CR added
  EXPECT_EQ(1u, entries_in_current_dir());
}

TEST_F(PlatformWin32, SafeOutputRefusesReadOnlyFilesDirectoriesAndDevices) {
  write_file("LOCKED.KEM", "kept");
  ASSERT_TRUE(SetFileAttributesA("LOCKED.KEM", FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(std::filesystem::create_directory("DIR.KEM"));
  for (const char* name : {"LOCKED.KEM", "DIR.KEM", "CON.KEM", "NUL.KEM", "COM1.KEM", "LPT1"}) {
    SCOPED_TRACE(name);
    safe_output out;
    EXPECT_EQ(1, safe_output_open(out, name));
  }
  EXPECT_EQ("kept", read_file("LOCKED.KEM"));
  EXPECT_EQ(2u, entries_in_current_dir());  // no temporary file was made
  SetFileAttributesA("LOCKED.KEM", FILE_ATTRIBUTE_NORMAL);
}

TEST_F(PlatformWin32, SafeOutputLeavesNoTemporaryFileWhenTheMoveFails) {
  safe_output out;
  ASSERT_EQ(0, safe_output_open(out, "LATE.KEM"));
  fputs("bytes", out.file);
  // The directory appears only after the temporary file was made: the move onto it fails.
  ASSERT_TRUE(std::filesystem::create_directory("LATE.KEM"));
  EXPECT_EQ(1, safe_output_commit(out));
  EXPECT_EQ(1u, entries_in_current_dir());
}

// The handler of Ctrl-C, Ctrl-Break and a closed console deletes the temporary file while it is
// still open for writing: what it does, done here while the file is held open.
TEST_F(PlatformWin32, TemporaryFileIsHiddenAndCanBeDeletedWhileItIsWritten) {
  safe_output out;
  ASSERT_EQ(0, safe_output_open(out, "LAB1.KEM"));
  fputs("half a description\r\n", out.file);
  fflush(out.file);
  wide_name temp;
  ASSERT_TRUE(wide_from_utf8(out.temp_name, temp));
  const DWORD attributes = GetFileAttributesW(temp.text);
  EXPECT_NE(0u, attributes & FILE_ATTRIBUTE_HIDDEN);  // (and temporary, where that is kept)
  EXPECT_TRUE(DeleteFileW(temp.text)) << "error " << GetLastError();
  safe_output_discard(out);
  EXPECT_EQ(0u, entries_in_current_dir());
}

TEST_F(PlatformWin32, ReplacedFileKeepsItsAttributesAndANewFileIsNotHidden) {
  safe_output out;
  ASSERT_EQ(0, safe_output_open(out, "NEW.KEM"));
  fputs("new\r\n", out.file);
  ASSERT_EQ(0, safe_output_commit(out));
  const DWORD fresh = GetFileAttributesW(L"NEW.KEM");
  EXPECT_EQ(0u, fresh & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY)) << fresh;

  write_file("KEPT.KEM", "old");
  ASSERT_TRUE(SetFileAttributesW(L"KEPT.KEM", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  ASSERT_EQ(0, safe_output_open(out, "KEPT.KEM"));
  fputs("replaced\r\n", out.file);
  ASSERT_EQ(0, safe_output_commit(out));
  EXPECT_EQ("replaced\r\n", read_file("KEPT.KEM"));
  const DWORD kept = GetFileAttributesW(L"KEPT.KEM");
  EXPECT_NE(0u, kept & FILE_ATTRIBUTE_HIDDEN) << kept;
  EXPECT_EQ(0u, kept & FILE_ATTRIBUTE_TEMPORARY) << kept;
  EXPECT_EQ(2u, entries_in_current_dir());
  SetFileAttributesW(L"KEPT.KEM", FILE_ATTRIBUTE_NORMAL);
}

// Names are UTF-8 inside the program: the files are the ones with those characters, never a
// look-alike of the system's code page ("lab1.kem" for "łab1.kem").
TEST_F(PlatformWin32, NamesReachTheFileSystemAsTheCharactersTheyAre) {
  write_file("lab1.kem", "plain\n");
  ASSERT_TRUE(CreateDirectoryW(L"\u0434\u0438\u0440", nullptr));  // "дир"
  write_wide(L"\u0142ab1.kem", "polish\n");

  text_stream in;
  char line[TEXT_LINE_SIZE];
  ASSERT_EQ(0, text_stream_open(in,
                                "\xc5\x82"
                                "ab1.kem"));  // "łab1.kem"
  EXPECT_EQ(7, text_stream_read_line(in, line, sizeof line));
  EXPECT_STREQ("polish\n", line);
  text_stream_close(in);

  safe_output out;
  const char* const names[] = {"\xd0\x9b\xd0\x90\xd0\x91.KEM",   // "ЛАБ.KEM"
                               "\xe6\x9d\xb1\xe4\xba\xac.KEM"};  // "東京.KEM"
  for (const char* name : names) {
    SCOPED_TRACE(name);
    ASSERT_EQ(0, safe_output_open(out, name));
    fputs("x\r\n", out.file);
    ASSERT_EQ(0, safe_output_commit(out));
  }
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(L"\u041b\u0410\u0411.KEM"));
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(L"\u6771\u4eac.KEM"));
  write_wide(L"\u0434\u0438\u0440\\IN.KEM", "in a folder\n");
  ASSERT_EQ(0, text_stream_open(in, "\xd0\xb4\xd0\xb8\xd1\x80\\in.kem"));
  EXPECT_EQ(12, text_stream_read_line(in, line, sizeof line));
  text_stream_close(in);
  // Bytes that are not UTF-8 name no file: refused, not guessed at.
  EXPECT_EQ(1, safe_output_open(out, "\xff.KEM"));
  EXPECT_EQ(1, text_stream_open(in, "\xc5.KEM"));
  DeleteFileW(L"\u0434\u0438\u0440\\IN.KEM");
  RemoveDirectoryW(L"\u0434\u0438\u0440");
}

TEST(WideNames, ConvertExactlyAndRefuseWhatHasNoForm) {
  wide_name wide;
  ASSERT_TRUE(
      wide_from_utf8("\xc5\x82\xc3\xb3"
                     "d\xc5\xba",
                     wide));  // "łódź"
  EXPECT_EQ(std::wstring(L"\u0142\u00f3d\u017a"), wide.text);
  char back[64];
  ASSERT_TRUE(utf8_from_wide(wide.text, back, sizeof back));
  EXPECT_STREQ(
      "\xc5\x82\xc3\xb3"
      "d\xc5\xba",
      back);
  const wchar_t lone_surrogate[] = {L'a', 0xD800, L'b', 0};
  EXPECT_FALSE(utf8_from_wide(lone_surrogate, back, sizeof back));
  EXPECT_FALSE(wide_from_utf8("ab\xe6\x9d", wide));  // a character cut in two
  wchar_t* arguments[] = {const_cast<wchar_t*>(L"kemforge"), const_cast<wchar_t*>(lone_surrogate)};
  int bad = 0;
  EXPECT_EQ(nullptr, utf8_arguments(2, arguments, bad));
  EXPECT_EQ(1, bad);
}

// kemforge cuts the output name to eight bytes; a cut inside a character leaves a name no
// Windows file can have, and the program asks the system before any question.
TEST(HostSystemWin32, NameIsValidOnlyAsWholeCharacters) {
  EXPECT_TRUE(system_name_is_valid("LAB1"));
  EXPECT_TRUE(system_name_is_valid("LAB-\xd0\xbb\xd0\xb0"));      // "LAB-ла": a cut between
  EXPECT_FALSE(system_name_is_valid("ABC\xe6\x9d\xb1\xe4\xba"));  // "ABC東" and half of "京"
  EXPECT_FALSE(system_name_is_valid("\xff"));
}

TEST_F(PlatformWin32, TextStreamRefusesDevicesAndReadsBinary) {
  write_file("lab1.kem",
             "one\r\ntwo\x1A"
             "after");
  text_stream in;
  ASSERT_EQ(0, text_stream_open(in, "LAB1.KEM"));
  char line[TEXT_LINE_SIZE];
  EXPECT_EQ(4, text_stream_read_line(in, line, sizeof line));
  EXPECT_STREQ("one\n", line);
  EXPECT_EQ(3, text_stream_read_line(in, line, sizeof line));
  EXPECT_EQ(0, text_stream_read_line(in, line, sizeof line));
  text_stream_close(in);
  for (const char* name : {"CON", "nul.KEM", "AUX.KEM", "COM2.KEM", ".\\PRN"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(1, text_stream_open(in, name));
  }
}

TEST(ClockWin32, IgnoresMomentsTheRuntimeCannotConvert) {
  set_env("TZ", "UTC");
  char text[CLOCK_TEXT_SIZE];
  ASSERT_EQ(0, clock_format_time(32503679999LL, text));  // the last second of the year 2999
  EXPECT_STREQ("Tue Dec 31 23:59:59 2999", text);
  EXPECT_EQ(1, clock_format_time(32535302400LL, text));  // after the year 3000: not converted
  set_env("SOURCE_DATE_EPOCH", "253402300799");
  char now[CLOCK_TEXT_SIZE];
  clock_local_time_text(now);
  EXPECT_STRNE("Fri Dec 31 23:59:59 9999", now);  // the current time instead
  unset_env("SOURCE_DATE_EPOCH");
}
