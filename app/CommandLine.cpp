#include "app/CommandLine.h"

#include "platform/Text.h"

namespace gw {

namespace {

std::vector<std::string> argsOf(int argc, const char* const* argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

}  // namespace

std::string typedCommandTail(const std::vector<std::string>& args) {
  std::string tail;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) tail += ' ';
    tail += args[i];
  }
  const size_t first = tail.find_first_not_of(' ');
  tail.erase(0, first == std::string::npos ? tail.size() : first);
  return tail;
}

std::string typedCommandTail(int argc, const char* const* argv) {
  return typedCommandTail(argsOf(argc, argv));
}

std::string commandTail(const std::vector<std::string>& args) { return AsciiUpper(typedCommandTail(args)); }

std::string commandTail(int argc, const char* const* argv) { return commandTail(argsOf(argc, argv)); }

}  // namespace gw
