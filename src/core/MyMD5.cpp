/*
 * Computes MD5 digests and gives them as 32 lowercase hexadecimal digits. Text is cut at its first
 * zero byte and handed on as bytes; bytes and files are fed to a Digest, which runs digestBlock
 * over 64 bytes at a time and keeps an unfinished block between calls. Asking for the hex text
 * pads and digests the tail in place, so it comes last and once for a Digest: a second call, or
 * more bytes after it, would go on from a finished state.
 */
#include "core/MyMD5.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

// MD5 written out here (RFC 1321) so that the program does not load a whole cryptography
// library at start for the one digest it needs.
namespace {

// One constant for each of the 64 steps: the whole part of 2^32 times |sin(i + 1)|, so step 0 has
// sin(1) = 0.84147..., which gives 0xd76aa478.
constexpr std::array<std::uint32_t, 64> kSines = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Four rotations for each round, repeated through its 16 steps: step 17 is in round 1 and takes
// entry 1 * 4 + 1 = 5, a rotation by 9.
constexpr std::array<int, 16> kShifts = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};

// `bits` must be 1 to 31, as 0 would shift by the full 32 bits, which is undefined; kShifts stays
// within 4 to 23.
std::uint32_t rotateLeft(std::uint32_t value, int bits) { return (value << bits) | (value >> (32 - bits)); }

void digestBlock(std::array<std::uint32_t, 4>& state, const unsigned char* block) {
    std::uint32_t words[16];
    // Words are built byte by byte, lowest first, so neither the machine's byte order nor the
    // block's alignment matters: bytes 01 02 00 00 give 0x0201.
    for (int i = 0; i < 16; ++i)
        words[i] = std::uint32_t(block[i * 4]) | std::uint32_t(block[i * 4 + 1]) << 8 |
                   std::uint32_t(block[i * 4 + 2]) << 16 | std::uint32_t(block[i * 4 + 3]) << 24;
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        const int round = i / 16;
        std::uint32_t f;
        int word;
        switch (round) {
        case 0: f = (b & c) | (~b & d); word = i; break;
        case 1: f = (d & b) | (~d & c); word = (5 * i + 1) % 16; break;
        case 2: f = b ^ c ^ d; word = (3 * i + 5) % 16; break;
        default: f = c ^ (b | ~d); word = (7 * i) % 16; break;
        }
        // The four words change places at each step. `f` is already taken from the old values, and
        // `c` must get the old `b` before `b` grows.
        const std::uint32_t next = d;
        d = c;
        c = b;
        b += rotateLeft(a + f + kSines[i] + words[word], kShifts[round * 4 + i % 4]);
        a = next;
    }
    // Adding to the state the block began with chains the blocks, so they must be digested in
    // order.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

}  // namespace

std::string MyMD5::md5(const std::string& text) {
    // The digest stops at an embedded zero, as a C string would.
    return md5OfBytes(text.substr(0, std::strlen(text.c_str())));
}

namespace {

// A digest taken in pieces: whole blocks as they come, the tail at the end.
class Digest {
public:
    void add(const unsigned char* bytes, std::size_t length) {
        total_ += length;
        if (held_ > 0) {
            // Fills up the held block first: with 60 bytes held and 10 coming, 4 complete it and 6
            // go on below.
            const std::size_t take = std::min<std::size_t>(64 - held_, length);
            std::memcpy(block_ + held_, bytes, take);
            held_ += take;
            bytes += take;
            length -= take;
            // The piece is used up here. Going on would set held_ to 0 and lose the bytes gathered
            // so far.
            if (held_ < 64) return;
            digestBlock(state_, block_);
            held_ = 0;
        }
        for (; length >= 64; bytes += 64, length -= 64) digestBlock(state_, bytes);
        // Fewer than 64 bytes are left and none are held, so they go to the start of block_. That
        // keeps held_ below 64 between calls, which hex() needs for its marker.
        std::memcpy(block_, bytes, length);
        held_ = length;
    }

    std::string hex() {
        // The tail, the 0x80 marker, zeros and the length in bits: one block or two.
        unsigned char tail[128] = {};
        std::memcpy(tail, block_, held_);
        tail[held_] = 0x80;
        // The marker and the length take 9 bytes: 55 held bytes still fit one block (64), 56 need
        // a second (65).
        const std::size_t tailLength = held_ + 1 + 8 <= 64 ? 64 : 128;
        const std::uint64_t bits = std::uint64_t(total_) * 8;
        for (int i = 0; i < 8; ++i) tail[tailLength - 8 + i] = static_cast<unsigned char>(bits >> (8 * i));
        for (std::size_t block = 0; block < tailLength; block += 64) digestBlock(state_, tail + block);

        static constexpr char kHex[] = "0123456789abcdef";
        std::string hex;
        hex.reserve(32);
        // Each word is written lowest byte first, so 0x67452301 would read "01234567".
        for (std::uint32_t word : state_)
            for (int i = 0; i < 4; ++i) {
                const unsigned byte = (word >> (8 * i)) & 0xFF;
                hex += kHex[byte >> 4];
                hex += kHex[byte & 0x0F];
            }
        return hex;
    }

private:
    std::array<std::uint32_t, 4> state_ = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    unsigned char block_[64] = {};
    std::size_t held_ = 0;
    std::uint64_t total_ = 0;
};

}  // namespace

std::string MyMD5::md5OfBytes(const std::string& data) {
    Digest digest;
    digest.add(reinterpret_cast<const unsigned char*>(data.data()), data.size());
    return digest.hex();
}

std::optional<std::string> MyMD5::md5OfFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    Digest digest;
    std::vector<char> chunk(1 << 16);
    while (file) {
        file.read(chunk.data(), std::streamsize(chunk.size()));
        // The last read usually comes up short and ends the loop, yet its bytes count; an empty
        // file gives the digest of no bytes.
        const std::streamsize got = file.gcount();
        if (got > 0) digest.add(reinterpret_cast<const unsigned char*>(chunk.data()), std::size_t(got));
    }
    // Reaching the end sets the eof and fail bits but not the bad bit, so a normal end still gives
    // a digest.
    if (file.bad()) return std::nullopt;
    return digest.hex();
}
