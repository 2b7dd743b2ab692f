/*
 * Deterministic pseudo-random source. The seed is scrambled once into the state, and each draw
 * advances the state by a fixed step and mixes it. The bounded draws, chances and picks are all
 * derived from that one stream, so one seed always yields one sequence.
 */
#pragma once
// The generator's random numbers.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tvi::gen {

// SplitMix64: small, fast and the same everywhere, unlike the standard
// library's distributions.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed * 0xD1B54A32D192ED03ull + 0x8CB92BA72F3D8DD7ull) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // For n of 0 it returns 0 without drawing, so the state does not advance.
  std::size_t below(std::size_t n) { return n ? static_cast<std::size_t>(next() % n) : 0; }
  bool chance(double p) { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0) < p; }
  template <class T>
  const T& pick(const std::vector<T>& v) { return v[below(v.size())]; }
  template <class T, std::size_t N>
  const T& pick(const std::array<T, N>& v) { return v[below(N)]; }

 private:
  std::uint64_t state_;
};

}  // namespace tvi::gen
