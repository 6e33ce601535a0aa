// What the Windows checks ask of the system beside the programs, run under the same wine:
//   win_probe attributes NAME   prints the attributes of NAME in hexadecimal (or "none")
//   win_probe hold NAME         opens NAME as an editor or a scanner does, sharing nothing but
//                               reading; prints "held", waits for a line on standard input, then
//                               keeps the file 300 ms more before it lets it go
//   win_probe code-pages [CP]   sets the console's input and output code pages to CP where it is
//                               given, then prints them
//   win_probe run [@CP] [<FILE] PROGRAM [ARG]...
//                               in a console, as cmd runs a program (standard input from FILE
//                               where it is given), but outliving Ctrl-C: sets the console's
//                               code pages to CP (850 where none is given), prints them before
//                               and after, and the program's exit status
//   win_probe link LINK TARGET  makes LINK a symbolic link to TARGET; prints "link" when the
//                               system then shows LINK as a reparse point, else "no link"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

// Ctrl-C and Ctrl-Break reach every program of the console: this one stays to say what is left.
BOOL WINAPI stay(DWORD) { return TRUE; }

int run(int argc, wchar_t** argv) {
  SetConsoleCtrlHandler(stay, TRUE);
  int first = 2;
  UINT page = 850;  // a code page of its own, which the program must give back
  if (argv[first][0] == L'@') page = static_cast<UINT>(wcstoul(argv[first++] + 1, nullptr, 10));
  if (argv[first][0] == L'<') {
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE input = CreateFileW(argv[first] + 1, GENERIC_READ, FILE_SHARE_READ, &inherited,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (input == INVALID_HANDLE_VALUE) return 1;
    SetStdHandle(STD_INPUT_HANDLE, input);
    ++first;
  }
  static wchar_t command[8192];
  for (int i = first; i < argc; ++i) {
    wcscat(command, L"\"");
    wcscat(command, argv[i]);
    wcscat(command, L"\" ");
  }
  SetConsoleCP(page);
  SetConsoleOutputCP(page);
  printf("before %u %u\n", GetConsoleCP(), GetConsoleOutputCP());
  fflush(stdout);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  if (!CreateProcessW(nullptr, command, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process))
    return 1;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  // "end" closes the report, so that a reader of the screen knows the line is whole.
  printf("after %u %u exit %lx end\n", GetConsoleCP(), GetConsoleOutputCP(),
         static_cast<unsigned long>(status));
  fflush(stdout);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 3 && wcscmp(argv[1], L"run") == 0) return run(argc, argv);
  if (argc == 3 && wcscmp(argv[1], L"attributes") == 0) {
    const DWORD attributes = GetFileAttributesW(argv[2]);
    if (attributes == INVALID_FILE_ATTRIBUTES)
      printf("none\n");
    else
      printf("%lx\n", static_cast<unsigned long>(attributes));
    return 0;
  }
  if (argc == 3 && wcscmp(argv[1], L"hold") == 0) {
    HANDLE file = CreateFileW(argv[2], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      printf("cannot open: %lu\n", static_cast<unsigned long>(GetLastError()));
      return 1;
    }
    printf("held\n");
    fflush(stdout);
    char line[16];
    if (fgets(line, sizeof line, stdin) == nullptr) return 1;
    Sleep(300);
    CloseHandle(file);
    printf("released\n");
    return 0;
  }
  if ((argc == 2 || argc == 3) && wcscmp(argv[1], L"code-pages") == 0) {
    if (argc == 3) {
      const UINT page = static_cast<UINT>(wcstoul(argv[2], nullptr, 10));
      SetConsoleCP(page);
      SetConsoleOutputCP(page);
    }
    printf("%u %u\n", GetConsoleCP(), GetConsoleOutputCP());
    return 0;
  }
  if (argc == 4 && wcscmp(argv[1], L"link") == 0) {
    const bool made = CreateSymbolicLinkW(argv[2], argv[3], 0) != 0;
    const DWORD attributes = GetFileAttributesW(argv[2]);
    printf(made && attributes != INVALID_FILE_ATTRIBUTES &&
                   (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
               ? "link\n"
               : "no link\n");
    return 0;
  }
  fprintf(stderr,
          "usage: win_probe attributes NAME | hold NAME | code-pages [CP] | link LINK TARGET\n");
  return 2;
}
