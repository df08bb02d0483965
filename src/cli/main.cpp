#include <iostream>

#include "cli/cli.h"

#if defined(_WIN32)
#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include "link/win32_text.h"

// The arguments as the user typed them: the narrow argv of Windows is in the ANSI code page,
// which has no room for a Cyrillic file name on most machines. The tool's texts are UTF-8, and
// so is the console it writes to.
int main() {
  SetConsoleOutputCP(CP_UTF8);
  SetConsoleCP(CP_UTF8);
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(kesta::win32::Utf8(wide[i]));
  LocalFree(wide);
  return kesta::cli::RunCli(args, std::cout, std::cerr);
}
#else
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return kesta::cli::RunCli(args, std::cout, std::cerr);
}
#endif
