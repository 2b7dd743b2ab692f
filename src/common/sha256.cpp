#include "common/sha256.h"

#include <array>

#include "common/error.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <cstdio>
#include <vector>
#else
#include <gcrypt.h>

#include <mutex>
#endif

namespace tvi {

namespace {

using Digest = std::array<unsigned char, 32>;

#ifdef _WIN32

// Windows' own SHA-256 (CNG), as it is on every Windows the program runs
// on: nothing of ours to ship for it.
Digest digestOf(std::string_view bytes) {
  auto failed = [](NTSTATUS status) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(status));
    return Error(std::string("No se puede calcular la suma de comprobación de las tablas (error "
                             "del sistema ") + code + ").");
  };
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  NTSTATUS status = BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
  if (!BCRYPT_SUCCESS(status)) throw failed(status);
  struct Provider {
    BCRYPT_ALG_HANDLE h;
    ~Provider() { BCryptCloseAlgorithmProvider(h, 0); }
  } provider{algorithm};

  DWORD objectSize = 0, got = 0;
  status = BCryptGetProperty(algorithm, BCRYPT_OBJECT_LENGTH, reinterpret_cast<PUCHAR>(&objectSize),
                             sizeof objectSize, &got, 0);
  if (!BCRYPT_SUCCESS(status)) throw failed(status);
  std::vector<UCHAR> object(objectSize);
  BCRYPT_HASH_HANDLE hash = nullptr;
  status = BCryptCreateHash(algorithm, &hash, object.data(), objectSize, nullptr, 0, 0);
  if (!BCRYPT_SUCCESS(status)) throw failed(status);
  struct Hash {
    BCRYPT_HASH_HANDLE h;
    ~Hash() { BCryptDestroyHash(h); }
  } owned{hash};

  for (std::size_t at = 0; at < bytes.size();) {  // ULONG lengths: in pieces
    const ULONG piece = static_cast<ULONG>(std::min<std::size_t>(bytes.size() - at, 1u << 30));
    // CNG does not write to the input, whatever its signature says.
    status = BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data() + at)),
                            piece, 0);
    if (!BCRYPT_SUCCESS(status)) throw failed(status);
    at += piece;
  }
  Digest digest{};
  status = BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0);
  if (!BCRYPT_SUCCESS(status)) throw failed(status);
  return digest;
}

#else

// libgcrypt wants to be initialised once before any use; only digests are
// asked of it, so it keeps no secret memory.
void initialiseOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (!gcry_check_version(GCRYPT_VERSION))
      throw Error("La biblioteca de sumas de comprobación (libgcrypt) no es la versión con la "
                  "que se construyó el programa. Vuelva a instalar el programa.");
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
  });
}

Digest digestOf(std::string_view bytes) {
  initialiseOnce();
  Digest digest{};
  gcry_md_hash_buffer(GCRY_MD_SHA256, digest.data(), bytes.data(), bytes.size());
  return digest;
}

#endif

}  // namespace

std::string sha256Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(64);
  for (unsigned char b : digestOf(bytes)) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 0x0F];
  }
  return hex;
}

}  // namespace tvi
