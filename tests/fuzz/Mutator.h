// Mutator: deterministic byte mutations of seed inputs for the fuzz tests.
//
// Each round takes a seed and applies one to four mutations: flip a bit,
// replace, insert or delete a byte, insert a token of the input's grammar,
// or copy a stretch of the input to another place. Inserted bytes favour the
// characters that have broken parsers and host lines before: TAB, CR, LF,
// NUL, quotes, "<", ">", "=", "-", "&" and bytes above 127.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

class Mutator {
public:
    Mutator(std::vector<std::string> seeds, std::vector<std::string> tokens, std::uint32_t seed)
        : seeds_(std::move(seeds)), tokens_(std::move(tokens)), random_(seed) {}

    //! Rounds to run: QVX_FUZZ_ITERATIONS, else fallback.
    static int iterations(int fallback) {
        const char* text = std::getenv("QVX_FUZZ_ITERATIONS");
        const int value = text ? std::atoi(text) : 0;
        return value > 0 ? value : fallback;
    }
    //! The random seed: QVX_FUZZ_SEED, else fallback.
    static std::uint32_t seed(std::uint32_t fallback) {
        const char* text = std::getenv("QVX_FUZZ_SEED");
        return text ? static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10)) : fallback;
    }

    //! The next mutated input.
    std::string next() {
        std::string data = seeds_[pick(seeds_.size())];
        const int count = 1 + static_cast<int>(pick(4));
        for (int i = 0; i < count; ++i)
            mutate(data);
        return data;
    }

    //! A number in [0, bound).
    std::size_t pick(std::size_t bound) {
        return bound == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_);
    }

    //! A byte, often one of the troublesome ones.
    char byte() {
        static const char special[] = {'\t',   '\r',   '\n',   '\0',   '"',    '\'',   '<',
                                       '>',    '=',    '-',    '&',    '/',    '\\',   ' ',
                                       '\x7f', '\x85', '\xc3', '\xe2', '\x80', '\xa8', '\xff'};
        if (pick(2) == 0)
            return special[pick(sizeof(special))];
        return static_cast<char>(pick(256));
    }

private:
    void mutate(std::string& data) {
        const std::size_t at = pick(data.size() + 1);
        switch (pick(6)) {
        case 0:
            if (!data.empty())
                data[pick(data.size())] ^= static_cast<char>(1u << pick(8));
            break;
        case 1:
            if (!data.empty())
                data[pick(data.size())] = byte();
            break;
        case 2:
            data.insert(at, 1, byte());
            break;
        case 3:
            if (!data.empty())
                data.erase(pick(data.size()), 1 + pick(8));
            break;
        case 4:
            if (!tokens_.empty())
                data.insert(at, tokens_[pick(tokens_.size())]);
            break;
        case 5:
            if (!data.empty() && data.size() < 1 << 16) {
                const std::size_t from = pick(data.size());
                data.insert(at, data.substr(from, 1 + pick(32)));
            }
            break;
        }
    }

    std::vector<std::string> seeds_;
    std::vector<std::string> tokens_;
    std::mt19937 random_;
};
