#pragma once

#include <cstdint>
#include <random>

#include "Services.h"

namespace tovalo {

// Uniform integers from a seeded Mersenne Twister.
class SeededRandom : public Random {
 public:
  explicit SeededRandom(std::uint32_t seed) : gen_(seed) {}
  int Range(int lo, int hi) override {
    if (hi <= lo) return lo;
    return std::uniform_int_distribution<int>(lo, hi - 1)(gen_);
  }

 private:
  std::mt19937 gen_;
};

}  // namespace tovalo
