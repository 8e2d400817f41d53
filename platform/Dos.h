// What the door needs of DOS itself: numbered run-time errors (with their
// meanings) and the end of the program. Both travel as exceptions so that every ending unwinds the
// stack and each destructor gives back what it took (terminal mode, line
// settings, open files). Here too, for every layer to reach: the program's
// name, with which its messages to the sysop begin.
#pragma once

#include <string>

namespace gw {

// The error numbers of the error trap, as DOS programs know them.
enum DosErrorNumber : int {
  kIllegalFunctionCall = 5,  // an argument out of range
  kOutOfMemory = 7,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kFileExists = 58,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kBadRecordNumber = 63,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kRenameAcrossDisks = 74,
  kPathFileAccess = 75,  // path/file access error
  kPathNotFound = 76,
  kInvalidMode = 90,     // the program's own: the moderation mode is neither 1 nor 2
};

// Each number in words, for the sysop: the summary line, gatewd-list.
struct DosErrorMeaning {
  int number;
  const char* meaning;
};
inline constexpr DosErrorMeaning kDosErrorMeanings[] = {
    {kIllegalFunctionCall, "illegal function call"},
    {kOutOfMemory, "out of memory"},
    {kBadFileNameOrNumber, "bad file name or number"},
    {kFileNotFound, "file not found"},
    {kBadFileMode, "bad file mode"},
    {kFileAlreadyOpen, "file already open"},
    {kDeviceIoError, "device I/O error"},
    {kFileExists, "file already exists"},
    {kDiskFull, "disk full"},
    {kInputPastEnd, "input past end of file"},
    {kBadRecordNumber, "bad record number"},
    {kBadFileName, "bad file name"},
    {kTooManyFiles, "too many files"},
    {kPermissionDenied, "permission denied"},
    {kDiskNotReady, "disk not ready"},
    {kDiskMediaError, "disk-media error"},
    {kRenameAcrossDisks, "rename across disks"},
    {kPathFileAccess, "path/file access error"},
    {kPathNotFound, "path not found"},
    {kInvalidMode, "moderation mode is neither 1 nor 2"},
};

// The meaning of `number` from the table; nullptr for one it does not hold.
const char* DosErrorText(int number);

// The program's name where it speaks to the sysop ("GateWd: ...").
inline constexpr char kProgramName[] = "GateWd";

// A failing file, device or memory operation. `number` is the error number
// shown by the error trap, one of DosErrorNumber.
struct DosError {
  int number;
  bool inFramework = false;  // raised by the door framework's own operations
};

// Why a run ended, as far as the framework or the host knows it; the main
// program adds the verdicts. It decides the return code beside `code` and is
// told to the sysop afterwards.
enum class Ending {
  kNormal,       // DoorShutdown at the end of the program's own course
  kTimeLimit,
  kInactivity,
  kSysopHangUp,  // ALT-H
  kSysopExit,    // ALT-X, ALT-R
  kCarrierLost,
  kSignal,       // a signal that ends the process, in a session without a line
  kNoLine,       // the caller's line cannot be opened
};

// The end of the program with a DOS return code. Thrown by the endings and
// caught only in main, which returns the code.
struct ProgramExit {
  int code;
  std::string message = {};  // shown on the sysop's terminal once it is restored
  Ending ending = Ending::kNormal;
};

// Host errno to the error numbers of the error trap.
int DosErrorFromErrno(int err);

// Raise `DosError` for the current errno.
[[noreturn]] void RaiseErrno();

}  // namespace gw
