// The manual pages the package installs: one for every program, each with
// the sections a reader looks for, and GateWd(1) naming every environment
// variable the door reads, every drop-file kind, every ending its summary
// line can say and the warnings of its timers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>

namespace gw::e2e {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = fs::path(__FILE__).parent_path().parent_path().parent_path();

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The page's text with the escapes the pages use for ' and - undone.
std::string PlainText(const fs::path& page) {
  std::string text = ReadFile(page);
  for (const auto& [escape, plain] : {std::pair<std::string, std::string>{"\\(aq", "'"}, {"\\-", "-"}}) {
    for (size_t at = text.find(escape); at != std::string::npos; at = text.find(escape, at))
      text.replace(at, escape.size(), plain);
  }
  return text;
}

TEST(ManualPages, EveryProgramHasOneWithTheUsualSections) {
  const bool man = std::system("command -v man >/dev/null 2>&1") == 0;
  std::set<std::string> pages;
  for (const auto& entry : fs::directory_iterator(kSource / "docs/man"))
    if (entry.path().extension() == ".1") pages.insert(entry.path().stem().string());
  for (const char* program : {"GateWd", "GATEEXIT.EXE", "gatewd-console", "gatewd-newdoor", "gatewd-list", "screendump"})
    EXPECT_TRUE(pages.count(program)) << program << " has no manual page";
  for (const std::string& program : pages) {
    const fs::path page = kSource / "docs/man" / (program + ".1");
    const std::string text = ReadFile(page);
    ASSERT_FALSE(text.empty()) << page;
    for (const char* section :
         {"NAME", "SYNOPSIS", "DESCRIPTION", "ENVIRONMENT", "FILES", "EXIT STATUS", "EXAMPLES", "SEE ALSO"})
      EXPECT_NE(text.find(std::string("\n.SH ") + section + "\n"), std::string::npos) << program << ": " << section;
    if (!man) continue;
    // What man itself finds wrong with the page (groff's warnings).
    FILE* p = popen(("MANWIDTH=80 man --warnings -l " + page.string() + " 2>&1 >/dev/null").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string warnings;
    char buf[512];
    while (const size_t n = fread(buf, 1, sizeof buf, p)) warnings.append(buf, n);
    EXPECT_EQ(pclose(p), 0) << program;
    EXPECT_EQ(warnings, "") << program;
  }
}

TEST(ManualPages, GateWdNamesEveryVariableTheDoorReads) {
  // Names are written in the sources as string literals, some as a prefix
  // that a port number or a drive letter completes ("GATEWD_COM" + n).
  const std::regex literal("\"(GATEWD_[A-Z0-9_]*)");
  std::set<std::string> names;
  for (const char* dir : {"app", "door", "platform"}) {
    for (const auto& entry : fs::recursive_directory_iterator(kSource / dir)) {
      const std::string text = ReadFile(entry.path());
      for (auto m = std::sregex_iterator(text.begin(), text.end(), literal); m != std::sregex_iterator(); ++m)
        names.insert((*m)[1].str());
    }
  }
  ASSERT_TRUE(names.count("GATEWD_CONSOLE")) << "the scan found no names";
  const std::string page = ReadFile(kSource / "docs/man/GateWd.1");
  const size_t start = page.find("\n.SH ENVIRONMENT\n");
  ASSERT_NE(start, std::string::npos);
  const std::string environment = page.substr(start, page.find("\n.SH ", start + 1) - start);
  for (const std::string& name : names)
    EXPECT_NE(environment.find(name), std::string::npos) << name << " is not in GateWd(1)'s ENVIRONMENT";
}


// What the door says on the summary line and on the caller's screen is
// what the page says: the ending texts and the timers' warnings are taken
// from the sources, so a new ending or a changed message shows here.
TEST(ManualPages, GateWdSaysWhatTheDoorSays) {
  const std::string page = PlainText(kSource / "docs/man/GateWd.1");
  for (const char* kind : {"DORINFO", "DOOR.SYS", "INFO.BBS", "CALLINFO.BBS", "SFDOOR.DAT", "CHAIN.TXT",
                           "PCBOARD.SYS", "DOOR32.SYS"})
    EXPECT_NE(page.find(kind), std::string::npos) << kind;
  const std::string summary = ReadFile(kSource / "app/CallSummary.cpp");
  const std::regex ending("case Ending::\\w+: return \"([^\"]+)\"");
  int endings = 0;
  for (auto m = std::sregex_iterator(summary.begin(), summary.end(), ending); m != std::sregex_iterator(); ++m, ++endings)
    EXPECT_NE(page.find((*m)[1].str()), std::string::npos) << (*m)[1].str();
  EXPECT_GE(endings, 5) << "the scan found no endings";
  const std::string tables = ReadFile(kSource / "app/Tables.cpp");
  const std::regex warning("\"(\\*\\*\\*\\* [^\"]+)\"");
  int warnings = 0;
  for (auto m = std::sregex_iterator(tables.begin(), tables.end(), warning); m != std::sregex_iterator(); ++m, ++warnings)
    EXPECT_NE(page.find((*m)[1].str()), std::string::npos) << (*m)[1].str();
  EXPECT_EQ(warnings, 4) << "the inactivity and time-limit messages";
}

}  // namespace
}  // namespace gw::e2e
