#pragma once
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/Result.h"

namespace rc {

/// The bytes of a file baked at build time (font and sprite atlases): a header naming what it holds
/// and what it was made from (a fingerprint of the sources), then plain values in the order they
/// were put. Reading checks every size against what is left, so a file cut short or from another
/// build is refused, never read past its end.
class BakedFile {
public:
    /// Start a file of a kind (four letters) made from sources with this fingerprint.
    BakedFile(const char (&kind)[5], uint64_t fingerprint);
    /// Read a file; fails naming it when it cannot be read.
    static Result<BakedFile> Read(const std::string& path);
    /// Write the file; fails naming it when it cannot be written.
    Status Save(const std::string& path) const;

    /// True when the file is of this kind and made from sources with this fingerprint; reading
    /// continues after the header.
    bool Holds(const char (&kind)[5], uint64_t fingerprint);

    template <class T>
    void Put(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        PutBytes(&value, sizeof(T));
    }
    template <class T>
    void PutArray(std::span<const T> values) {
        static_assert(std::is_trivially_copyable_v<T>);
        Put(static_cast<uint64_t>(values.size()));
        PutBytes(values.data(), values.size_bytes());
    }
    void PutString(const std::string& s) { PutArray(std::span<const char>(s.data(), s.size())); }

    /// Read a value; false when the file ends first.
    template <class T>
    bool Get(T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        return GetBytes(&value, sizeof(T));
    }
    /// Read an array of at most `limit` values.
    template <class T>
    bool GetArray(std::vector<T>& values, size_t limit) {
        static_assert(std::is_trivially_copyable_v<T>);
        uint64_t n = 0;
        if (!Get(n) || n > limit || n * sizeof(T) > bytes_.size() - at_) return false;
        values.resize(static_cast<size_t>(n));
        return GetBytes(values.data(), values.size() * sizeof(T));
    }
    bool GetString(std::string& s, size_t limit);
    /// True when every byte was read.
    bool AtEnd() const { return at_ == bytes_.size(); }

    /// FNV-1a over some bytes, continuing from `hash`.
    static uint64_t Hash(std::span<const uint8_t> bytes, uint64_t hash = 14695981039346656037ull);

private:
    BakedFile() = default;
    void PutBytes(const void* data, size_t size);
    bool GetBytes(void* data, size_t size);

    std::vector<uint8_t> bytes_;
    size_t at_ = 0;
};

}  // namespace rc
