// The byte reader's searches, against a plain scan of the same bytes.
#include "media/byte_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace velloran::media {
namespace {

using namespace std::string_literals;

// Buffers dense with the bytes searched for, so that near misses, hits at
// either end and overlapping candidates all occur.
std::vector<std::string> buffers() {
    // These fixed cases cover the empty buffer, a needle that fills the whole buffer, hits at the
    // last byte, and overlapping near misses such as "OggOggS".
    std::vector<std::string> out = {
        ""s,     "\x01"s,           "\0\0\x01"s, "\0\0\0\x01\0\0\x01"s, "ID3ID"s, "xxTAG"s,
        "\xFF"s, "\xFF\xFFIT\x0B"s, "OggOggS"s,  "\0\x01\0\0\x01"s};
    // A fixed seed makes the 79 random buffers the same on every run, so any failure can be
    // repeated.
    std::mt19937 random(7);
    // The alphabet holds only bytes that occur in the needles and sets, so short random buffers
    // are dense with partial and whole matches.
    const char alphabet[] = {'\0', '\x01', '\xFF', 'I', 'D', '3', 'T', 'S', 'g'};
    for (size_t size = 1; size < 80; ++size) {
        std::string b(size, '\0');
        for (char& c : b) c = alphabet[random() % sizeof alphabet];
        out.push_back(b);
    }
    return out;
}

TEST(ByteReader, FindAgreesWithAPlainScan) {
    const std::string needles[] = {"\0\0\x01"s, "\x01"s, "ID3"s, "OggS"s, "\xFF\xFF"s, "S"s};
    for (const std::string& b : buffers()) {
        ByteReader reader(b);
        for (const std::string& needle : needles) {
            // Start positions up to two past the end check that searching from past the end gives
            // npos, as string_view does.
            for (size_t from = 0; from <= b.size() + 2; ++from) {
                const size_t expected = std::string_view(b).find(needle, from);
                EXPECT_EQ(reader.find(needle, from),
                          expected == std::string_view::npos ? ByteReader::npos : expected)
                    << "needle of " << needle.size() << " bytes from " << from << " in " << b.size()
                    << " bytes";
            }
        }
        // An empty needle finds nothing here, while string_view::find would report a match at the
        // start position, so this case is checked apart from the scan.
        EXPECT_EQ(reader.find("", 0), ByteReader::npos);
    }
    // A default-constructed reader holds no bytes, so every search in it fails.
    EXPECT_EQ(ByteReader().find("\x01"), ByteReader::npos);
}

// Sets of one and of several bytes, given in different orders, check that the order of the set
// does not change the first position found.
TEST(ByteReader, FindFirstOfAgreesWithAPlainScan) {
    const std::string sets[] = {"\xFF"s, "\xFFIT"s, "TI\xFF"s, "\x0B"s, "\0"s, "S\x01"s};
    for (const std::string& b : buffers()) {
        ByteReader reader(b);
        for (const std::string& set : sets) {
            for (size_t from = 0; from <= b.size() + 2; ++from) {
                const size_t expected = std::string_view(b).find_first_of(set, from);
                EXPECT_EQ(reader.findFirstOf(set, from),
                          expected == std::string_view::npos ? ByteReader::npos : expected);
            }
        }
        // An empty set matches no byte, which agrees with string_view::find_first_of.
        EXPECT_EQ(reader.findFirstOf("", 0), ByteReader::npos);
    }
}

}  // namespace
}  // namespace velloran::media
