/*
 * Turns a system error code into a FileIoError that carries a kind and a reason in Spanish. On
 * Windows, conditionOf first maps a Win32 code from the system category to a portable std::errc.
 * The error is then compared against kMeanings in order, and the first row that matches decides.
 * On POSIX, an error that no row matches is next checked against the disk quota code. Anything
 * still unmatched becomes FileFailure::Other, with the error's number in the text.
 */
#include "disk/file_error.h"

#include <cerrno>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace tvi {

namespace {

// One row of the table: the condition it answers, the kind that callers branch on, and the reason
// shown after the file's name.
struct Meaning {
  std::errc code;
  FileFailure kind;
  const char* reason;
};

// Rows are searched front to back. Several conditions share one reason on purpose: all four "busy"
// conditions read to a person as "el archivo está en uso" and act as Locked.
constexpr Meaning kMeanings[] = {
    {std::errc::no_such_file_or_directory, FileFailure::NotFound, "no existe el archivo o la carpeta"},
    {std::errc::not_a_directory, FileFailure::NotFound, "la ruta no es una carpeta"},
    {std::errc::permission_denied, FileFailure::Denied, "permiso denegado"},
    {std::errc::operation_not_permitted, FileFailure::Denied, "operación no permitida"},
    {std::errc::read_only_file_system, FileFailure::ReadOnly, "el disco es de solo lectura"},
    // A write to a file the system let us open for reading only.
    {std::errc::bad_file_descriptor, FileFailure::ReadOnly, "el archivo solo se pudo abrir para lectura"},
    {std::errc::no_space_on_device, FileFailure::NoSpace, "no queda espacio en el disco"},
    {std::errc::file_too_large, FileFailure::NoSpace, "el archivo es demasiado grande"},
    {std::errc::device_or_resource_busy, FileFailure::Locked, "el archivo está en uso"},
    {std::errc::text_file_busy, FileFailure::Locked, "el archivo está en uso"},
    {std::errc::resource_unavailable_try_again, FileFailure::Locked, "el archivo está en uso"},
    {std::errc::operation_would_block, FileFailure::Locked, "el archivo está en uso"},
    {std::errc::is_a_directory, FileFailure::Other, "es una carpeta, no un archivo"},
    {std::errc::filename_too_long, FileFailure::Other, "el nombre es demasiado largo"},
    {std::errc::invalid_argument, FileFailure::Other, "el nombre no es válido"},
    {std::errc::too_many_symbolic_link_levels, FileFailure::Other, "la ruta tiene demasiados enlaces"},
    {std::errc::too_many_files_open, FileFailure::Other, "hay demasiados archivos abiertos"},
    {std::errc::too_many_files_open_in_system, FileFailure::Other, "hay demasiados archivos abiertos"},
    {std::errc::io_error, FileFailure::Other, "error de entrada/salida del disco"},
    {std::errc::no_such_device, FileFailure::Other, "el disco o la unidad de red no está disponible"},
    {std::errc::cross_device_link, FileFailure::Other, "el destino está en otro disco"},
    {std::errc::not_enough_memory, FileFailure::Other, "no hay memoria suficiente"},
    {std::errc::file_exists, FileFailure::Other, "ya existe un archivo con ese nombre"},
    {std::errc::directory_not_empty, FileFailure::Other, "la carpeta no está vacía"},
};

#ifdef _WIN32

// The portable condition of a Win32 code; none for one the table above
// has no reason for.
bool conditionOf(DWORD code, std::errc& condition) {
  // Several Win32 codes fold into one condition. For example, ERROR_SHARING_VIOLATION and
  // ERROR_LOCK_VIOLATION both become device_or_resource_busy, and so end up as Locked. An unlisted
  // code returns false and leaves `condition` unassigned.
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      condition = std::errc::no_such_file_or_directory;
      return true;
    case ERROR_ACCESS_DENIED:
    case ERROR_CANNOT_MAKE:
      condition = std::errc::permission_denied;
      return true;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      condition = std::errc::device_or_resource_busy;
      return true;
    case ERROR_WRITE_PROTECT:
      condition = std::errc::read_only_file_system;
      return true;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      condition = std::errc::no_space_on_device;
      return true;
    case ERROR_NOT_SAME_DEVICE:
      condition = std::errc::cross_device_link;
      return true;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      condition = std::errc::file_exists;
      return true;
    case ERROR_DIR_NOT_EMPTY:
      condition = std::errc::directory_not_empty;
      return true;
    case ERROR_DIRECTORY:
      condition = std::errc::not_a_directory;
      return true;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      condition = std::errc::invalid_argument;
      return true;
    case ERROR_FILENAME_EXCED_RANGE:
      condition = std::errc::filename_too_long;
      return true;
    case ERROR_TOO_MANY_OPEN_FILES:
      condition = std::errc::too_many_files_open;
      return true;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      condition = std::errc::not_enough_memory;
      return true;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
      condition = std::errc::io_error;
      return true;
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_NETNAME_DELETED:
    case ERROR_UNEXP_NET_ERR:
      condition = std::errc::no_such_device;
      return true;
    default:
      return false;
  }
}

#endif

}  // namespace

FileIoError fileIoError(const std::error_code& systemError) {
  std::error_code error = systemError;
#ifdef _WIN32
  std::errc condition;
  // Only system-category errors are translated. A generic_category value is already a POSIX
  // number, and the same number read as a Win32 code would mean something else.
  if (error.category() == std::system_category() &&
      conditionOf(static_cast<DWORD>(error.value()), condition))
    error = std::make_error_code(condition);
#endif
  // Comparing with a std::errc goes through the error's category. So on POSIX a system-category
  // errno such as ENOSPC matches no_space_on_device with no translation step.
  for (const Meaning& m : kMeanings)
    if (error == m.code) return FileIoError(m.kind, m.reason);
#if defined(EDQUOT) && !defined(_WIN32)
  // EDQUOT has no std::errc name, so it is matched by raw value, and only in the two categories
  // whose values are errno numbers. A spent quota then reads as NoSpace, like a full disk.
  if (error.value() == EDQUOT &&
      (error.category() == std::generic_category() || error.category() == std::system_category()))
    return FileIoError(FileFailure::NoSpace, "se ha agotado la cuota de disco");
#endif
  // The printed value is whatever was left untranslated: a Win32 number on Windows, an errno
  // elsewhere.
  return FileIoError(FileFailure::Other, "error del sistema " + std::to_string(error.value()));
}

// Builds the whole FileIoError only to take its text; the kind is dropped.
std::string fileErrorReason(const std::error_code& error) { return fileIoError(error).reason(); }

}  // namespace tvi
