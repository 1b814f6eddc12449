/*
 * Keeps the whole file in one byte vector: a new file starts with its header and grows at the end
 * with each Put, then Save writes it out in one go. Read fills the same vector from disk without
 * judging the content, so Holds has to come first, as it checks the header and leaves the read
 * position on the first value. The Gets must then follow the order of the Puts.
 */
#include "platform/render/BakedFile.h"

#include <SDL.h>

#include <cstdio>

namespace rc {

namespace {

constexpr char kMagic[8] = {'R', 'C', 'B', 'A', 'K', 'E', 'D', '1'};

}  // namespace

BakedFile::BakedFile(const char (&kind)[5], uint64_t fingerprint) {
    PutBytes(kMagic, sizeof(kMagic));
    PutBytes(kind, 4);
    Put(fingerprint);
}

Result<BakedFile> BakedFile::Read(const std::string& path) {
    // Through SDL's file layer, which also reads a phone's packaged assets.
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw) return Fail(path + ": cannot open");
    BakedFile file;
    const Sint64 size = SDL_RWsize(rw);
    bool ok = size >= 0;
    if (ok) {
        // The size is negative when SDL cannot tell it, so it is cast only after that test.
        file.bytes_.resize(static_cast<size_t>(size));
        ok = file.bytes_.empty() ||
             SDL_RWread(rw, file.bytes_.data(), 1, file.bytes_.size()) == file.bytes_.size();
    }
    SDL_RWclose(rw);
    if (!ok) return Fail(path + ": cannot read");
    return file;
}

Status BakedFile::Save(const std::string& path) const {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return Fail(path + ": cannot create");
    const bool written = std::fwrite(bytes_.data(), 1, bytes_.size(), f) == bytes_.size();
    // Buffered bytes may reach the disk only on closing, so a full disk can show up here first.
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) return Fail(path + ": cannot write");
    return {};
}

bool BakedFile::Holds(const char (&kind)[5], uint64_t fingerprint) {
    // Starting over makes repeated calls give the same answer.
    at_ = 0;
    char magic[8];
    char k[4];
    uint64_t print = 0;
    return GetBytes(magic, sizeof(magic)) && std::memcmp(magic, kMagic, sizeof(magic)) == 0 &&
           GetBytes(k, 4) && std::memcmp(k, kind, 4) == 0 && Get(print) && print == fingerprint;
}

bool BakedFile::GetString(std::string& s, size_t limit) {
    std::vector<char> chars;
    if (!GetArray(chars, limit)) return false;
    s.assign(chars.begin(), chars.end());
    return true;
}

// Feeding one result in as the next `hash` equals hashing the joined bytes.
uint64_t BakedFile::Hash(std::span<const uint8_t> bytes, uint64_t hash) {
    for (uint8_t b : bytes) {
        hash ^= b;
        hash *= 1099511628211ull;
    }
    return hash;
}

void BakedFile::PutBytes(const void* data, size_t size) {
    // An empty span may carry a null pointer, which memcpy must not get.
    if (size == 0) return;
    const size_t at = bytes_.size();
    bytes_.resize(at + size);
    std::memcpy(bytes_.data() + at, data, size);
}

bool BakedFile::GetBytes(void* data, size_t size) {
    // Since at_ never passes the end, this subtraction cannot wrap, whereas at_ + size could.
    if (size > bytes_.size() - at_) return false;
    if (size > 0) std::memcpy(data, bytes_.data() + at_, size);
    at_ += size;
    return true;
}

}  // namespace rc
