// The sample school's random source: the same seed gives the same school on
// every machine and standard library.
//
// The standard distributions are implementation-defined, so every draw goes
// through this class (xoshiro256** seeded by splitmix64) and its own
// range mapping.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class SchoolRandom {
public:
    explicit SchoolRandom(std::uint64_t seed);

    std::uint64_t Next();
    //! A whole number in [low, high]; low when high < low.
    int Between(int low, int high);
    //! True with the given probability (0 never, 1 always).
    bool Chance(double probability);
    //! A number in [0, 1).
    double Fraction();
    //! One element of a non-empty list.
    template <typename T> const T& Pick(const std::vector<T>& items) {
        return items[static_cast<std::size_t>(Between(0, static_cast<int>(items.size()) - 1))];
    }
    //! A new source for one part of the school, made from the seed and the salt
    //! alone, so that draws added to one part leave the others unchanged.
    SchoolRandom Fork(std::uint64_t salt) const;

private:
    std::uint64_t seed;
    std::uint64_t state[4];
};
