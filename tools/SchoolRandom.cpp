// The sample school's random source.
#include "SchoolRandom.h"

namespace {

// Each call advances the caller's x, so repeated calls on one x give successive, different
// outputs.
std::uint64_t SplitMix(std::uint64_t& x) {
    x += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = x;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// k must lie in 1–63, since a shift by 64 is undefined; the calls use 7 and 45.
std::uint64_t RotateLeft(std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

} // namespace

// The four state words come from four successive outputs of one SplitMix sequence. The seed is
// also kept for Fork.
SchoolRandom::SchoolRandom(std::uint64_t seed) : seed(seed) {
    std::uint64_t x = seed;
    for (auto& word : state)
        word = SplitMix(x);
}

std::uint64_t SchoolRandom::Next() {
    const std::uint64_t result = RotateLeft(state[1] * 5, 7) * 9;
    const std::uint64_t t = state[1] << 17;
    state[2] ^= state[0];
    state[3] ^= state[1];
    state[1] ^= state[2];
    state[0] ^= state[3];
    state[2] ^= t;
    state[3] = RotateLeft(state[3], 45);
    return result;
}

int SchoolRandom::Between(int low, int high) {
    if (high <= low)
        return low;
    // high > low here, so span is at least 2; Between(1, 6) maps Next() onto 1 + (0..5).
    const std::uint64_t span = static_cast<std::uint64_t>(high - low) + 1;
    return low + static_cast<int>(Next() % span);
}

bool SchoolRandom::Chance(double probability) {
    return Fraction() < probability;
}

double SchoolRandom::Fraction() {
    // The top 53 bits scaled by 2^-53 give multiples of 2^-53 in [0, 1).
    return static_cast<double>(Next() >> 11) * 0x1.0p-53;
}

SchoolRandom SchoolRandom::Fork(std::uint64_t salt) const {
    // Fork reads only the stored seed, never the state, so a given salt yields the same source
    // however many draws were made before.
    std::uint64_t x = seed ^ (salt * 0xD1B54A32D192ED03ULL);
    return SchoolRandom(SplitMix(x));
}
