#include "common/sha256.h"

#include <gcrypt.h>

#include <array>
#include <mutex>

#include "common/error.h"

namespace tvi {

namespace {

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

}  // namespace

std::string sha256Hex(std::string_view bytes) {
  initialiseOnce();
  std::array<unsigned char, 32> digest{};
  gcry_md_hash_buffer(GCRY_MD_SHA256, digest.data(), bytes.data(), bytes.size());
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(64);
  for (unsigned char b : digest) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 0x0F];
  }
  return hex;
}

}  // namespace tvi
