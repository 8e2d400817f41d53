#include "tools/ListTool.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iterator>
#include <map>
#include <set>

#include "app/AccessList.h"
#include "app/ModeratorConfig.h"
#include "app/Tables.h"
#include "platform/Dos.h"
#include "platform/Text.h"
#include "platform/console/Cp437.h"
#include "platform/host/CallLog.h"

namespace gw {

namespace {

constexpr const char* kTool = "gatewd-list";
// Records per read, as the door reads the list: about 280 KiB.
constexpr int64_t kBlockRecords = 8192;

constexpr const char* kUsage =
    "usage: gatewd-list CONFIG show | count | export | check\n"
    "       gatewd-list CONFIG add NAME | remove NAME | import FILE\n"
    "The list is the one the configuration names, found as the door finds it from\n"
    "the current directory (the door directory). See gatewd-list(1).\n";

// A command that cannot be done: said on standard error, exit status 2.
struct ToolFailure {
  std::string why;
};

bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// Outside text for the terminal: code page 437 as glyphs, never controls.
std::string shown(std::string_view cp437) { return Cp437ToUtf8(cp437); }

// Host text (a path, UTF-8 as typed) for a message: its bytes, a control
// byte as "?".
std::string printable(std::string text) {
  std::replace_if(text.begin(), text.end(), isControl, '?');
  return text;
}

std::string fileProblem(const DosError& e) {
  const char* meaning = DosErrorText(e.number);
  return meaning != nullptr ? std::string(meaning) : "DOS error " + std::to_string(e.number);
}

// A name or a line as typed, for a message: in quotes, controls as "?",
// a long one cut.
std::string inQuotes(std::string_view text) {
  constexpr size_t kLongest = 60;
  const std::string cut = printable(std::string(text.substr(0, kLongest)));
  return "\"" + cut + (text.size() > kLongest ? "...\"" : "\"");
}

std::string recordBytes(std::string_view name) {
  std::string record(name.substr(0, kRecordSize));
  record.resize(kRecordSize, ' ');
  return record;
}

class ListTool {
 public:
  ListTool(const ListToolContext& context, std::string configName, std::string listPath)
      : c_(context),
        configName_(printable(std::move(configName))),
        listPath_(std::move(listPath)),
        hostPath_(fullPath(listPath_)) {}

  int show();
  int count();
  int exportNames();
  int check();
  int add(const std::string& utf8);
  int remove(const std::string& utf8);
  int import(const std::string& file);

  const std::string& hostPath() const { return hostPath_; }

 private:
  // Where a DOS name is on the host, from the root, for messages.
  std::string fullPath(std::string_view dosName) const;
  bool exists() const;
  // The list is there to read; said when it is not (nothing is created).
  bool readable();
  std::function<void()> waitForTurn(const std::string& what) const;
  RecordFile lock();
  std::string mustPrepare(const std::string& utf8) const;
  void log(const std::string& name, const char* change);
  bool replaceList(const std::function<std::optional<int64_t>(RecordFile&)>& write, bool emptyGoes);

  const ListToolContext& c_;
  std::string configName_;
  std::string listPath_;
  std::string hostPath_;
  bool logProblemSaid_ = false;
};

std::string ListTool::fullPath(std::string_view dosName) const {
  std::string host = c_.files.HostPath(dosName);
  if (host.empty() || host.front() != '/') {
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) != nullptr) host = std::string(cwd) + "/" + host;
  }
  return printable(host);
}

bool ListTool::exists() const {
  struct stat st;
  return ::stat(c_.files.HostPath(listPath_).c_str(), &st) == 0;
}

bool ListTool::readable() {
  if (exists()) return true;
  c_.err << kTool << ": no list at " << hostPath_ << " yet (0 names)\n";
  return false;
}

// Between tries for the lock the door's add and removal take, or for the
// copy's turn: a pause, until the give-up.
std::function<void()> ListTool::waitForTurn(const std::string& what) const {
  return [this, what, waited = 0]() mutable {
    if (waited >= c_.lockGiveUpMillis)
      throw ToolFailure{what + " has been locked by another door for " + std::to_string(waited / 1000) +
                        " s; nothing changed"};
    const struct timespec pause = {c_.lockPauseMillis / 1000, (c_.lockPauseMillis % 1000) * 1000000L};
    ::nanosleep(&pause, nullptr);
    waited += c_.lockPauseMillis;
  };
}

RecordFile ListTool::lock() {
  const bool made = !exists();
  RecordFile list = c_.files.LockRecords(listPath_, waitForTurn("the list " + hostPath_));
  // Made by root (under sudo): the doors' account, whose directory it is,
  // must still be able to write it, as a list replaced by root keeps its owner.
  if (made && ::geteuid() == 0) {
    if (char* real = ::realpath(c_.files.HostPath(listPath_).c_str(), nullptr); real != nullptr) {
      const std::string path = real;
      std::free(real);
      struct stat dir {};
      if (::stat(path.substr(0, path.find_last_of('/') + 1).c_str(), &dir) == 0 && dir.st_uid != 0 &&
          ::chown(path.c_str(), dir.st_uid, dir.st_gid) != 0)
        c_.err << kTool << ": the new list " << hostPath_ << " could not be given to its directory's owner: "
               << std::strerror(errno) << "\n";
    }
  }
  return list;
}

// The new list, written by `write` (which gives its length, or nothing to
// leave the list as it is) into the door's copy in the current directory,
// synced and put in the list's place while the caller holds the lock. A
// copy that fails goes and the list stays. Whether the list was replaced.
bool ListTool::replaceList(const std::function<std::optional<int64_t>(RecordFile&)>& write, bool emptyGoes) {
  const std::string copy = c_.files.SameFile(listPath_, kListCopyName) ? kOtherListCopyName : kListCopyName;
  try {
    // Every list of the directory has the same copy: one change at a time
    // there, as the door's removal takes it.
    const std::unique_ptr<FileTurn> turn = c_.files.TakeTurn(copy, waitForTurn("the directory of " + fullPath(copy)));
    RecordFile out = c_.files.CreateRecords(copy);
    const std::optional<int64_t> written = write(out);
    if (!written) {
      out.Close();
      c_.files.Delete(copy);
      return false;
    }
    out.Sync();
    out.Close();
    if (*written == 0 && emptyGoes) {  // as the door's removal of the last name
      c_.files.DeleteList(listPath_);
      c_.files.Delete(copy);
    } else {
      c_.files.Replace(copy, listPath_);
    }
    return true;
  } catch (const DosError& e) {
    try {
      if (c_.files.FEXIST(copy)) c_.files.Delete(copy);
    } catch (const DosError&) {
    }
    throw ToolFailure{"the list's copy " + fullPath(copy) + ": " + fileProblem(e) +
                      "; the list " + hostPath_ + " is as it was"};
  }
}

std::string ListTool::mustPrepare(const std::string& utf8) const {
  std::string why;
  const std::optional<std::string> name = prepareListName(utf8, why);
  if (!name) throw ToolFailure{inQuotes(utf8) + " " + why};
  return *name;
}

// One line of the call log per change; a log that cannot be written is said once.
void ListTool::log(const std::string& name, const char* change) {
  if (c_.logTarget.empty()) return;
  const std::string problem = AppendCallLog(
      c_.logTarget, std::string(kTool) + ": " + shown(name) + " " + change + " " + hostPath_ + " by " + c_.account,
      c_.syslogSocket);
  if (problem.empty() || logProblemSaid_) return;
  c_.err << kTool << ": " << printable(problem) << "\n";
  logProblemSaid_ = true;
}

int ListTool::count() {
  c_.out << (readable() ? AccessList(c_.files, listPath_).countRecords() : 0) << "\n";
  return kListToolOk;
}

int ListTool::show() {
  if (!readable()) return kListToolOk;
  AccessList list(c_.files, listPath_);
  const int64_t n = list.open();
  const int width = static_cast<int>(std::to_string(n).size());
  for (int64_t k = 1; k <= n; ++k)
    c_.out << std::setw(width) << k << "  " << shown(TrimTrailingBlanks(list.readRecord(k))) << "\n";
  list.close();
  return kListToolOk;
}

int ListTool::exportNames() {
  if (!readable()) return kListToolOk;
  AccessList list(c_.files, listPath_);
  const int64_t n = list.open();
  int64_t damaged = 0;
  for (int64_t k = 1; k <= n; ++k) {
    const std::string_view record = list.readRecord(k);
    if (!recordDamage(record).empty()) ++damaged;
    // Control bytes go out as their glyphs, so each record stays one line.
    c_.out << shown(TrimTrailingBlanks(record)) << "\n";
  }
  list.close();
  if (damaged > 0)
    c_.err << kTool << ": " << damaged << " damaged record" << (damaged == 1 ? "" : "s")
           << " exported as glyphs; see gatewd-list " << configName_ << " check\n";
  return kListToolOk;
}

int ListTool::check() {
  if (!readable()) return kListToolOk;
  AccessList list(c_.files, listPath_);
  const int64_t counted = list.open();
  struct stat st;
  const int64_t length = ::stat(c_.files.HostPath(listPath_).c_str(), &st) == 0 ? st.st_size : 0;
  const int64_t whole = length / kRecordSize, over = length % kRecordSize;
  int64_t damaged = 0;
  bool lineEnds = false;
  for (int64_t k = 1; k <= whole + (over > 0 ? 1 : 0); ++k) {
    const std::string what = recordDamage(list.readRecord(k));
    if (what.empty()) continue;
    ++damaged;
    lineEnds = lineEnds || what.find("line end") != std::string::npos;
    c_.out << "record " << k << ": holds " << what << "\n";
  }
  list.close();
  if (over > 0)
    c_.out << "size " << length << " bytes is not whole records of " << kRecordSize << ": " << whole
           << " records and " << over << " bytes (the door counts " << counted << ")\n";
  if (lineEnds)
    c_.out << "it looks like a text file of names, one a line: gatewd-list " << configName_ << " import "
           << hostPath_ << " makes records of it\n";
  c_.out << hostPath_ << ": " << counted << " records, ";
  if (damaged == 0 && over == 0) {
    c_.out << "sound\n";
    return kListToolOk;
  }
  c_.out << damaged << " damaged" << (over > 0 ? ", size not whole records" : "") << "\n";
  return kListToolNotThere;
}

int ListTool::add(const std::string& utf8) {
  const std::string name = mustPrepare(utf8);
  // A new list may mean the wrong directory: said, so that it is seen.
  if (!exists()) c_.err << kTool << ": a new list at " << hostPath_ << "\n";
  RecordFile list = lock();
  const int64_t length = list.Length();
  const int64_t already = findRecord(list, name);
  if (already > 0) {
    list.Close();
    c_.err << kTool << ": " << shown(name) << " is on the list already (record " << already << ")\n";
    return kListToolOk;
  }
  // After the records the list holds by now, as the door's add writes it.
  const int64_t k = appendRecord(list, length, name);
  list.Close();
  log(name, "added to");
  c_.out << shown(name) << " added (record " << k << ")\n";
  if (length % kRecordSize != 0)
    c_.err << kTool << ": the list was not whole records (" << length << " bytes); see gatewd-list " << configName_
           << " check\n";
  return kListToolOk;
}

int ListTool::remove(const std::string& utf8) {
  const std::string name = mustPrepare(utf8);
  if (!exists()) {  // never made by a removal
    c_.err << kTool << ": " << shown(name) << " is not on the list: no list at " << hostPath_ << " yet\n";
    return kListToolNotThere;
  }
  RecordFile list = lock();
  // The others, byte for byte, into the copy in one pass; the copy takes the
  // list's place while the lock is held, as the door's removal does it.
  int64_t found = 0;
  const bool replaced = replaceList(
      [&](RecordFile& copy) -> std::optional<int64_t> {
        const CopyWithout made = copyWithout(list, name, copy);
        found = made.removed;
        if (found == 0) return std::nullopt;
        return made.written;
      },
      true);
  if (!replaced) {
    list.Close();
    c_.err << kTool << ": " << shown(name) << " is not on the list " << hostPath_ << "\n";
    return kListToolNotThere;
  }
  list.Close();
  log(name, "removed from");
  c_.out << shown(name) << " removed (was record " << found << ")\n";
  return kListToolOk;
}

int ListTool::import(const std::string& file) {
  std::string text;
  if (file == "-") {
    text.assign(std::istreambuf_iterator<char>(c_.in), {});
  } else {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ToolFailure{printable(file) + ": cannot be read"};
    text.assign(std::istreambuf_iterator<char>(in), {});
    if (in.bad()) throw ToolFailure{printable(file) + ": cannot be read"};
  }
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);  // an editor's byte-order mark
  if (const size_t end = text.find('\x1a'); end != std::string::npos) text.resize(end);  // DOS's end of text

  std::vector<std::string> names;
  std::map<std::string, size_t> firstLine;  // name -> the line it came on
  std::vector<std::string> refused;
  size_t lineNumber = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string_view line = std::string_view(text).substr(at, end - at);
    at = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find_first_not_of(' ') == std::string_view::npos) {
      c_.err << kTool << ": line " << lineNumber << ": blank, left out\n";
      continue;
    }
    std::string why;
    const std::optional<std::string> name = prepareListName(line, why);
    if (!name) {
      refused.push_back("line " + std::to_string(lineNumber) + ": " + inQuotes(line) + " " + why);
      continue;
    }
    const auto [first, isNew] = firstLine.emplace(*name, lineNumber);
    if (!isNew) {
      c_.err << kTool << ": line " << lineNumber << ": " << shown(*name) << " again (line " << first->second
             << "), left out\n";
      continue;
    }
    names.push_back(*name);
  }
  if (!refused.empty()) {
    for (const std::string& why : refused) c_.err << kTool << ": " << why << "\n";
    c_.err << kTool << ": nothing changed\n";
    return kListToolBadUse;
  }

  RecordFile list = lock();
  std::set<std::string> before;
  AccessList reader(c_.files, listPath_);
  for (int64_t k = 1, n = reader.open(); k <= n; ++k) before.insert(recordName(reader.readRecord(k)));
  reader.close();
  replaceList(
      [&](RecordFile& copy) -> std::optional<int64_t> {
        std::string block;
        int64_t written = 0;
        for (size_t i = 0; i < names.size(); ++i) {
          block += recordBytes(names[i]);
          if (block.size() >= static_cast<size_t>(kBlockRecords) * kRecordSize || i + 1 == names.size()) {
            copy.WriteAt(written, block);
            written += static_cast<int64_t>(block.size());
            block.clear();
          }
        }
        return written;
      },
      false);
  list.Close();
  size_t added = 0, removed = 0;
  for (const std::string& name : names)
    if (before.count(name) == 0) {
      log(name, "added to");
      ++added;
    }
  for (const std::string& name : before)
    if (!name.empty() && firstLine.count(name) == 0) {
      log(name, "removed from");
      ++removed;
    }
  c_.out << hostPath_ << ": " << names.size() << " names (" << added << " added, " << removed << " removed)\n";
  return kListToolOk;
}

std::string joined(const std::vector<std::string>& args, size_t from) {
  std::string text;
  for (size_t i = from; i < args.size(); ++i) text += (i > from ? " " : "") + args[i];
  return text;
}

int usageError(const ListToolContext& c, const std::string& why) {
  c.err << kTool << ": " << why << "\n" << kUsage;
  return kListToolBadUse;
}

}  // namespace

std::optional<std::string> prepareListName(std::string_view utf8, std::string& why) {
  const size_t first = utf8.find_first_not_of(' ');
  if (first == std::string_view::npos) {
    why = "an empty name is never stored";
    return std::nullopt;
  }
  const std::string_view text = TrimTrailingBlanks(utf8.substr(first));
  if (std::any_of(text.begin(), text.end(), isControl)) {
    why = "holds control characters";
    return std::nullopt;
  }
  const std::string bytes = Utf8ToCp437(text);
  if (Cp437ToUtf8(bytes) != text) {
    why = "is not UTF-8 text that code page 437 can hold";
    return std::nullopt;
  }
  if (bytes.size() > static_cast<size_t>(kRecordSize)) {
    why = "is " + std::to_string(bytes.size()) + " characters long; a name takes at most " +
          std::to_string(kRecordSize);
    return std::nullopt;
  }
  return ProperCase(bytes);
}

std::string recordDamage(std::string_view record) {
  const bool lineEnd = record.find_first_of("\r\n") != std::string_view::npos;
  const bool controls = std::any_of(record.begin(), record.end(), [](char c) { return isControl(c) && c != '\r' && c != '\n'; });
  if (lineEnd && controls) return "a line end and control bytes";
  if (lineEnd) return "a line end";
  if (controls) return "control bytes";
  return {};
}

int runListTool(const std::vector<std::string>& args, const ListToolContext& context) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    context.out << kUsage;
    return kListToolOk;
  }
  if (args.size() < 2) return usageError(context, "a configuration and a command, please");
  const std::string& command = args[1];
  const bool takesName = command == "add" || command == "remove";
  const bool takesFile = command == "import";
  if (!takesName && !takesFile && command != "show" && command != "count" && command != "export" && command != "check")
    return usageError(context, "no such command: " + command);
  if (takesName && args.size() < 3) return usageError(context, command + " needs a name");
  if (takesFile && args.size() != 3) return usageError(context, "import needs one file");
  if (!takesName && !takesFile && args.size() != 2) return usageError(context, command + " takes nothing more");

  ModeratorConfig config;
  try {
    config = readModeratorConfig(args[0], context.files);
  } catch (const DosError& e) {
    const std::string why = e.number == kInputPastEnd ? "has fewer than four lines" : fileProblem(e);
    context.err << kTool << ": configuration " << printable(args[0]) << ": " << why << "\n";
    return kListToolBadUse;
  }
  if (config.listPath.empty()) {
    context.err << kTool << ": configuration " << printable(args[0]) << " names no list (line 2 is empty)\n";
    return kListToolBadUse;
  }
  ListTool tool(context, args[0], config.listPath);
  try {
    if (command == "show") return tool.show();
    if (command == "count") return tool.count();
    if (command == "export") return tool.exportNames();
    if (command == "check") return tool.check();
    if (command == "add") return tool.add(joined(args, 2));
    if (command == "remove") return tool.remove(joined(args, 2));
    return tool.import(args[2]);
  } catch (const ToolFailure& f) {
    context.err << kTool << ": " << f.why << "\n";
  } catch (const DosError& e) {
    context.err << kTool << ": the list " << tool.hostPath() << ": " << fileProblem(e) << "\n";
  }
  return kListToolBadUse;
}

}  // namespace gw
