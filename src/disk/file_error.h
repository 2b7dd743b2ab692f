#pragma once
// What a failed file operation means, for the person who reads about it:
// one table from the system's errors to a kind the program acts on and a
// reason in Spanish, used by every layer that touches the disk.

#include <string>
#include <system_error>

#include "common/error.h"

namespace tvi {

enum class FileFailure { NotFound, Locked, Denied, NoSpace, ReadOnly, Other };

// A failure of the file system. Its text is only the reason ("no queda
// espacio en el disco"): whoever catches it names the file and says what to
// do about it.
class FileIoError : public Error {
 public:
  FileIoError(FileFailure kind, const std::string& reason) : Error(reason), kind_(kind) {}
  FileFailure kind() const { return kind_; }
  std::string reason() const { return what(); }

 private:
  FileFailure kind_;
};

// The failure a system error means. A Win32 code (system category on
// Windows) is read as the portable condition it stands for; an error the
// table does not know keeps its number ("error del sistema 1117"), which a
// technician can look up where the system's own words would come in
// another language.
FileIoError fileIoError(const std::error_code& error);
// Its reason alone ("permiso denegado").
std::string fileErrorReason(const std::error_code& error);

}  // namespace tvi
